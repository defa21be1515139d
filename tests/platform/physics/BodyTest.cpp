// Bodies under real stepping: coming to rest on every ground shape, force modes, explosions,
// settings changed while running, and transforms moved by code.
#include <gtest/gtest.h>

#include "PhysicsProbe.h"

using namespace engine;
using namespace physics_test;

namespace {

struct Registered {
    Registered() { RegisterOnce(); }
} registered;

// Gravity off, no drag: velocities change only by what the test applies.
std::string FreeBody(const char* name, float x, float mass) {
    return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "components": [{"type": "Rigidbody", "mass": )" + std::to_string(mass) +
           R"(, "useGravity": false, "drag": 0, "angularDrag": 0}, {"type": "SphereCollider", "radius": 0.25}]})";
}

} // namespace

TEST(PhysicsBody, ComesToRestOnEachGroundShape) {
    struct Case {
        const char* name;
        std::string ground;
        std::string body; // object "Body", dropped from above
        float restY;      // of the object "Body"
    };
    const std::string box = R"({"name": "Body", "position": [0.3, 3, -0.2], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]})";
    const std::vector<Case> cases = {
        {"box on box", kGround, box, 0.5f},
        {"box on infinite plane", R"({"name": "G", "components": [{"type": "PlaneCollider"}]})", box, 0.5f},
        {"box on sized plane", R"({"name": "G", "components": [{"type": "PlaneCollider", "size": [4, 4]}]})", box, 0.5f},
        {"box on a plane raised by its centre", R"({"name": "G", "position": [0, -1, 0], "components": [{"type": "PlaneCollider", "center": [0, 1, 0]}]})", box, 0.5f},
        {"box on mesh", R"({"name": "G", "components": [{"type": "MeshCollider", "vertices": [[-5, 0, -5], [5, 0, -5], [5, 0, 5], [-5, 0, 5]], "indices": [0, 2, 1, 0, 3, 2]}]})", box, 0.5f},
        {"sphere", kGround, R"({"name": "Body", "position": [0, 2, 0], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.3}]})", 0.3f},
        {"upright capsule", kGround, R"({"name": "Body", "position": [0, 2, 0], "components": [{"type": "Rigidbody", "freezeRotationX": true, "freezeRotationZ": true}, {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8}]})", 0.9f},
        {"scaled box", kGround, R"({"name": "Body", "position": [0, 3, 0], "scale": [2, 2, 2], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]})", 1.0f},
        {"offset centre", kGround, R"({"name": "Body", "position": [0, 3, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "center": [0, 0.5, 0]}]})", 0.0f},
        {"collider on a child", kGround, R"({"name": "Body", "position": [0, 3, 0], "components": [{"type": "Rigidbody"}], "children": [{"name": "Shape", "position": [0, 0.5, 0], "components": [{"type": "BoxCollider"}]}]})", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(c.ground + "," + c.body)));
        Transform& t = w.world.Find("Body")->transform();
        const float startX = t.position().x, startZ = t.position().z;
        w.Step(240); // 4 s
        EXPECT_NEAR(t.position().y, c.restY, 0.03f);
        EXPECT_NEAR(t.position().x, startX, 0.05f);
        EXPECT_NEAR(t.position().z, startZ, 0.05f);
        EXPECT_LT(glm::length(Get<Rigidbody>(w, "Body")->velocity()), 0.05f);
        EXPECT_GT(std::fabs(glm::dot(t.rotation(), Quat(1, 0, 0, 0))), 0.999f) << "tipped over";
    }
}

TEST(PhysicsBody, ForceModesGiveTheirVelocityChangeAfterOneStep) {
    struct Case {
        ForceMode mode;
        float mass;
        float dv; // along x after one 0.02 s step, from 10 units
    };
    const Case cases[] = {
        {ForceMode::Force, 1, 0.2f},         {ForceMode::Force, 2, 0.1f},
        {ForceMode::Acceleration, 1, 0.2f},  {ForceMode::Acceleration, 2, 0.2f},
        {ForceMode::Impulse, 1, 10.0f},      {ForceMode::Impulse, 2, 5.0f},
        {ForceMode::VelocityChange, 1, 10},  {ForceMode::VelocityChange, 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " mass " << c.mass);
        TestWorld w(0.02f); // one fixed step a frame
        ASSERT_TRUE(w.Load(SceneText(FreeBody("B", 0, c.mass))));
        Rigidbody* rb = Get<Rigidbody>(w, "B");
        rb->SetVelocity({1, 0, 0});
        rb->AddForce({10, 0, 0}, c.mode);
        w.Step();
        EXPECT_NEAR(rb->velocity().x, 1 + c.dv, 1e-4f);
        EXPECT_NEAR(rb->velocity().y, 0, 1e-6f);
        w.Step(); // forces last one step only
        EXPECT_NEAR(rb->velocity().x, 1 + c.dv, 1e-4f);
    }
}

TEST(PhysicsBody, ExplosionPushesOnlyBodiesWithinRadiusAwayFromCentre) {
    TestWorld w(0.02f);
    ASSERT_TRUE(w.Load(SceneText(FreeBody("Near", 2, 1) + "," + FreeBody("Heavy", -2, 2) + "," + FreeBody("Edge", 4, 1) +
                             "," + FreeBody("Far", 6, 1))));
    for (const char* name : {"Near", "Heavy", "Edge", "Far"})
        Get<Rigidbody>(w, name)->AddExplosionForce(10, {0, 0, 0}, 5, 0, ForceMode::Impulse);
    w.Step();
    // Linear fall-off: 10 * (1 - d / 5) newton-seconds, away from the centre.
    EXPECT_NEAR(Get<Rigidbody>(w, "Near")->velocity().x, 6.0f, 1e-3f);
    EXPECT_NEAR(Get<Rigidbody>(w, "Heavy")->velocity().x, -3.0f, 1e-3f);
    EXPECT_NEAR(Get<Rigidbody>(w, "Edge")->velocity().x, 2.0f, 1e-3f);
    EXPECT_EQ(Get<Rigidbody>(w, "Far")->velocity(), Vec3(0.0f));
    EXPECT_GT(w.world.Find("Near")->transform().position().x, 2.0f);

    // The upwards modifier takes the direction from below the centre: bodies get lifted.
    Rigidbody* near = Get<Rigidbody>(w, "Near");
    near->SetVelocity({0, 0, 0});
    const Vec3 at = near->position();
    near->AddExplosionForce(10, at - Vec3(1, 0, 0), 0, 1, ForceMode::VelocityChange);
    EXPECT_NEAR(near->velocity().x, 10 / std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(near->velocity().y, 10 / std::sqrt(2.0f), 1e-3f);
}

TEST(PhysicsBody, SettingsChangedWhileRunningTakeEffect) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + R"(,{"name": "B", "position": [0, 5, 0], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}]})")));
    Rigidbody* rb = Get<Rigidbody>(w, "B");
    Transform& t = w.world.Find("B")->transform();
    w.Step(30);
    EXPECT_FLOAT_EQ(t.position().y, 5.0f) << "no gravity";

    rb->useGravity = true;
    w.Step(30);
    EXPECT_LT(t.position().y, 4.0f);

    rb->isKinematic = true; // stops dead and ignores forces
    w.Step(2);
    const float held = t.position().y;
    rb->AddForce({0, 1000, 0}, ForceMode::Impulse);
    rb->SetVelocity({0, 5, 0});
    w.Step(30);
    EXPECT_FLOAT_EQ(t.position().y, held);

    rb->isKinematic = false;
    rb->mass = 4;
    w.Step(2);
    rb->SetVelocity({0, 0, 0});
    rb->AddForce({0, 8, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb->velocity().y, 2.0f, 1e-4f) << "impulse over the new mass";

    rb->freezePositionY = true;
    w.Step(2);
    rb->SetVelocity({1, -3, 0});
    EXPECT_NEAR(rb->velocity().y, 0, 1e-6f);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-6f);

    Physics::SetGravity({0, 0, 0});
    rb->freezePositionY = false;
    rb->SetVelocity({0, 0, 0});
    w.Step(30);
    EXPECT_NEAR(rb->velocity().y, 0, 1e-5f) << "world gravity off";
}

TEST(PhysicsBody, TransformsMovedByCodeReachTheSimulation) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(R"({"name": "Wall", "position": [0, 0, 5], "components": [{"type": "BoxCollider"}]},
        {"name": "B", "position": [0, 10, 0], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]},
        {"name": "K", "position": [-3, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]},
        {"name": "Pushed", "position": [0, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}]})")));
    w.Step(2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 20}, {0, 0, -1}, hit, 100, LayerMask::Of(0)));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");

    // A static collider moved by code: rays find it at the new place after the next step.
    w.world.Find("Wall")->transform().SetPosition({0, 0, 8});
    w.Step(2);
    ASSERT_TRUE(Physics::Raycast({0, 0, 20}, {0, 0, -1}, hit));
    EXPECT_NEAR(hit.point.z, 8.5f, 1e-3f);

    // A dynamic body placed by code carries on from there, keeping its velocity.
    Rigidbody* b = Get<Rigidbody>(w, "B");
    const float vy = b->velocity().y;
    w.world.Find("B")->transform().SetPosition({20, 10, 0});
    w.Step(1);
    EXPECT_NEAR(w.world.Find("B")->transform().position().x, 20, 1e-4f);
    EXPECT_LT(b->velocity().y, vy);

    // A kinematic body swept with MovePosition pushes the dynamic box it runs into.
    Rigidbody* k = Get<Rigidbody>(w, "K");
    for (int i = 0; i < 60; ++i) {
        k->MovePosition(k->position() + Vec3(0.05f, 0, 0));
        w.Step();
    }
    EXPECT_GT(w.world.Find("K")->transform().position().x, -1.6f);
    EXPECT_GT(w.world.Find("Pushed")->transform().position().x, 0.2f);
}

TEST(PhysicsBody, FastCapsulesStayOutOfWhatTheyHit) {
    struct Case {
        const char* name;
        Vec3 start, velocity;
        float limit; // how far the capsule may get past the surface: y for the floor, z for the wall
    };
    // A character landing from a jump (12 m/s down), one lunging into a wall at 15 m/s, and a
    // capsule falling at 40 m/s, all faster than a quarter of their radius per step. How deep a
    // step ends inside depends on where the step before ended: each starts from six places a
    // few centimetres apart.
    const Case cases[] = {
        {"landing", {0, 1.5f, 0}, {0, -12, 0}, -0.02f},
        {"into a wall", {0, 0.05f, 0}, {0, 0, 15}, 2.0f - 0.3f + 0.02f},
        {"very fast", {0, 6, 0}, {0, -40, 0}, -0.02f},
    };
    for (const Case& c : cases) {
        for (int phase = 0; phase < 6; ++phase) {
            SCOPED_TRACE(testing::Message() << c.name << ", phase " << phase);
            TestWorld w(0.02f);
            const Vec3 start = c.start - glm::normalize(c.velocity) * (0.04f * static_cast<float>(phase));
            const std::string capsule =
                R"({"name": "Body", "position": [)" + std::to_string(start.x) + "," + std::to_string(start.y) + "," +
                std::to_string(start.z) +
                R"(], "components": [{"type": "Rigidbody", "mass": 10, "freezeRotationX": true, "freezeRotationY": true, "freezeRotationZ": true},
                {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}]})";
            const std::string wall = R"({"name": "Wall", "position": [0, 1, 2.5], "components": [{"type": "BoxCollider", "size": [4, 2, 1]}]})";
            ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + "," + wall + "," + capsule)));
            Rigidbody* body = Get<Rigidbody>(w, "Body");
            body->SetVelocity(c.velocity);
            float lowest = 100, farthest = -100;
            for (int i = 0; i < 40; ++i) {
                w.Step();
                lowest = std::min(lowest, body->position().y);
                farthest = std::max(farthest, body->position().z);
            }
            if (c.velocity.y < 0) EXPECT_GE(lowest, c.limit); // the capsule's foot is its pivot
            else EXPECT_LE(farthest, c.limit);
            EXPECT_NEAR(body->position().y, 0.0f, 0.02f); // and it rests on the floor afterwards
        }
    }
}
