// The player's display options in the GL renderer: the render scale draws the scene into a
// smaller target scaled up under a full-resolution UI; shadows off draws no shadow at all.
#include "RenderGLFixture.h"

#include <cmath>

#include "platform/ui/UiPainter.h"
#include "platform/ui/UiTypes.h"

using namespace engine;

namespace {

// Fixture for the player's options, which are static on Renderer and so outlive a single test. The
// painter is optional: a test that needs a UI creates it and attaches it to the renderer.
class RenderPlayerOptionsGL : public RenderGLTest {
protected:
    // Puts the options back to full scale and shadows on, then drops the painter while the base
    // fixture's world and renderer still exist.
    void TearDown() override {
        Renderer::SetPlayerRenderScale(1);
        Renderer::SetPlayerShadows(true);
        painter.reset();
        RenderGLTest::TearDown();
    }
    // Pixels along row y whose red lies strictly between the two sides' (a blend across an edge).
    int BlendedAlong(int y, int x0, int x1) {
        std::vector<unsigned char> rgba;
        int width = 0, height = 0;
        EXPECT_TRUE(gl->ReadPixels(rgba, width, height));
        // Pixels are four bytes each with red first, stored row after row: x 80 on row 60 of a
        // frame 160 wide starts at byte (60 * 160 + 80) * 4 = 38720.
        auto red = [&](int x) { return static_cast<int>(rgba[(static_cast<std::size_t>(y) * width + x) * 4]); };
        const int lo = std::min(red(x0), red(x1)), hi = std::max(red(x0), red(x1));
        // Without this contrast a flat stretch would count zero blended pixels and pass for a
        // sharp edge.
        EXPECT_GT(hi - lo, 150) << "an edge between " << x0 << " and " << x1;
        int blended = 0;
        // The margin of 20 levels keeps small shading differences out of the count. Between sides
        // of 0 and 255, a red of 21 to 234 counts as blended.
        for (int x = x0; x <= x1; ++x) blended += red(x) > lo + 20 && red(x) < hi - 20;
        return blended;
    }
    std::unique_ptr<UiPainter> painter;
};

// The same fixture and helpers, with the context created as OpenGL ES.
class RenderPlayerOptionsGles : public RenderPlayerOptionsGL {
protected:
    bool UseGles() const override { return true; }
};

} // namespace

TEST_F(RenderPlayerOptionsGles, HalfScaleScalesTheSceneUpOnAnEsContextToo) {
    LoadView(R"(, {"name": "Wall", "position": [0, 0, 6], "scale": [20, 20, 1], "components": [{"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "materials": [{"color": [1, 0, 0]}]}]})");
    Renderer::SetPlayerRenderScale(0.5f);
    w.Step(2);
    EXPECT_EQ(gl->sceneTargetSize(), Vec2(80, 60));
    // Two points near opposite corners and the middle. The point (150, 110) lies outside an 80 by
    // 60 picture, so a scene copied without being scaled up would miss it.
    for (const Vec2 p : {Vec2(10, 10), Vec2(80, 60), Vec2(150, 110)}) {
        const auto c = Pixel(p);
        EXPECT_GT(c[0], 120) << ToString(c) << " at " << p.x << "," << p.y << ": the scene covers the whole frame";
        EXPECT_LT(c[1], 40) << ToString(c);
    }
}

TEST_F(RenderPlayerOptionsGL, HalfScaleDrawsTheSceneSmallerAndScalesItUpUnderASharpUi) {
    // The UI types are registered before the view is loaded, since its scene text names
    // RectTransform, Canvas and Image.
    RegisterUiTypes();
    painter = std::make_unique<UiPainter>(w.world);
    ASSERT_TRUE(painter->Attach(*gl));
    // A white box filling the right of the view over a black sky; a white UI bar low on the left.
    LoadView(R"(, {"name": "Wall", "position": [2.5, 0, 6], "scale": [5, 20, 1], "components": [{"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "receiveShadows": false, "materials": [{"color": [1, 1, 1]}]}]},
        {"name": "Env", "components": [{"type": "RenderEnvironment", "skyTop": [0, 0, 0], "skyHorizon": [0, 0, 0],
            "skyGround": [0, 0, 0], "ambient": [1, 1, 1], "fog": false, "clouds": 0, "rimLight": 0}]},
        {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
            {"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                "anchoredPosition": [0, 10], "sizeDelta": [41, 20]}, {"type": "Image", "color": [1, 1, 1, 1]}]}]})");
    w.Step(2);
    EXPECT_EQ(gl->sceneTargetSize(), Vec2(160, 120));
    // The wall is 5 wide around x 2.5, so its left side is at x 0, and its near face is at z 5.5.
    // This point is therefore the edge seen on screen.
    const int edge = static_cast<int>(cam->WorldToScreenPoint({0, 0, 5.5f}).x);
    // The limits keep the later samples apart: the bar is read from x 30 to 50, left of the wall,
    // and edge + 20 is at most 119, inside the 160 wide frame.
    ASSERT_GT(edge, 60);
    ASSERT_LT(edge, 100);
    EXPECT_EQ(BlendedAlong(60, edge - 6, edge + 6), 0) << "full scale: a hard edge";

    Renderer::SetPlayerRenderScale(0.5f);
    w.Step();
    EXPECT_EQ(gl->sceneTargetSize(), Vec2(80, 60));
    EXPECT_EQ(gl->screenSize(), Vec2(160, 120)) << "the frame, the cameras' screen and the UI keep the window's size";
    EXPECT_EQ(cam->pixelRect().z, 160);
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(gl->ReadPixels(rgba, width, height));
    EXPECT_EQ(width, 160);
    EXPECT_GE(BlendedAlong(60, edge - 6, edge + 6), 1) << "the scene's edge scaled up, smoothed";
    // The bar covers rows 10 to 30, so row 20 crosses its right end. The odd width matters: at
    // half scale x 41 would fall at 20.5, in the middle of a pixel, and a UI drawn into the
    // smaller target would show a blend here.
    EXPECT_EQ(BlendedAlong(20, 30, 50), 0) << "the UI bar's edge at x 41 stays sharp";
    const auto wall = Pixel({static_cast<float>(edge + 20), 60});
    EXPECT_GT(wall[0], 200) << ToString(wall) << ": the scaled scene still fills the frame";

    Renderer::SetPlayerRenderScale(0.75f);
    w.Step();
    EXPECT_EQ(gl->sceneTargetSize(), Vec2(120, 90));
    Renderer::SetPlayerRenderScale(0.2f); // past the limits: held to them
    EXPECT_EQ(Renderer::PlayerRenderScale(), 0.5f);
    // Comparisons with NaN are false, so plain limits need not catch it. It has to give full
    // scale, not the lower limit of 0.5.
    Renderer::SetPlayerRenderScale(std::nanf(""));
    EXPECT_EQ(Renderer::PlayerRenderScale(), 1.0f);
    // Held to 1, so the target is again as large as the window and the edge is hard.
    Renderer::SetPlayerRenderScale(1.5f);
    w.Step();
    EXPECT_EQ(gl->sceneTargetSize(), Vec2(160, 120));
    EXPECT_EQ(BlendedAlong(60, edge - 6, edge + 6), 0);
}

// The sun points straight down, so the box hanging at height 2.5 shades the ground at the origin
// and leaves x 3 lit. The camera looks at the origin from an angle, passing in front of the box,
// so the shaded ground is in view.
TEST_F(RenderPlayerOptionsGL, ShadowsOffDrawsNoShadowAndNoShadowPass) {
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [
        {"name": "Cam", "position": [0, 6, -6], "rotation": [45, 0, 0], "components": [{"type": "Camera"}]},
        {"name": "Sun", "rotation": [90, 0, 0], "components": [{"type": "DirectionalLight", "intensity": 0.6}]},
        {"name": "Ground", "components": [{"type": "MeshFilter", "mesh": "Plane"}, {"type": "MeshRenderer"}]},
        {"name": "Box", "position": [0, 2.5, 0], "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]}]})"));
    cam = w.world.Find("Cam")->GetComponent<Camera>();
    w.Step(2);
    const int withShadows = gl->stats().drawCalls;
    auto under = Pixel(cam->WorldToScreenPoint({0, 0, 0}));
    auto beside = Pixel(cam->WorldToScreenPoint({3, 0, 0}));
    ASSERT_LT(under[0], beside[0] * 0.75) << ToString(under) << " vs " << ToString(beside);

    Renderer::SetPlayerShadows(false);
    w.Step();
    under = Pixel(cam->WorldToScreenPoint({0, 0, 0}));
    beside = Pixel(cam->WorldToScreenPoint({3, 0, 0}));
    // With shadows off both points get the same light, and a few levels of difference are allowed
    // for shading.
    EXPECT_NEAR(under[0], beside[0], 6) << ToString(under) << " vs " << ToString(beside);
    EXPECT_EQ(gl->stats().drawCalls, withShadows - 2) << "the shadow pass's two calls are gone";

    Renderer::SetPlayerShadows(true);
    w.Step();
    under = Pixel(cam->WorldToScreenPoint({0, 0, 0}));
    // The value in beside is still the one read with shadows off, which serves as the lit
    // reference.
    EXPECT_LT(under[0], beside[0] * 0.75) << ToString(under);
}
