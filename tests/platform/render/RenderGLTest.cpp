#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <SDL2/SDL.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "RenderGLFixture.h"
#include "TempDir.h"
#include "TestWorld.h"
#include "platform/input/SdlInput.h"
#include "platform/render/Camera.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Resources.h"

using namespace engine;

TEST_F(RenderGLTest, RedCubeOverGreenGroundUnderTheSky) {
    LoadView(R"(,
        {"name": "Cube", "position": [0.5, 0.3, 6], "rotation": [0, 30, 0], "components": [
            {"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer", "materials": [{"color": [1, 0, 0]}]}]},
        {"name": "Plain", "position": [-2.5, 0.3, 6], "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]},
        {"name": "Ground", "position": [0, -1.5, 5], "components": [
            {"type": "MeshFilter", "mesh": "Plane"}, {"type": "MeshRenderer", "materials": [{"color": [0, 1, 0]}]}]})");
    w.Step(2); // the second frame starts from the state the first one left
    EXPECT_EQ(cam->screenSize(), Vec2(160, 120));
    EXPECT_EQ(Display::WindowSize(), Vec2(160, 120)); // the UI's pixels are the drawn ones
    const Vec3 centre = cam->WorldToScreenPoint({0.5f, 0.3f, 6});
    const auto red = Pixel(centre);
    EXPECT_GT(red[0], 150) << ToString(red);
    EXPECT_LT(red[1], 40) << ToString(red);
    EXPECT_LT(red[2], 40) << ToString(red);
    // The ground is one-sided: seen from above only if its faces wind the way the culling expects.
    const auto ground = Pixel(cam->WorldToScreenPoint({0, -1.5f, 3}));
    EXPECT_GT(ground[1], 100) << ToString(ground);
    EXPECT_LT(ground[0], 60) << ToString(ground);
    // Above the cube: the sky, bluer at the top than at the horizon.
    const auto top = Pixel({80, 118});
    const auto horizon = Pixel(cam->WorldToScreenPoint({-3, 0, 100}));
    EXPECT_GT(top[2], top[0]) << ToString(top);
    EXPECT_LT(top[0], horizon[0]) << ToString(top) << " vs " << ToString(horizon);
    // No material: the default white, not invisible.
    const auto plain = Pixel(cam->WorldToScreenPoint({-2.5f, 0.3f, 6}));
    EXPECT_GT(std::min({plain[0], plain[1], plain[2]}), 150) << ToString(plain);
    EXPECT_EQ(gl->stats().objectsDrawn, 3);
}

TEST_F(RenderGLTest, RepeatedPairsDrawInstancedAndCulled) {
    LoadView();
    auto shared = MaterialLibrary::Fallback();
    for (int i = 0; i < 2000; ++i) {
        SceneObject* o = w.world.CreateObject("C" + std::to_string(i));
        o->transform().SetPosition({static_cast<float>(i % 50) - 25, static_cast<float>(i / 50 % 40) - 20, 60});
        o->AddComponent<MeshFilter>()->SetMesh("Cube");
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(shared);
    }
    for (int i = 0; i < 30; ++i) { // behind the camera
        SceneObject* o = w.world.CreateObject("Behind" + std::to_string(i));
        o->transform().SetPosition({static_cast<float>(i), 0, -10});
        o->AddComponent<MeshFilter>()->SetMesh("Cube");
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(shared);
    }
    w.Step();
    EXPECT_EQ(gl->stats().objectsDrawn, 2000);
    EXPECT_EQ(gl->stats().objectsCulled, 30);
    EXPECT_LE(gl->stats().drawCalls, 10);
    EXPECT_GE(gl->stats().drawCalls, 2); // the sky and at least one instanced call

    // One renderer's own texture splits it off into its own group: one more call, not 2,000;
    // a colour of its own travels with its instance and costs no call.
    const int before = gl->stats().drawCalls;
    w.world.Find("C8")->GetComponent<MeshRenderer>()->material().color = {1, 0, 0, 1};
    w.Step();
    EXPECT_EQ(gl->stats().drawCalls, before);
    w.world.Find("C7")->GetComponent<MeshRenderer>()->material().mainTexture = "gen:tiles";
    w.Step();
    EXPECT_EQ(gl->stats().drawCalls, before + 1);

    // Destroyed and deactivated renderers leave the frame.
    for (int i = 0; i < 10; ++i) w.world.Destroy(w.world.Find("C" + std::to_string(i)));
    w.world.Find("C10")->SetActive(false);
    w.Step();
    EXPECT_EQ(gl->stats().objectsDrawn, 1989);
}

// Culling is about each object's own place in the world: with the camera away from the origin, a
// bound tested around the origin or at a scaled position would cull what stands in front of it
// and keep what stands off to the side.
TEST_F(RenderGLTest, CullingTestsEachObjectWhereItStandsWithTheCameraAwayFromTheOrigin) {
    LoadView();
    const Vec3 eye{40, 2, -30};
    w.world.Find("Cam")->transform().SetPosition(eye); // still looking along +z
    auto shared = MaterialLibrary::Fallback();
    struct Place { Vec3 offset; bool seen; };
    const Place places[] = {{{0, 0, 6}, true},    {{-2, 1, 8}, true},   {{3, -1, 12}, true}, {{0, 0, 80}, true},
                            {{0, 0, -6}, false},  {{-20, -1, 20}, false}, {{-40, -2, 30}, false}, // the world's origin
                            {{25, 0, 5}, false},  {{0, 30, 6}, false}};
    int seen = 0, hidden = 0;
    for (const Place& p : places) {
        SceneObject* o = w.world.CreateObject("C" + std::to_string(seen + hidden));
        o->transform().SetPosition(eye + p.offset);
        o->AddComponent<MeshFilter>()->SetMesh("Cube");
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(shared);
        ++(p.seen ? seen : hidden);
    }
    w.Step();
    EXPECT_EQ(gl->stats().objectsDrawn, seen);
    EXPECT_EQ(gl->stats().objectsCulled, hidden);
}

// Textures multiply the colour; a file that is not an image logs one error and draws plain.
TEST_F(RenderGLTest, TexturesAndBadTextureFiles) {
    TempDir assets;
    std::filesystem::create_directories(assets / "textures");
    const unsigned char blue[4 * 4] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    ASSERT_TRUE(stbi_write_png((assets / "textures/blue.png").string().c_str(), 2, 2, 4, blue, 8));
    { std::ofstream(assets / "textures/junk.png") << "not a picture"; }
    Resources::SetRoot(assets.Path());
    LoadView(R"(,
        {"name": "Blue", "position": [-1.2, 0, 6], "components": [{"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "materials": [{"_MainTex": "textures/blue.png"}]}]},
        {"name": "Junk", "position": [1.2, 0, 6], "components": [{"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "materials": [{"color": [1, 1, 0], "_MainTex": "textures/junk.png"}]}]})");
    w.Step(2);
    Resources::SetRoot({});
    const auto b = Pixel(cam->WorldToScreenPoint({-1.2f, 0, 6}));
    EXPECT_GT(b[2], 150) << ToString(b);
    EXPECT_LT(b[0], 40) << ToString(b);
    const auto y = Pixel(cam->WorldToScreenPoint({1.2f, 0, 6}));
    EXPECT_GT(y[0], 150) << ToString(y);
    EXPECT_GT(y[1], 150) << ToString(y);
    EXPECT_LT(y[2], 40) << ToString(y);
    EXPECT_EQ(w.log.Count(LogLevel::Error, "textures/junk.png: not a readable image"), 1);
}

TEST_F(RenderGLTest, ScreenshotsAreWholePngFrames) {
    LoadView();
    TempDir dir;
    gl->SetScreenshots(dir / "shots", 2);
    w.Step(4);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir / "shots")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"frame-000002.png", "frame-000004.png"}));
    int width = 0, height = 0, channels = 0;
    unsigned char* png = stbi_load((dir / "shots" / names[1]).string().c_str(), &width, &height, &channels, 4);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    // PNG rows run top down: the first row is sky, the last the grey below the horizon.
    const unsigned char* first = png;
    const unsigned char* last = png + static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(width) * 4;
    EXPECT_GT(first[2], last[2] + 60);
    stbi_image_free(png);

    // A folder that cannot be made: one error, then no more attempts.
    std::filesystem::create_directories(dir / "file");
    { std::ofstream(dir / "file" / "x") << "x"; }
    gl->SetScreenshots(dir / "file" / "x" / "shots", 1);
    w.Step(3);
    EXPECT_EQ(w.log.Count(LogLevel::Error, "screenshot"), 1);
}

// F12 reaches the renderer through the device layer's events and saves one shot.
TEST(RenderGLKeys, F12SavesOneShot) {
    struct ResetDisplay {
        ~ResetDisplay() { Display::Reset(); }
    } resetDisplay;
    TestWorld w;
    auto& input = w.world.System<SdlInput>(); // first, so the renderer can listen to it
    ASSERT_TRUE(input.Available());
    WindowOptions options;
    options.width = 64;
    options.height = 48;
    options.offscreen = true;
    GLRenderer gl(w.world, options);
    if (!gl.ok()) GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << gl.why();
    w.world.AddSystem(&gl);
    TempDir dir;
    gl.SetScreenshots(dir / "shots", 0);
    w.Step(2);
    EXPECT_FALSE(std::filesystem::exists(dir / "shots"));
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_F12;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    w.Step(2);
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir / "shots")) names.push_back(f.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"shot-000003.png"}));
}


