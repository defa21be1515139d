// The path mover: waypoints in order at its speed, facing where it goes, stopping on request.
#include "platform/addons/PathMover.h"

#include <gtest/gtest.h>

#include "AddonFixture.h"

using namespace engine;

namespace {

class PathMoverTest : public addontest::AddonFixture {
protected:
    PathMoverTest() : AddonFixture(0.1f) {}
    PathMover* mover() { return Get<PathMover>("Car"); }
    Vec3 pos() { return Obj("Car")->transform().position(); }
};

constexpr float kEps = 1e-3f;

// Two legs: 10 units along +x, then 10 along +z.
const char* kRoute = R"({"name": "P1", "position": [10, 0, 0]}, {"name": "P2", "position": [10, 0, 10]})";

void ExpectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, kEps) << what;
    EXPECT_NEAR(a.y, b.y, kEps) << what;
    EXPECT_NEAR(a.z, b.z, kEps) << what;
}

} // namespace

TEST_F(PathMoverTest, ReachesWaypointsInOrderAtItsSpeedThenStops) {
    ASSERT_TRUE(Load(
        std::string(kRoute) +
        R"(, {"name": "Car", "components": [{"type": "PathMover", "waypoints": ["@P1", "@P2"], "speed": 5, "loop": false}]})"));
    w.Step(10); // 1 s at 5 units/s
    ExpectNear(pos(), {5, 0, 0}, "half of the first leg");
    EXPECT_NEAR(Obj("Car")->transform().forward().x, 1, kEps); // faces its way
    EXPECT_EQ(mover()->currentWaypoint, 0);

    w.Step(13); // 2.3 s: past the corner within one frame, the rest of the step goes on along +z
    ExpectNear(pos(), {10, 0, 1.5f}, "round the corner");
    EXPECT_EQ(mover()->currentWaypoint, 1);
    EXPECT_NEAR(Obj("Car")->transform().forward().z, 1, kEps);

    w.Step(20);
    ExpectNear(pos(), {10, 0, 10}, "at the end");
    EXPECT_TRUE(mover()->finished());
    EXPECT_FALSE(mover()->moving());
    mover()->Resume(); // a one-way path stays at its end
    w.Step(5);
    ExpectNear(pos(), {10, 0, 10}, "still at the end");
}

TEST_F(PathMoverTest, StopHaltsWhereItStandsAndResumeGoesOn) {
    ASSERT_TRUE(
        Load(std::string(kRoute) +
             R"(, {"name": "Car", "components": [{"type": "PathMover", "waypoints": ["@P1", "@P2"], "speed": 5}]})"));
    w.Step(4);
    mover()->Stop();
    const Vec3 at = pos();
    w.Step(10);
    ExpectNear(pos(), at, "stopped");
    EXPECT_FALSE(mover()->moving());
    mover()->Resume();
    w.Step(2);
    ExpectNear(pos(), at + Vec3(1, 0, 0), "resumed");
}

TEST_F(PathMoverTest, LoopsOverThePathsChildrenWithAKinematicBody) {
    // Waypoints as children of a path object; the body moves at the physics steps (0.02 s).
    ASSERT_TRUE(Load(R"({"name": "Path", "children": [
            {"name": "A", "position": [0, 0, 0]}, {"name": "B", "position": [4, 0, 0]}]},
        {"name": "Car", "position": [0, 0, 0], "components": [
            {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "BoxCollider"},
            {"type": "PathMover", "path": "@Path", "speed": 4, "currentWaypoint": 1}]})"));
    w.Step(5); // 0.5 s: half way to B (the first physics step's move lands after it)
    EXPECT_NEAR(pos().x, 2, 0.1f);
    w.Step(10); // 1.5 s: at B, then half way back to A
    EXPECT_NEAR(pos().x, 2, 0.1f);
    EXPECT_EQ(mover()->currentWaypoint, 0);
    EXPECT_NEAR(Obj("Car")->transform().forward().x, -1, kEps); // turned round
    EXPECT_FALSE(mover()->finished());
}

TEST_F(PathMoverTest, BadSetupsStandStillWithOneWarning) {
    struct Case {
        const char* fields;
        const char* warning;
    };
    const Case cases[] = {
        {R"("speed": 5)", "PathMover has no waypoints"},
        {R"("waypoints": ["@P1"], "speed": -3)", "PathMover.speed"},
        {R"("path": "@P1", "speed": 5)", "PathMover has no waypoints"}, // a path with no children
    };
    for (const Case& c : cases) {
        w.log.Clear();
        ASSERT_TRUE(Load(std::string(kRoute) + R"(, {"name": "Car", "components": [{"type": "PathMover", )" + c.fields +
                         "}]}"));
        w.Step(10);
        ExpectNear(pos(), {0, 0, 0}, c.fields);
        EXPECT_EQ(w.log.Count(LogLevel::Warning, c.warning), 1) << c.fields;
    }

    // A waypoint index set out of range from outside starts the path over instead of overflowing.
    ASSERT_TRUE(
        Load(std::string(kRoute) +
             R"(, {"name": "Car", "components": [{"type": "PathMover", "waypoints": ["@P1", "@P2"], "speed": 5}]})"));
    w.Step();
    mover()->currentWaypoint = 2147483647;
    w.Step(9);
    ExpectNear(pos(), {5, 0, 0}, "back on the first leg");

    // A waypoint destroyed on the way is skipped.
    ASSERT_TRUE(Load(
        std::string(kRoute) +
        R"(, {"name": "Car", "components": [{"type": "PathMover", "waypoints": ["@P1", "@P2"], "speed": 5, "loop": false}]})"));
    w.world.Destroy(Obj("P1"));
    w.Step(10);
    const Vec3 dir = glm::normalize(Vec3(10, 0, 10));
    ExpectNear(pos(), dir * 5.0f, "straight for P2");
}
