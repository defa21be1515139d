// The level look drawn: the sun disc where the sky says, see-through surfaces over what lies
// behind them, and vertex colours painting a mesh.
#include "RenderGLFixture.h"

#include "platform/render/RenderEnvironment.h"

using namespace engine;

namespace {

int Brightness(const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; }

} // namespace

TEST_F(RenderGLTest, TheSunDiscShowsWhereTheEnvironmentPutsIt) {
    LoadView(R"(, {"name": "Sky", "components": [{"type": "RenderEnvironment", "sunDirection": [0, 0.05, 1], "clouds": 0,
                                                  "fog": false}]})");
    w.Step(2);
    const auto sun = Pixel(cam->WorldToScreenPoint({0, 5, 100}));
    const auto beside = Pixel(cam->WorldToScreenPoint({40, 5, 100}));
    EXPECT_GT(Brightness(sun), 700) << ToString(sun);
    EXPECT_GT(Brightness(sun), Brightness(beside) + 60) << ToString(sun) << " against " << ToString(beside);
    // Turned away, the same pixel is plain sky.
    w.world.Find("Sky")->GetComponent<RenderEnvironment>()->sunDirection = {0, 0.05f, -1};
    w.Step();
    EXPECT_LT(Brightness(Pixel(cam->WorldToScreenPoint({0, 5, 100}))), Brightness(sun) - 60);
}

TEST_F(RenderGLTest, SeeThroughAndWaterSurfacesBlendOverWhatLiesBehind) {
    LoadView(R"(,
        {"name": "Back", "position": [0, 0, 6], "scale": [8, 8, 0.2], "components": [{"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "materials": [{"color": [1, 0, 0, 1]}]}]},
        {"name": "Glass", "position": [0, 0, 4], "scale": [8, 8, 0.2], "components": [{"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "materials": [{"color": [0, 0, 1, 0.5]}]}]})");
    w.Step(2);
    const auto mixed = Pixel({80, 60});
    EXPECT_GT(mixed[0], 40) << ToString(mixed); // the red shows through
    EXPECT_GT(mixed[2], 40) << ToString(mixed);
    // Opaque, the glass hides it.
    w.world.Find("Glass")->GetComponent<MeshRenderer>()->material().color.a = 1;
    w.Step();
    EXPECT_LT(Pixel({80, 60})[0], 20);
}

TEST_F(RenderGLTest, MaterialsApartOnlyInColourDrawAsOneGroupEachInItsOwnColour) {
    LoadView();
    w.world.Find("Sun")->GetComponent<DirectionalLight>()->shadows = false; // lit calls alone
    auto shared = MaterialLibrary::Fallback();
    for (int i = 0; i < 20; ++i) {
        SceneObject* o = w.world.CreateObject("C" + std::to_string(i));
        o->transform().SetPosition({static_cast<float>(i % 5) * 1.5f - 3, static_cast<float>(i / 5) * 1.5f - 2, 12});
        o->AddComponent<MeshFilter>()->SetMesh("Cube");
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(shared);
    }
    w.Step();
    const int base = gl->stats().drawCalls;
    auto own = [&](int i) -> Material& { return w.world.Find("C" + std::to_string(i))->GetComponent<MeshRenderer>()->material(); };
    for (int i = 0; i < 20; ++i) own(i); // twenty copies, all alike
    w.Step();
    EXPECT_EQ(gl->stats().drawCalls, base);
    // Colours of their own: still one call, and each cube shows its own paint.
    own(0).color = {1, 0, 0, 1};
    own(1).color = {0, 0, 1, 1};
    own(2).color = {0, 1, 0, 1};
    w.Step();
    EXPECT_EQ(gl->stats().drawCalls, base);
    const std::array<Vec3, 3> at{Vec3(-3, -2, 12), Vec3(-1.5f, -2, 12), Vec3(0, -2, 12)};
    for (int i = 0; i < 3; ++i) {
        const auto c = Pixel(cam->WorldToScreenPoint(at[static_cast<std::size_t>(i)]));
        for (int ch = 0; ch < 3; ++ch)
            if (ch == (i == 0 ? 0 : i == 1 ? 2 : 1)) EXPECT_GT(c[ch], 60) << i << ": " << ToString(c);
            else EXPECT_LT(c[ch], 30) << i << ": " << ToString(c);
    }
    const auto white = Pixel(cam->WorldToScreenPoint({1.5f, -2, 12}));
    EXPECT_GT(std::min({white[0], white[1], white[2]}), 100) << ToString(white);
    // What a call binds splits one off: a texture, water, see-through paint.
    own(3).mainTexture = "gen:tiles";
    w.Step();
    EXPECT_EQ(gl->stats().drawCalls, base + 1);
    own(4).waves = 0.1f;
    w.Step();
    EXPECT_EQ(gl->stats().drawCalls, base + 2);
    own(5).color = {0.5f, 1, 1, 0.5f};
    w.Step();
    EXPECT_EQ(gl->stats().drawCalls, base + 3);
    own(6).color = {1, 0.5f, 1, 0.3f}; // see-through too, in another colour: joins it
    w.Step();
    EXPECT_EQ(gl->stats().drawCalls, base + 3);
}
