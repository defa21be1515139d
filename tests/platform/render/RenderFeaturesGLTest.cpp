// Pixel checks of material slots, shadows, lines, particles, skinned parts, the scene
// environment and the GLES dialect, drawn offscreen.
#include "RenderGLFixture.h"
#include "platform/render/Mesh.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Transform.h"

using namespace engine;

namespace {

// Compares each channel with an inclusive limit: at the default tolerance of 40, a red of 215
// still passes for 255 and 214 does not, however well the other two match.
bool Near(const std::array<int, 3>& c, int r, int g, int b, int tolerance = 40) {
    return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
}

} // namespace

TEST_F(RenderGLTest, MaterialSlotOnePaintsTheSecondPart) {
    // LoadView pastes this text straight after its own camera and sun, so it has to begin with a
    // comma. The MeshFilter names no mesh because the merged one is assigned below.
    LoadView(R"(, {"name": "Pair", "position": [0, 0, 6], "components": [{"type": "MeshFilter"},
        {"type": "MeshRenderer", "materials": [{"color": [1, 0, 0]}, {"color": [0, 0, 1]}]}]})");
    static const Mesh cube = Primitives::Box();
    // The unit boxes span x -1.5 to -0.5 and 0.5 to 1.5. Their order decides the material: the
    // first part takes slot 0 (red), the second slot 1 (blue).
    const MeshPart parts[] = {{&cube, glm::translate(Mat4(1.0f), Vec3(-1, 0, 0))},
                              {&cube, glm::translate(Mat4(1.0f), Vec3(1, 0, 0))}};
    auto* filter = w.world.Find("Pair")->GetComponent<MeshFilter>();
    filter->mesh = {"pair", std::make_shared<Mesh>(MergeMeshes(parts))};
    w.Step(2);
    const auto left = Pixel(cam->WorldToScreenPoint({-1, 0, 5.5f}));
    const auto right = Pixel(cam->WorldToScreenPoint({1, 0, 5.5f}));
    EXPECT_GT(left[0], 120) << ToString(left);
    EXPECT_LT(left[2], 40) << ToString(left);
    EXPECT_GT(right[2], 120) << ToString(right);
    EXPECT_LT(right[0], 40) << ToString(right);

    // One material paints the whole merged mesh.
    auto* renderer = w.world.Find("Pair")->GetComponent<MeshRenderer>();
    // The second part now has no slot of its own and must use the one that is left, turning from
    // blue to red.
    renderer->SetSharedMaterials({renderer->materials[0]});
    w.Step();
    const auto rightNow = Pixel(cam->WorldToScreenPoint({1, 0, 5.5f}));
    EXPECT_GT(rightNow[0], 120) << ToString(rightNow);
    EXPECT_LT(rightNow[2], 40) << ToString(rightNow);
}

TEST_F(RenderGLTest, ACubeShadowsThePlaneUnderItUnlessAFlagSaysNo) {
    struct Case {
        const char* name;
        bool cast, receive, shadowed;
    };
    for (const Case& c : {Case{"both", true, true, true}, Case{"no caster", false, true, false},
                          Case{"no receiver", true, false, false}}) {
        SCOPED_TRACE(c.name);
        // Written out in full because LoadView fixes the camera and the sun. This sun shines
        // straight down, so the box shadows the origin over x and z -0.5 to 0.5. The camera's line
        // to the origin passes heights 3 to 2 at z -3 to -2, clear of the box, so the box does not
        // hide its own shadow.
        const std::string scene = std::string(R"({"scene": "S", "objects": [
            {"name": "Cam", "position": [0, 6, -6], "rotation": [45, 0, 0], "components": [{"type": "Camera"}]},
            {"name": "Sun", "rotation": [90, 0, 0], "components": [{"type": "DirectionalLight", "intensity": 0.6}]},
            {"name": "Ground", "components": [{"type": "MeshFilter", "mesh": "Plane"},
                {"type": "MeshRenderer", "receiveShadows": )") +
                                  (c.receive ? "true" : "false") + R"(}]},
            {"name": "Box", "position": [0, 2.5, 0], "components": [{"type": "MeshFilter", "mesh": "Cube"},
                {"type": "MeshRenderer", "castShadows": )" +
                                  (c.cast ? "true" : "false") + R"(}]}]})";
        ASSERT_TRUE(w.Load(scene, std::string(c.name) + ".json"));
        cam = w.world.Find("Cam")->GetComponent<Camera>();
        w.Step(2);
        const auto under = Pixel(cam->WorldToScreenPoint({0, 0, 0}));
        const auto beside = Pixel(cam->WorldToScreenPoint({3, 0, 0}));
        // A shadow must take more than a quarter off the red channel: with 200 beside it, the
        // point under the box has to be below 150. Without a shadow the two points may differ by 6
        // levels at most.
        if (c.shadowed)
            EXPECT_LT(under[0], beside[0] * 0.75) << ToString(under) << " vs " << ToString(beside);
        else
            EXPECT_NEAR(under[0], beside[0], 6) << ToString(under) << " vs " << ToString(beside);
    }
}

TEST_F(RenderGLTest, LinesAndParticlesDrawTheirColours) {
    // A rate of 0 and one burst of one particle, with no speed or radius, leave a single still
    // particle centred on its emitter. The line is 0.4 wide and covers y -0.7 to -0.3.
    LoadView(R"(,
        {"name": "Line", "components": [{"type": "LineRenderer", "positions": [[-1.5, -0.5, 6], [1.5, -0.5, 6]],
            "startWidth": 0.4, "endWidth": 0.4, "startColor": [0, 1, 0], "endColor": [0, 1, 0]}]},
        {"name": "Fx", "position": [0, 0.8, 6], "components": [{"type": "ParticleSystem", "rateOverTime": 0, "startSpeed": 0,
            "radius": 0, "startSize": 0.8, "startColor": [1, 0, 1], "bursts": [{"time": 0, "count": 1}]}]})");
    w.Step(2);
    // A tolerance of 10 asks for a green of at least 245, so a line darkened by the lighting would
    // fail.
    for (float x : {-1.0f, 0.0f, 1.0f}) {
        const auto on = Pixel(cam->WorldToScreenPoint({x, -0.5f, 6}));
        EXPECT_TRUE(Near(on, 0, 255, 0, 10)) << x << ": " << ToString(on);
    }
    const auto off = Pixel(cam->WorldToScreenPoint({0, -1.2f, 6}));
    EXPECT_FALSE(Near(off, 0, 255, 0, 60)) << ToString(off);
    const auto spot = Pixel(cam->WorldToScreenPoint({0, 0.8f, 6}));
    EXPECT_TRUE(Near(spot, 255, 0, 255, 20)) << ToString(spot);
}

// Blended particles do not write depth, so the near one must be drawn last whatever order the
// emitters come in: here the near (red) emitter comes first in the scene.
TEST_F(RenderGLTest, TheNearerParticleCoversTheFartherOne) {
    // On screen the red particle reaches 0.4 / 4 = 0.1 from the centre and the blue one 1.0 / 8 =
    // 0.125, so blue would cover red completely if it were drawn last.
    LoadView(R"(,
        {"name": "Near", "position": [0, 0, 4], "components": [{"type": "ParticleSystem", "rateOverTime": 0, "startSpeed": 0,
            "radius": 0, "startSize": 0.8, "startColor": [1, 0, 0], "bursts": [{"time": 0, "count": 1}]}]},
        {"name": "Far", "position": [0, 0, 8], "components": [{"type": "ParticleSystem", "rateOverTime": 0, "startSpeed": 0,
            "radius": 0, "startSize": 2.0, "startColor": [0, 0, 1], "bursts": [{"time": 0, "count": 1}]}]})");
    w.Step(2);
    const auto centre = Pixel(cam->WorldToScreenPoint({0, 0, 4}));
    EXPECT_TRUE(Near(centre, 255, 0, 0, 20)) << ToString(centre);
}

TEST_F(RenderGLTest, SkinnedPartFollowsItsBone) {
    // The first part names its bone by scene path and hangs on Hand; the second names none. A part
    // without "material" paints with slot 0, red here.
    LoadView(R"(, {"name": "Body", "position": [0, 0, 6], "components": [{"type": "SkinnedMeshRenderer",
            "materials": [{"color": [1, 0, 0]}, {"color": [0, 0, 1]}], "parts": [
                {"bone": "@Body/Arm/Hand", "mesh": "Cube", "scale": [0.8, 0.8, 0.8]},
                {"mesh": "Cube", "position": [0, -1.2, 0], "scale": [0.6, 0.6, 0.6], "material": 1}]}],
        "children": [{"name": "Arm", "children": [{"name": "Hand", "position": [-1.2, 0, 0]}]}]})");
    w.Step(2);
    EXPECT_GT(Pixel(cam->WorldToScreenPoint({-1.2f, 0, 5.6f}))[0], 120);
    // The arm turns half a circle: the hand, and the part on it, go to the other side.
    w.world.Find("Body/Arm")->transform().SetLocalRotation(AngleAxis(180, kUp));
    // Pixels come from the last drawn frame, so the turn shows only after another step. Hand lies
    // on the arm's x axis, so half a turn takes it from x -1.2 to 1.2 at the same depth.
    w.Step();
    const auto now = Pixel(cam->WorldToScreenPoint({1.2f, 0, 5.6f}));
    const auto before = Pixel(cam->WorldToScreenPoint({-1.2f, 0, 5.6f}));
    EXPECT_GT(now[0], 120) << ToString(now);
    EXPECT_LT(now[1], 40) << ToString(now);
    EXPECT_GT(before[2], before[0]) << "sky where the part was: " << ToString(before);
    // The boneless part rides on the body and paints with its own slot.
    const auto slot1 = Pixel(cam->WorldToScreenPoint({0, -1.2f, 5.7f}));
    EXPECT_GT(slot1[2], 120) << ToString(slot1);
    EXPECT_LT(slot1[0], 40) << ToString(slot1);
}

TEST_F(RenderGLTest, SceneEnvironmentPaintsTheSkyWhileEnabled) {
    LoadView(
        R"(, {"name": "Env", "components": [{"type": "RenderEnvironment", "skyTop": [1, 0, 0], "skyHorizon": [1, 0, 0]}]})");
    // The camera now covers 80 of the 160 columns. Column 40 lies inside that half and column 150
    // outside it.
    cam->viewport = {0, 0, 0.5f, 1};
    w.Step();
    EXPECT_TRUE(Near(Pixel({40, 110}), 255, 0, 0, 5)) << ToString(Pixel({40, 110}));
    EXPECT_TRUE(Near(Pixel({150, 60}), 255, 0, 0, 5)) << "beside the viewport too: " << ToString(Pixel({150, 60}));
    cam->viewport = {0, 0, 1, 1};
    // An inactive environment must stop counting: the default sky comes back, with more blue than
    // red.
    w.world.Find("Env")->SetActive(false);
    w.Step();
    const auto sky = Pixel({80, 110});
    EXPECT_GT(sky[2], sky[0]) << ToString(sky);
}

namespace {
// SetUp asks UseGles before it builds the renderer, so this override is enough to run the whole
// fixture on a GLES context, including the skip when there is none.
class RenderGlesTest : public RenderGLTest {
protected:
    bool UseGles() const override { return true; }
};
} // namespace

TEST_F(RenderGlesTest, SameScenesDrawOnAnEsContext) {
    EXPECT_TRUE(gl->gles());
    // rfind from position 0 can match only at the very start. GLSL ES 3.00 wants #version on the
    // first line, so nothing may come before it.
    EXPECT_EQ(std::string(gl->shaderPrefix()).rfind("#version 300 es\n", 0), 0u);
    LoadView(R"(,
        {"name": "Cube", "position": [0, 0, 6], "components": [{"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "materials": [{"color": [1, 0, 0]}]}]},
        {"name": "Line", "components": [{"type": "LineRenderer", "positions": [[-2, -1.2, 6], [2, -1.2, 6]],
            "startWidth": 0.3, "endWidth": 0.3, "startColor": [0, 1, 0], "endColor": [0, 1, 0]}]})");
    w.Step(2);
    const auto red = Pixel(cam->WorldToScreenPoint({0, 0, 5.5f}));
    EXPECT_GT(red[0], 120) << ToString(red);
    EXPECT_LT(red[1], 40) << ToString(red);
    EXPECT_TRUE(Near(Pixel(cam->WorldToScreenPoint({-1.5f, -1.2f, 6})), 0, 255, 0, 10));
}

TEST_F(RenderGLTest, MaterialsTakeGeneratedTextures) {
    // Both stripe colours are the same green, so it does not matter which stripe lies under the
    // sampled pixel.
    LoadView(R"(, {"name": "Cube", "position": [0, 0, 6], "components": [{"type": "MeshFilter", "mesh": "Cube"},
        {"type": "MeshRenderer", "materials": [{"_MainTex": "gen:stripes?a=#00ff00&b=#00ff00"}]}]},
        {"name": "Bad", "position": [2, 0, 6], "components": [{"type": "MeshFilter", "mesh": "Cube"},
        {"type": "MeshRenderer", "materials": [{"_MainTex": "gen:nothing"}]}]})");
    w.Step(2);
    const auto c = Pixel(cam->WorldToScreenPoint({0, 0, 5.5f}));
    EXPECT_GT(c[1], 120) << ToString(c);
    EXPECT_LT(c[0], 40) << ToString(c);
    // A reference the loader refuses: one error, drawn untextured (white), not the fallback checker.
    const auto bad = Pixel(cam->WorldToScreenPoint({2, 0, 5.5f}));
    EXPECT_GT(std::min({bad[0], bad[1], bad[2]}), 120) << ToString(bad);
    // Two frames were drawn, yet one error is expected: a refused reference must not be reported
    // again with each frame.
    EXPECT_EQ(w.log.Count(LogLevel::Error, "gen:nothing: unknown generated image"), 1);
}

TEST_F(RenderGLTest, FarLinesAndParticlesMeltIntoTheFog) {
    // If fog grows evenly from 0 to 10, depth 9.5 is 95% fog: full green drops to about 13 and
    // blue rises to about 242, within the limits of 40 and 200 below.
    LoadView(R"(, {"name": "Env", "components": [{"type": "RenderEnvironment", "fogStart": 0, "fogEnd": 10,
            "fogColor": [0, 0, 1], "skyHorizon": [0, 0, 1], "skyTop": [0, 0, 1], "skyGround": [0, 0, 1]}]},
        {"name": "Line", "components": [{"type": "LineRenderer", "positions": [[-3, -0.6, 9.5], [3, -0.6, 9.5]],
            "startWidth": 0.5, "endWidth": 0.5, "startColor": [0, 1, 0], "endColor": [0, 1, 0]}]},
        {"name": "Fx", "position": [0, 0.8, 9.5], "components": [{"type": "ParticleSystem", "rateOverTime": 0, "startSpeed": 0,
            "radius": 0, "startSize": 1.5, "startColor": [1, 0, 0], "bursts": [{"time": 0, "count": 1}]}]})");
    w.Step(2);
    const auto line = Pixel(cam->WorldToScreenPoint({0, -0.6f, 9.5f}));
    const auto spot = Pixel(cam->WorldToScreenPoint({0, 0.8f, 9.5f}));
    EXPECT_GT(line[2], 200) << ToString(line);
    EXPECT_LT(line[1], 40) << ToString(line);
    EXPECT_GT(spot[2], 200) << ToString(spot);
    EXPECT_LT(spot[0], 40) << ToString(spot);
}
