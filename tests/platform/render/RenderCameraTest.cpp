/*
 * Checks the camera's mapping between world, screen and rays, first over a table of lenses and
 * then against its raw matrices. The table tests share a fixture that builds one camera from the
 * current case and gives it a screen size by hand, since no renderer runs there. The matrix tests
 * make their own world and feed in unusable lens values. The last test adds a renderer that draws
 * nothing and checks that stepping the world passes the window size on to cameras and canvases.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiTypes.h"

using namespace engine;

namespace {

// One lens to try. The viewport is x, y, width and height as fractions of the screen, measured
// from the bottom left.
struct CameraCase {
    const char* name;
    Vec3 position;
    Vec3 euler;
    float fov;
    Vec4 viewport;
};

class RenderCameraTest : public ::testing::TestWithParam<CameraCase> {
protected:
    void SetUp() override {
        RegisterRenderTypes();
        const CameraCase& c = GetParam();
        SceneObject* o = w.world.CreateObject("Cam");
        o->transform().SetPosition(c.position);
        o->transform().SetEulerAngles(c.euler);
        cam = o->AddComponent<Camera>();
        cam->fieldOfView = c.fov;
        cam->viewport = c.viewport;
        // The pixel rectangle depends on this size: a viewport of {0.5, 0, 0.5, 1} covers x from
        // 400 to 800 and the full height of 600.
        cam->SetScreenSize({800, 600});
    }
    TestWorld w;
    // Points at a component of the world above, so it is valid only as long as that world.
    Camera* cam = nullptr;
};

TEST_P(RenderCameraTest, ScreenPointsAndRaysRoundTrip) {
    const Transform& t = cam->transform();
    const Vec4 rect = cam->pixelRect();
    // The point straight ahead lands in the middle of the camera's rectangle.
    const Vec3 ahead = cam->WorldToScreenPoint(t.position() + t.forward() * 7.0f);
    // For the SplitScreen case this is 400 + 400 / 2 = 600, not the middle of the whole screen.
    EXPECT_NEAR(ahead.x, rect.x + rect.z / 2, 1e-2);
    EXPECT_NEAR(ahead.y, rect.y + rect.w / 2, 1e-2);
    EXPECT_NEAR(ahead.z, 7.0f, 1e-3);
    // Right and up in the world are right and up on screen (origin bottom-left).
    EXPECT_GT(cam->WorldToScreenPoint(t.position() + t.forward() * 7.0f + t.right()).x, ahead.x);
    EXPECT_GT(cam->WorldToScreenPoint(t.position() + t.forward() * 7.0f + t.up()).y, ahead.y);
    // A point behind the camera is still projected; only its negative z tells that it cannot be
    // seen.
    EXPECT_LT(cam->WorldToScreenPoint(t.position() - t.forward() * 3.0f).z, 0.0f);

    // The pixels are taken relative to the camera's own rectangle, so they lie inside it for every
    // viewport, close to two opposite corners and in between.
    for (Vec2 px : {Vec2(rect.x + 5, rect.y + 7), Vec2(rect.x + rect.z * 0.8f, rect.y + rect.w * 0.3f),
                    Vec2(rect.x + rect.z - 1, rect.y + rect.w - 1)}) {
        const Ray ray = cam->ScreenPointToRay({px.x, px.y, 0});
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-4);
        const Vec3 back = cam->WorldToScreenPoint(ray.GetPoint(12.0f));
        EXPECT_NEAR(back.x, px.x, 1e-2) << "pixel " << px.x << "," << px.y;
        EXPECT_NEAR(back.y, px.y, 1e-2);
        EXPECT_GT(glm::dot(ray.direction, t.forward()), 0.0f);
        // Here z is the depth along the view direction, not the length along the ray, so it comes
        // back as 4 for off-centre pixels too.
        const Vec3 p = cam->ScreenToWorldPoint({px.x, px.y, 4.0f});
        EXPECT_NEAR(cam->WorldToScreenPoint(p).z, 4.0f, 1e-3);
    }
}

// BadLens has a negative field of view and must pass the same round trips as the others.
INSTANTIATE_TEST_SUITE_P(RenderLenses, RenderCameraTest,
                         ::testing::Values(CameraCase{"Origin", {0, 0, 0}, {0, 0, 0}, 60, {0, 0, 1, 1}},
                                           CameraCase{"Turned", {3, 2, -5}, {20, 135, 0}, 45, {0, 0, 1, 1}},
                                           CameraCase{"SplitScreen", {-1, 4, 2}, {-10, -70, 5}, 90, {0.5f, 0, 0.5f, 1}},
                                           CameraCase{"BadLens", {0, 1, 0}, {0, 30, 0}, -5, {0, 0.25f, 1, 0.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderCameraMatrices, FollowGlConventionsAndSurviveBadLenses) {
    RegisterRenderTypes();
    TestWorld w;
    SceneObject* o = w.world.CreateObject("Cam");
    o->transform().SetPosition({1, 2, 3});
    o->transform().SetLocalScale({4, 4, 4}); // scale must not reach the view
    auto* cam = o->AddComponent<Camera>();
    cam->SetScreenSize({1000, 500});
    // A point ahead of the camera sits at -z in camera space.
    const Vec4 v = cam->worldToCameraMatrix() * Vec4(1, 2, 8, 1);
    // The point is at z = 8 and the camera at z = 3, so 5 ahead. If the scale of 4 leaked into the
    // view, this would be -1.25.
    EXPECT_NEAR(v.z, -5.0f, 1e-4);
    EXPECT_NEAR(v.x, 0.0f, 1e-4);
    // Near and far planes map to -1 and +1 depth.
    const Vec4 n = cam->viewProjectionMatrix() * Vec4(1, 2, 3 + cam->nearClipPlane, 1);
    const Vec4 f = cam->viewProjectionMatrix() * Vec4(1, 2, 3 + cam->farClipPlane, 1);
    // Clip coordinates have to be divided by w before they can be compared with the depth range.
    EXPECT_NEAR(n.z / n.w, -1.0f, 1e-3);
    EXPECT_NEAR(f.z / f.w, 1.0f, 1e-3);
    EXPECT_NEAR(cam->aspect(), 2.0f, 1e-6);

    // A near plane of zero, a far plane behind the camera and an impossible angle must still give
    // a finite matrix.
    cam->nearClipPlane = 0;
    cam->farClipPlane = -1;
    cam->fieldOfView = 500;
    cam->SetScreenSize({0, -3}); // ignored
    const Mat4 p = cam->projectionMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(p[c][r]));
    // The refused size leaves the earlier one in place.
    EXPECT_EQ(cam->screenSize(), Vec2(1000, 500));
}

// Headless: nothing is drawn, yet every camera and screen-space canvas learns the screen size.
TEST(RenderCameraMatrices, NullRendererGivesCamerasTheScreen) {
    RegisterRenderTypes();
    RegisterUiTypes();
    TestWorld w;
    ASSERT_TRUE(w.Load(R"({"scene": "N", "objects": [
        {"name": "A", "components": [{"type": "Camera", "viewport": [0, 0, 0.5, 1]}]},
        {"name": "UI", "components": [{"type": "Canvas"}]},
        {"name": "Box", "position": [0, 0, 4], "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]}]})"));
    // The window size is shared by the whole process. Resetting it in a destructor keeps it from
    // leaking into later tests, even if a check returns early.
    struct ResetDisplay {
        ~ResetDisplay() { Display::Reset(); }
    } resetDisplay;
    NullRenderer null(w.world);
    w.world.AddSystem(&null);
    w.Step();
    EXPECT_EQ(w.world.Find("A")->GetComponent<Camera>()->screenSize(), Display::kDefaultWindowSize);
    Display::SetWindowSize(640, 480); // what a window would say
    w.Step();
    auto* cam = w.world.Find("A")->GetComponent<Camera>();
    EXPECT_EQ(cam->screenSize(), Vec2(640, 480));
    // The camera owns the left half of 640 pixels, so a point straight ahead lands at 320 / 2.
    EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, 4}).x, 160.0f, 1e-3);
    EXPECT_EQ(w.world.Find("UI")->GetComponent<Canvas>()->screenSize(), Vec2(640, 480));
    // A canvas made later is found on the next frame.
    auto* late = w.world.CreateObject("Late")->AddComponent<Canvas>();
    w.Step();
    EXPECT_EQ(late->screenSize(), Vec2(640, 480));
    // The box would be drawn by a real renderer; here the count stays at zero.
    EXPECT_EQ(null.stats().drawCalls, 0);
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    EXPECT_FALSE(null.ReadPixels(pixels, width, height));
}

} // namespace
