// Capsules against boxes go through the direct capsule-box contact: its closest-point search
// against brute force, and capsules resting, lying, landing hard and standing on a slope.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "PhysicsProbe.h"
#include "platform/physics/CapsuleBoxAlgorithm.h"

using namespace engine;
using namespace physics_test;

namespace {

// Constructing the namespace-scope object below runs RegisterOnce() during static initialisation,
// before a test body can load scene text.
struct Registered {
    Registered() { RegisterOnce(); }
} registered;

// Clamping each axis on its own gives the nearest point of a box centred at the origin. A point
// inside comes back unchanged, so its distance is 0. The half extents h must not be negative.
btVector3 Clamp(const btVector3& p, const btVector3& h) {
    return {std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()), std::clamp(p.z(), -h.z(), h.z())};
}

} // namespace

TEST(CapsuleBox, ClosestPointsMatchADenseSearch) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-3, 3), size(0.1f, 2);
    for (int n = 0; n < 400; ++n) {
        const btVector3 half(size(rng), size(rng), size(rng));
        btVector3 a(coord(rng), coord(rng), coord(rng)), b(coord(rng), coord(rng), coord(rng));
        // Only x differs between the ends, so the segment can run level over a face where many
        // values of t are equally near.
        if (n % 4 == 0) b = btVector3(-a.x(), a.y(), a.z()); // parallel to a face: a flat minimum
        // This comes last so that it wins when both conditions hold, as at n = 0 and 28. The
        // direction is then zero, and a NaN from dividing by its length would fail the range
        // checks on t.
        if (n % 7 == 0) b = a;                                // a point
        float best = 1e9f;
        // The longest segment is about 10.4, so samples lie at most 0.00052 apart and the best one
        // is within 0.00026 of the true minimum, well inside the 0.002 tolerance.
        for (int k = 0; k <= 20000; ++k) {
            const btVector3 p = a + (b - a) * (k / 20000.0f);
            best = std::min(best, (p - Clamp(p, half)).length());
        }
        btVector3 onBox;
        const float t = bt::SegmentBoxClosest(a, b, half, onBox);
        ASSERT_GE(t, 0.0f);
        ASSERT_LE(t, 1.0f);
        const btVector3 p = a + (b - a) * t;
        // Distances are compared rather than t, because a flat minimum has no single right t.
        EXPECT_NEAR((p - onBox).length(), best, 2e-3f) << "case " << n;
        EXPECT_LT((onBox - Clamp(onBox, half)).length(), 1e-6f) << "the box point lies on the box";
    }
}

TEST(CapsuleBox, CapsulesComeToRestWhereTheyShould) {
    struct Case {
        const char* name;
        std::string body; // object "Body" over kGround (top face y = 0)
        float restY;
        bool upright;     // still upright at the end, else lying along x
    };
    // This tail closes the object that each case opens. The centre at 0.9 with height 1.8 puts the
    // capsule's lowest point at the object's origin, hence a restY of 0.
    const std::string upright = R"("components": [{"type": "Rigidbody", "freezeRotationX": true, "freezeRotationZ": true}, {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}]})";
    const std::vector<Case> cases = {
        {"a character standing", R"({"name": "Body", "position": [1, 0.5, 2], )" + upright, 0.0f, true},
        {"a character landing at 20 m/s", R"({"name": "Body", "position": [1, 20.4, 2], )" + upright, 0.0f, true},
        {"a free capsule lying on its side", R"({"name": "Body", "position": [0, 1, 0], "rotation": [0, 0, 90], "components": [{"type": "Rigidbody"}, {"type": "CapsuleCollider", "radius": 0.25, "height": 2}]})", 0.25f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + "," + c.body)));
        // The case's name selects the starting speed, so renaming the case would drop it.
        if (std::string(c.name).find("20 m/s") != std::string::npos)
            Get<Rigidbody>(w, "Body")->SetVelocity(Vec3(0, -20, 0));
        Transform& t = w.world.Find("Body")->transform();
        w.Step(240);
        EXPECT_NEAR(t.position().y, c.restY, 0.02f);
        EXPECT_LT(glm::length(Get<Rigidbody>(w, "Body")->velocity()), 0.05f);
        // The capsule's own y axis in world space: its y is near 1 when upright and near 0 when
        // lying.
        const Vec3 axis = t.rotation() * Vec3(0, 1, 0);
        if (c.upright) EXPECT_GT(axis.y, 0.999f);
        else EXPECT_LT(std::fabs(axis.y), 0.01f) << "rolled or stood up";
    }
}

TEST(CapsuleBox, ACharacterStandsOnATiltedBoxAtItsRadiusFromTheSurface) {
    // A 10 degree slope about z through the origin; friction keeps the capsule still.
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(
        R"({"name": "Slope", "rotation": [0, 0, 10], "components": [{"type": "BoxCollider", "size": [20, 1, 20], "center": [0, -0.5, 0]}]},)"
        R"({"name": "Body", "position": [1, 1, 0], "components": [{"type": "Rigidbody", "freezeRotationX": true, "freezeRotationY": true, "freezeRotationZ": true}, {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}]})")));
    Transform& t = w.world.Find("Body")->transform();
    w.Step(120);
    const float slope = std::tan(glm::radians(10.0f));
    // The bottom cap's centre sits 0.3 from the surface along its normal.
    const float capY = t.position().y + 0.3f;
    // The cap centre is 0.9 - (0.9 - 0.3) = 0.3 above the origin. A distance of 0.3 along the
    // normal is 0.3 / cos 10° = 0.305 straight up, so at x = 1 the expected height is 0.176 +
    // 0.305 = 0.481.
    EXPECT_NEAR(capY, t.position().x * slope + 0.3f / std::cos(glm::radians(10.0f)), 0.02f);
}
