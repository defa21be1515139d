// What the contact solver must hold however early it stops iterating: a stack, a heavy crate on a
// light one and a standing character come to rest where they were put (no sinking, no creeping)
// and fall asleep.
#include <gtest/gtest.h>

#include <string>

#include "PhysicsProbe.h"

using namespace engine;
using namespace physics_test;

namespace {

struct Registered {
    Registered() { RegisterOnce(); }
} registered;

std::string Crate(const char* name, float x, float y, float z, float mass, float size = 1.0f) {
    const std::string s = std::to_string(size);
    return R"({"name": ")" + std::string(name) + R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
           ", " + std::to_string(z) + R"(], "components": [{"type": "Rigidbody", "mass": )" + std::to_string(mass) +
           R"(}, {"type": "BoxCollider", "size": [)" + s + ", " + s + ", " + s + "]}]}";
}

} // namespace

TEST(SolverRest, BodiesComeToRestWhereTheyWerePutAndSleep) {
    TestWorld w(0.02f);
    ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + "," +
        // three crates stacked, dropped from a centimetre above their places
        Crate("Bottom", -5, 0.51f, -5, 10) + "," + Crate("Middle", -5, 1.52f, -5, 10) + "," + Crate("Top", -5, 2.53f, -5, 10) + "," +
        // a heavy crate on a light one
        Crate("Light", 5, 0.51f, 5, 5) + "," + Crate("Heavy", 5, 1.52f, 5, 20) + "," +
        // a character: a capsule that cannot tip
        R"({"name": "Guard", "position": [-5, 0.01, 5], "components": [
            {"type": "Rigidbody", "mass": 70, "freezeRotationX": true, "freezeRotationZ": true},
            {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}]})")));
    struct Expect {
        const char* name;
        Vec3 at;
    };
    const Expect expected[] = {
        {"Bottom", {-5, 0.5f, -5}}, {"Middle", {-5, 1.5f, -5}}, {"Top", {-5, 2.5f, -5}},
        {"Light", {5, 0.5f, 5}},    {"Heavy", {5, 1.5f, 5}},    {"Guard", {-5, 0, 5}},
    };
    w.Step(100); // two seconds: landed and settled
    Vec3 settled[6];
    for (int i = 0; i < 6; ++i) settled[i] = w.world.Find(expected[i].name)->transform().position();
    w.Step(150); // three more
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].name);
        const Vec3 p = w.world.Find(expected[i].name)->transform().position();
        EXPECT_NEAR(p.y, expected[i].at.y, 0.005f) << "rests at its height";
        EXPECT_NEAR(p.x, expected[i].at.x, 0.02f);
        EXPECT_NEAR(p.z, expected[i].at.z, 0.02f);
        EXPECT_LT(glm::length(p - settled[i]), 0.001f) << "no creep once settled";
        EXPECT_TRUE(Get<Rigidbody>(w, expected[i].name)->IsSleeping());
    }
}
