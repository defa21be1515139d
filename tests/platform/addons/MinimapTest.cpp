// The minimap: blips placed around the tracked object, taken off at once, pooled.
#include "platform/addons/Minimap.h"

#include <gtest/gtest.h>

#include "AddonFixture.h"
#include "platform/addons/MinimapMarker.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

namespace {

// A 200 x 200 map in the middle of a 1920 x 1080 canvas, 50 world units to its edge.
std::string MapScene(const std::string& mapFields, const std::string& marked) {
    return R"({"name": "Player", "position": [10, 0, 10]},
        {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "referenceResolution": [1920, 1080]}],
         "children": [{"name": "Map", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]},
            {"type": "Image"}, {"type": "Minimap", "target": "@Player", "range": 50)" +
           mapFields + R"(}]}]})" + marked;
}

std::string Marked(const char* name, float x, float z, const char* extra = "") {
    return std::string(R"(, {"name": ")") + name + R"(", "position": [)" + std::to_string(x) + ", 0, " +
           std::to_string(z) +
           R"(], "components": [{"type": "MinimapMarker", "icon": "ui/enemy.png", "color": [1, 0, 0, 1])" + extra +
           "}]}";
}

class MinimapTest : public addontest::AddonFixture {
protected:
    Minimap* map() { return Get<Minimap>("Canvas/Map"); }
    MinimapMarker* marker(std::string_view name) { return Get<MinimapMarker>(name); }
    // Where the blip of that object sits, relative to the map's centre.
    Vec2 BlipAt(std::string_view name) {
        SceneObject* blip = map()->BlipOf(*marker(name));
        if (!blip) {
            ADD_FAILURE() << name << " has no blip";
            return Vec2(-9999);
        }
        return blip->GetComponent<RectTransform>()->anchoredPosition;
    }
};

} // namespace

TEST_F(MinimapTest, BlipsSitAroundTheTrackedObjectTurnedWithItsHeading) {
    struct Case {
        float targetYaw;
        bool rotate, clamp;
        Vec2 ahead, left, far;
        bool farShown;
    };
    // "Ahead" is 25 units along world +z from the player, "Left" 15 units along world -x, "Far"
    // 1000 units along +z; 50 units reach the edge, 100 canvas units from the centre. A clamped
    // 12 x 12 blip sits whole inside the border, its centre 6 units in.
    const Case cases[] = {
        {0, true, true, {0, 50}, {-30, 0}, {0, 94}, true},
        {90, true, true, {-50, 0}, {0, -30}, {-94, 0}, true}, // facing +x: +z lies to the left
        {90, false, true, {0, 50}, {-30, 0}, {0, 94}, true},  // world up: the heading changes nothing
        {0, true, false, {0, 50}, {-30, 0}, {}, false},       // beyond the range: hidden
    };
    for (const Case& c : cases) {
        const std::string fields = std::string(R"(, "rotateWithTarget": )") + (c.rotate ? "true" : "false") +
                                   R"(, "clampToEdge": )" + (c.clamp ? "true" : "false");
        ASSERT_TRUE(Load(MapScene(fields, Marked("Ahead", 10, 35) + Marked("Left", -5, 10) + Marked("Far", 10, 1010))));
        Obj("Player")->transform().SetEulerAngles({0, c.targetYaw, 0});
        w.Step();
        const std::string what = "yaw " + std::to_string(c.targetYaw) + " rotate " + std::to_string(c.rotate);
        const Vec2 ahead = BlipAt("Ahead"), left = BlipAt("Left");
        EXPECT_NEAR(ahead.x, c.ahead.x, 1e-3f) << what;
        EXPECT_NEAR(ahead.y, c.ahead.y, 1e-3f) << what;
        EXPECT_NEAR(left.x, c.left.x, 1e-3f) << what;
        EXPECT_NEAR(left.y, c.left.y, 1e-3f) << what;
        SceneObject* far = map()->BlipOf(*marker("Far"));
        ASSERT_EQ(far != nullptr, c.farShown) << what;
        if (far) {
            EXPECT_NEAR(BlipAt("Far").x, c.far.x, 1e-3f) << what;
            EXPECT_NEAR(BlipAt("Far").y, c.far.y, 1e-3f) << what;
        }
    }
}

// The map turns by the heading alone (the y of the target's Euler angles), whatever way it
// faces, leans or rolls, and follows every turn.
TEST_F(MinimapTest, TheMapTurnsByTheTargetsHeading) {
    ASSERT_TRUE(Load(MapScene("", "")));
    const Vec3 angles[] = {{0, 0, 0},     {0, 37, 0},    {0, 90, 0},     {0, 179.5f, 0}, {0, 180, 0},
                           {0, 250, 0},   {0, 359.9f, 0}, {20, 75, 0},   {-35, 200, 10}, {5, 300, -40},
                           {80, 130, 0},  {0, -0.01f, 0}, {60, 10, 170}};
    for (const Vec3& a : angles) {
        Obj("Player")->transform().SetEulerAngles(a);
        Vec3 origin;
        Quat toMap;
        ASSERT_TRUE(map()->MapFrame(origin, toMap));
        const Quat expected = AngleAxis(-Obj("Player")->transform().eulerAngles().y, kUp);
        for (const Vec3& v : {Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(3, 0, -7)}) {
            const Vec3 got = toMap * v, want = expected * v;
            EXPECT_NEAR(got.x, want.x, 1e-4f) << a.x << " " << a.y << " " << a.z;
            EXPECT_NEAR(got.z, want.z, 1e-4f) << a.x << " " << a.y << " " << a.z;
            EXPECT_NEAR(got.y, 0.0f, 1e-6f);
        }
    }
}

TEST_F(MinimapTest, ARoundMapKeepsItsBlipsInsideItsCircle) {
    // "Corner" lies 40 units along +x and +z: (80, 80) on the map, inside the square but 113 from
    // the centre, past the circle of 100. A clamped 12 x 12 blip sits 6 units inside the circle.
    const struct {
        bool round, clamp, shown;
        Vec2 at;
    } cases[] = {
        {false, true, true, {80, 80}},
        {true, true, true, {66.468f, 66.468f}},
        {true, false, false, {}},
    };
    for (const auto& c : cases) {
        const std::string fields = std::string(R"(, "rotateWithTarget": false, "round": )") + (c.round ? "true" : "false") +
                                   R"(, "clampToEdge": )" + (c.clamp ? "true" : "false");
        ASSERT_TRUE(Load(MapScene(fields, Marked("Corner", 50, 50) + Marked("Near", 20, 10))));
        w.Step();
        const std::string what = "round " + std::to_string(c.round) + " clamp " + std::to_string(c.clamp);
        EXPECT_NEAR(BlipAt("Near").x, 20, 1e-3f) << what; // well inside: placed as on any map
        SceneObject* corner = map()->BlipOf(*marker("Corner"));
        ASSERT_EQ(corner != nullptr, c.shown) << what;
        if (!corner) continue;
        EXPECT_NEAR(BlipAt("Corner").x, c.at.x, 1e-2f) << what;
        EXPECT_NEAR(BlipAt("Corner").y, c.at.y, 1e-2f) << what;
    }
}

TEST_F(MinimapTest, BlipsAreUiImagesThatFollowAndTakeNoTouches) {
    ASSERT_TRUE(Load(MapScene("", Marked("Enemy", 10, 35, R"(, "size": [20, 16])"))));
    w.Step();
    SceneObject* blip = map()->BlipOf(*marker("Enemy"));
    ASSERT_NE(blip, nullptr);
    EXPECT_EQ(blip->transform().parent(), &Obj("Canvas/Map")->transform());
    const auto* image = blip->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->sprite, "ui/enemy.png");
    EXPECT_EQ(image->color, (Color{1, 0, 0, 1}));
    EXPECT_FALSE(image->raycastTarget);
    EXPECT_EQ(blip->GetComponent<RectTransform>()->sizeDelta, Vec2(20, 16));
    // Laid out inside the map's rect: the map is centred on the canvas.
    const Rect r = blip->GetComponent<RectTransform>()->WorldRect();
    EXPECT_NEAR(r.center().x, 960, 1e-3f);
    EXPECT_NEAR(r.center().y, 540 + 50, 1e-3f);

    // The enemy moves, then the player: the blip follows each frame.
    Obj("Enemy")->transform().SetPosition({20, 0, 10});
    w.Step();
    EXPECT_NEAR(BlipAt("Enemy").x, 20, 1e-3f);
    EXPECT_NEAR(BlipAt("Enemy").y, 0, 1e-3f);
    Obj("Player")->transform().SetPosition({20, 0, 0});
    w.Step();
    EXPECT_NEAR(BlipAt("Enemy").x, 0, 1e-3f);
    EXPECT_NEAR(BlipAt("Enemy").y, 20, 1e-3f);
}

TEST_F(MinimapTest, RemovedAtOnceOrAfterItsFade) {
    ASSERT_TRUE(
        Load(MapScene("", Marked("A", 10, 20) + Marked("B", 10, 30, R"(, "fadeTime": 0.5)") + Marked("C", 0, 0))));
    w.Step();
    ASSERT_EQ(map()->VisibleBlipCount(), 3);
    SceneObject* blipA = map()->BlipOf(*marker("A"));

    // Immediate: gone in the same call, before any frame runs.
    EXPECT_TRUE(MinimapMarker::RemoveMarkerOf(*Obj("A"), true));
    EXPECT_FALSE(blipA->activeSelf());
    EXPECT_EQ(map()->BlipOf(*marker("A")), nullptr);
    EXPECT_EQ(map()->VisibleBlipCount(), 2);
    EXPECT_FALSE(MinimapMarker::RemoveMarkerOf(*Obj("Player"), true)); // nothing to remove

    // Not immediate: fades out over half a second of real time, also while the game is frozen.
    w.world.clock().timeScale = 0;
    marker("B")->RemoveMarker(false);
    w.Step(15);
    SceneObject* blipB = map()->BlipOf(*marker("B"));
    ASSERT_NE(blipB, nullptr);
    EXPECT_NEAR(blipB->GetComponent<Image>()->color.a, 0.5f, 0.05f);
    w.Step(16);
    EXPECT_EQ(map()->BlipOf(*marker("B")), nullptr);
    EXPECT_EQ(map()->VisibleBlipCount(), 1);

    // A destroyed marked object leaves the map in the frame it goes.
    SceneObject* blipC = map()->BlipOf(*marker("C"));
    w.world.Destroy(Obj("C"));
    w.Step();
    EXPECT_FALSE(blipC->activeSelf());
    EXPECT_EQ(map()->VisibleBlipCount(), 0);

    // Enabling a marker again shows it again, on a blip from the pool.
    const int children = Obj("Canvas/Map")->transform().childCount();
    marker("A")->SetEnabled(true);
    marker("B")->SetEnabled(true);
    w.Step();
    EXPECT_EQ(map()->VisibleBlipCount(), 2);
    EXPECT_EQ(Obj("Canvas/Map")->transform().childCount(), children);

    // A map switched off shows nothing; a marker removed meanwhile stays off when it comes back.
    map()->SetEnabled(false);
    EXPECT_EQ(map()->VisibleBlipCount(), 0);
    marker("A")->RemoveMarker(true);
    map()->SetEnabled(true);
    w.Step();
    EXPECT_EQ(map()->VisibleBlipCount(), 1);
    EXPECT_NE(map()->BlipOf(*marker("B")), nullptr);
}

TEST_F(MinimapTest, FollowsTheObjectItIsPointedAt) {
    ASSERT_TRUE(Load(MapScene("", Marked("Enemy", 10, 35)) + R"(, {"name": "Car", "position": [10, 0, 45]})"));
    w.Step();
    EXPECT_NEAR(BlipAt("Enemy").y, 50, 1e-3f);
    map()->SetTarget(Obj("Car"));
    w.Step();
    EXPECT_EQ(map()->GetTarget(), Obj("Car"));
    EXPECT_NEAR(BlipAt("Enemy").y, -20, 1e-3f);

    // No tracked object (the form it followed is gone): nothing to place, nothing shown.
    w.world.Destroy(Obj("Car"));
    w.Step();
    EXPECT_EQ(map()->VisibleBlipCount(), 0);
    map()->SetTarget(Obj("Player"));
    w.Step();
    EXPECT_EQ(map()->VisibleBlipCount(), 1);
}
