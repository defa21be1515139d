// The HUD's map as painted, kept up to date frame by frame, against the same HUD built afresh
// in a new world at each frame's state: the same quads, in the same order.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "AddonFixture.h"
#include "platform/addons/Minimap.h"
#include "platform/addons/MinimapMarker.h"
#include "platform/addons/MinimapTerrain.h"
#include "platform/scene/Transform.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiPainter.h"

using namespace engine;

namespace {

// A yard with a block and a pond under a round 200 x 200 map (20 m to its circle) and a panel
// beside it; three marked objects, the last one switched off at first. Nothing here moves by
// itself, so a world built afresh at a frame's state paints what the walked one should.
std::string Hud(bool turning) {
    return std::string(R"(
    {"name": "Player", "position": [0, 0, 0]},
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [80, 1, 80]}]},
    {"name": "Block", "position": [5, 1, 1], "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
    {"name": "Pond", "tag": "Water", "position": [-6, 0, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [4, 1, 4]}]},
    {"name": "Red", "position": [8, 0, 3], "components": [{"type": "MinimapMarker", "color": [1, 0, 0, 1]}]},
    {"name": "Gold", "position": [-12, 0, -9], "components": [
        {"type": "MinimapMarker", "color": [1, 0.8, 0, 1], "size": [18, 18]}]},
    {"name": "Blue", "active": false, "position": [3, 0, 15], "components": [
        {"type": "MinimapMarker", "color": [0, 0, 1, 1]}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "referenceResolution": [1920, 1080]}],
     "children": [
        {"name": "Map", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]},
            {"type": "Image", "color": [0.1, 0.1, 0.1, 0.8]},
            {"type": "Minimap", "target": "@Player", "range": 20, "round": true, "rotateWithTarget": )") +
           (turning ? "true" : "false") + R"(}],
         "children": [{"name": "Terrain", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "MinimapTerrain", "cell": 2}]}]},
        {"name": "Panel", "active": false, "components": [{"type": "RectTransform", "sizeDelta": [300, 120]},
            {"type": "Image", "color": [0.2, 0.3, 0.9, 0.9]}]}]})";
}

// One frame of the script: where the player stands and faces, where Red is, which objects are on
// (Blue comes last in the file, so a fresh world lists the marks in the order they came on).
struct State {
    Vec3 player;
    float heading;
    Vec3 red;
    bool blueOn, panelOn;
};

// The object of that name carrying a T, switched off or not.
template <class T>
SceneObject* Anywhere(World& world, std::string_view name) {
    for (T* c : world.FindObjectsOfType<T>(true))
        if (c->gameObject().name() == name) return &c->gameObject();
    return nullptr;
}

void Apply(World& world, const State& s) {
    SceneObject& player = *world.Find("Player");
    player.transform().SetPosition(s.player);
    player.transform().SetEulerAngles({0, s.heading, 0});
    Anywhere<MinimapMarker>(world, "Red")->transform().SetPosition(s.red);
    Anywhere<MinimapMarker>(world, "Blue")->SetActive(s.blueOn);
    Anywhere<RectTransform>(world, "Panel")->SetActive(s.panelOn);
}

std::vector<UiVertex> Painted(World& world) {
    UiPainter painter(world);
    painter.Paint({1920, 1080});
    return painter.vertices();
}

class MinimapPaintTest : public addontest::AddonFixture {};

} // namespace

TEST_F(MinimapPaintTest, AMapKeptUpToDatePaintsWhatOneBuiltAfreshPaints) {
    // Steps within a cell and across cells (tiles come inside the circle's rim and leave it),
    // turns, a stop, a mark moving, one appearing, going and coming back, a panel opened and shut.
    const std::vector<State> script = {
        {{0.0f, 0, 0.0f}, 0, {8, 0, 3}, false, false},
        {{0.3f, 0, 0.2f}, 0, {8, 0, 3}, false, false},
        {{0.3f, 0, 0.2f}, 0, {8, 0, 3}, false, false},
        {{1.1f, 0, 0.4f}, 12, {8, 0, 3}, false, false},
        {{2.6f, 0, 0.5f}, 12, {9, 0, 4}, true, true},
        {{2.6f, 0, 0.5f}, 40, {9, 0, 4}, true, true},
        {{4.4f, 0, 2.9f}, 95, {9, 0, 4}, false, true},
        {{4.5f, 0, 3.0f}, 95, {9, 0, 4}, false, false},
        {{6.1f, 0, -1.7f}, 180, {-3, 0, 6}, true, false},
        {{6.1f, 0, -1.7f}, 180, {-2, 0, 6}, true, false},
        {{-3.3f, 0, -4.1f}, -60, {-2, 0, 6}, true, true},
        {{-3.2f, 0, -4.2f}, -61, {-2, 0, 6}, false, true},
    };
    for (const bool turning : {false, true}) {
        SCOPED_TRACE(turning ? "the map turning with the player" : "north up");
        ASSERT_TRUE(Load(Hud(turning)));
        Apply(w.world, script[0]);
        w.Step(4);
        for (std::size_t i = 0; i < script.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            Apply(w.world, script[i]);
            w.Step();
            const std::vector<UiVertex> walked = Painted(w.world);

            TestWorld fresh;
            ASSERT_TRUE(fresh.Load(R"({"scene": "S", "objects": [)" + Hud(turning) + "]}"));
            Apply(fresh.world, script[i]);
            fresh.Step(4);
            const std::vector<UiVertex> built = Painted(fresh.world);

            EXPECT_GT(built.size(), 6u * 200) << "the ground's tiles";
            ASSERT_EQ(walked.size(), built.size());
            for (std::size_t v = 0; v < built.size(); ++v) {
                const UiVertex &a = walked[v], &b = built[v];
                ASSERT_NEAR(a.x, b.x, 1e-3f) << "vertex " << v;
                ASSERT_NEAR(a.y, b.y, 1e-3f) << "vertex " << v;
                ASSERT_EQ(a.r, b.r) << "vertex " << v;
                ASSERT_EQ(a.g, b.g) << "vertex " << v;
                ASSERT_EQ(a.b, b.b) << "vertex " << v;
                ASSERT_EQ(a.a, b.a) << "vertex " << v;
            }
        }
    }
}
