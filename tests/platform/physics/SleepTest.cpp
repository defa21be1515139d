// Bodies at rest fall asleep even while game code keeps writing the state they already have, and
// wake for anything that changes it; the poses written back to transforms under a parent stay true.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <functional>

#include "PhysicsProbe.h"

using namespace engine;
using namespace physics_test;

namespace {

// What a standing enemy's script does every step: holds its velocity at zero across the ground
// and turns to the heading it already faces (a round trip through Euler angles).
class StandGuard : public Component {
    TRIFORM_COMPONENT(StandGuard, Component)
public:
    void FixedUpdate() override {
        auto* b = gameObject().GetComponent<Rigidbody>();
        b->SetVelocity({0.0f, b->velocity().y, 0.0f});
        b->SetAngularVelocity(b->angularVelocity());
        transform().SetEulerAngles(transform().eulerAngles());
    }
};

struct Registered {
    Registered() {
        RegisterOnce();
        TypeRegistry::Register<StandGuard>();
    }
} registered;

// A rotation-locked capsule standing on the ground under a turned, moved group object.
const char* kGuardScene = R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
    {"name": "Group", "position": [2, 0, 1], "rotation": [0, 35, 0], "children": [
        {"name": "Guard", "position": [1, 0.05, 0], "rotation": [0, 20, 0], "components": [
            {"type": "Rigidbody", "interpolate": true, "freezeRotationX": true, "freezeRotationZ": true},
            {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "StandGuard"}]}]})";

} // namespace

TEST(PhysicsSleep, ABodyHeldStillByCodeSleepsAndWakesForWhatChangesIt) {
    struct Case {
        const char* name;
        std::function<void(TestWorld&, Rigidbody&)> act;
        bool moves; // the body ends up somewhere else
    };
    const Case cases[] = {
        {"velocity set", [](TestWorld&, Rigidbody& b) { b.SetVelocity({1, 0, 0}); }, true},
        {"force added", [](TestWorld&, Rigidbody& b) { b.AddForce({0, 0, 400}); }, true},
        {"spun", [](TestWorld&, Rigidbody& b) { b.SetAngularVelocity({0, 2, 0}); }, false},
        {"turned", [](TestWorld& w, Rigidbody&) { w.world.Find("Group/Guard")->transform().Rotate({0, 5, 0}); }, false},
        {"hit", [](TestWorld& w, Rigidbody& b) {
             w.world.Find("Ball")->transform().SetPosition(b.position() + Vec3(-1.0f, 1.0f, 0.0f));
             Get<Rigidbody>(w, "Ball")->SetVelocity({8, 0, 0});
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(std::string(kGuardScene) +
                                     R"(,{"name": "Ball", "position": [-10, 0.5, -10], "components": [{"type": "Rigidbody", "mass": 20}, {"type": "SphereCollider", "radius": 0.4}]})")));
        Rigidbody& b = *Get<Rigidbody>(w, "Group/Guard");
        Transform& t = w.world.Find("Group/Guard")->transform();
        w.Step(240); // settles, then 2 s below the thresholds
        ASSERT_TRUE(b.IsSleeping());
        // Asleep, nothing is written back: the transform stays as it is, and shows the body's pose.
        Get<StandGuard>(w, "Group/Guard")->SetEnabled(false); // from here on it is told to move
        w.Step(1);
        const auto version = t.version();
        w.Step(7);
        EXPECT_EQ(t.version(), version);
        EXPECT_LT(glm::length(t.position() - b.position()), 1e-5f);

        const Vec3 at = b.position();
        const float yaw = t.eulerAngles().y;
        c.act(w, b);
        w.Step(30);
        EXPECT_FALSE(b.IsSleeping() && glm::length(b.position() - at) < 1e-4f && std::fabs(t.eulerAngles().y - yaw) < 1e-3f)
            << "nothing happened";
        if (c.moves) EXPECT_GT(glm::length(b.position() - at), 0.05f);
        else EXPECT_NEAR(glm::length(b.position() - at), 0.0f, 1e-3f);
        // Shown within a step of its motion (the spin: 2 rad/s).
        EXPECT_NEAR(glm::degrees(2 * std::acos(std::min(1.0f, std::fabs(glm::dot(b.rotation(), t.rotation()))))), 0.0f, 2.5f);
        EXPECT_LT(glm::length(t.position() - b.position()), 0.1f); // interpolated: within a step of motion
    }
}

TEST(PhysicsSleep, PosesWrittenUnderAParentFollowTheParentWhenItMoves) {
    for (const bool interpolate : {false, true}) {
        SCOPED_TRACE(interpolate);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(std::string(R"({"name": "Group", "position": [3, 1, -2], "rotation": [0, 40, 0], "scale": [2, 1, 2], "children": [
            {"name": "Body", "position": [1, 2, 0], "components": [{"type": "Rigidbody", "useGravity": false, "interpolate": )") +
                                     (interpolate ? "true" : "false") + R"(}, {"type": "SphereCollider", "radius": 0.25}]}]})")));
        Rigidbody& b = *Get<Rigidbody>(w, "Group/Body");
        Transform& group = w.world.Find("Group")->transform();
        Transform& t = w.world.Find("Group/Body")->transform();
        b.SetVelocity({1, 0, 0.5f});
        w.Step(12);
        EXPECT_LT(glm::length(t.position() - b.position()), 0.05f);
        // The group moves and turns under the running body: the body is carried to where its
        // transform now is, and every pose written back afterwards lands at the body's place.
        group.SetPositionAndRotation({-4, 0, 6}, QuatFromEuler({0, -70, 0}));
        const Vec3 carried = t.position();
        w.Step(2); // at least one step
        EXPECT_LT(glm::length(b.position() - carried), 0.1f);
        for (int i = 0; i < 12; ++i) {
            w.Step(1);
            EXPECT_LT(glm::length(t.position() - b.position()), 0.05f);
        }
    }
}

TEST(PhysicsSleep, ACharacterStandingStillSleepsAfterHalfASecondAFreeBodyAfterTwo) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
        {"name": "Character", "position": [0, 0, 0], "components": [
            {"type": "Rigidbody", "freezeRotationX": true, "freezeRotationZ": true},
            {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}]},
        {"name": "Tilting", "position": [3, 0, 0], "components": [
            {"type": "Rigidbody", "freezeRotationX": true},
            {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}]},
        {"name": "Crate", "position": [-3, 0.5, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]})")));
    Rigidbody& character = *Get<Rigidbody>(w, "Character");
    Rigidbody& crate = *Get<Rigidbody>(w, "Crate");
    w.Step(12); // settled within a few steps
    EXPECT_FALSE(character.IsSleeping());
    w.Step(42); // 0.9 s in all
    EXPECT_TRUE(character.IsSleeping());
    EXPECT_FALSE(crate.IsSleeping());
    EXPECT_FALSE(Get<Rigidbody>(w, "Tilting")->IsSleeping()); // it could tip: Bullet's own two seconds
    w.Step(120);
    EXPECT_TRUE(crate.IsSleeping());
    // Asked to move, it wakes and goes.
    character.SetVelocity({2, 0, 0});
    w.Step(6);
    EXPECT_FALSE(character.IsSleeping());
    EXPECT_GT(character.position().x, 0.1f);
}

namespace {
// The Bullet object of a collider that stands alone (a static, a moved static, a trigger).
const btCollisionObject* ObjectOf(TestWorld& w, const Collider* c) {
    btDiscreteDynamicsWorld& bw = Sys(w).bulletWorld();
    for (int i = 0; i < bw.getNumCollisionObjects(); ++i)
        if (bw.getCollisionObjectArray()[i]->getUserPointer() == c) return bw.getCollisionObjectArray()[i];
    return nullptr;
}
} // namespace

TEST(PhysicsSleep, KinematicCollidersLeftStillSleepAndEveryMoveWakesThem) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + R"(,
        {"name": "Box", "position": [0, 0.5, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "ContactProbe"}]},
        {"name": "Wall", "position": [5, 0.5, 0], "components": [{"type": "BoxCollider"}]},
        {"name": "Zone", "position": [-5, 0.5, 0], "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.4}]})")));
    Transform& wall = w.world.Find("Wall")->transform();
    Transform& zone = w.world.Find("Zone")->transform();
    Rigidbody& box = *Get<Rigidbody>(w, "Box");
    wall.SetPosition({4, 0.5f, 0}); // moved by code: kinematic from here on
    zone.SetPosition({-5, 0.5f, 0.01f}); // (a first move remakes the object)
    w.Step(240);
    const btCollisionObject* wallObject = ObjectOf(w, Get<Collider>(w, "Wall"));
    const btCollisionObject* zoneObject = ObjectOf(w, Get<Collider>(w, "Zone"));
    ASSERT_TRUE(wallObject && zoneObject);
    ASSERT_TRUE(wallObject->isKinematicObject());
    EXPECT_EQ(wallObject->getActivationState(), ISLAND_SLEEPING);
    EXPECT_EQ(zoneObject->getActivationState(), ISLAND_SLEEPING);
    ASSERT_TRUE(box.IsSleeping());

    // Moved again while asleep: rays find it at the new place, and it shoves the sleeping box.
    wall.SetPosition({0.8f, 0.5f, 0});
    w.Step(3);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({10, 0.5f, 0}, {-1, 0, 0}, hit, 20));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
    EXPECT_NEAR(hit.point.x, 1.3f, 1e-3f);
    w.Step(30);
    EXPECT_LT(box.position().x, -0.1f);

    // A trigger asleep, spun in place every frame and then carried onto the sleeping box: the box
    // hears it arrive.
    w.Step(240);
    ASSERT_TRUE(box.IsSleeping());
    ASSERT_EQ(zoneObject->getActivationState(), ISLAND_SLEEPING);
    for (int i = 0; i < 20; ++i) {
        zone.Rotate({0, 9, 0});
        w.Step();
    }
    EXPECT_TRUE(Get<ContactProbe>(w, "Box")->triggers.empty());
    EXPECT_EQ(zoneObject->getActivationState(), ISLAND_SLEEPING); // a turned sphere has not moved
    zone.SetPosition(box.position());
    w.Step(3);
    EXPECT_EQ(Get<ContactProbe>(w, "Box")->triggers, std::vector<std::string>{"Zone"});
}

TEST(PhysicsSleep, ATriggerRidingOnASleepingBodyWakesWithItsBody) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + R"(,
        {"name": "Carrier", "position": [0, 0.5, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}], "children": [
            {"name": "Sensor", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 2.5}]}]},
        {"name": "Box", "position": [6, 0.5, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "ContactProbe"}]})")));
    Rigidbody& carrier = *Get<Rigidbody>(w, "Carrier");
    w.Step(400); // the carrier sleeps after two seconds still, its sensor two seconds after its last move
    const btCollisionObject* sensor = ObjectOf(w, Get<Collider>(w, "Carrier/Sensor"));
    ASSERT_TRUE(sensor && carrier.IsSleeping() && Get<Rigidbody>(w, "Box")->IsSleeping());
    EXPECT_EQ(sensor->getActivationState(), ISLAND_SLEEPING);
    // The carrier rolls towards the sleeping box: its sensor reaches the box before the carrier does.
    carrier.SetVelocity({4.5f, 0, 0});
    w.Step(60);
    EXPECT_GT(carrier.position().x, 3.05f); // far enough for the sensor to reach the box
    EXPECT_EQ(Get<ContactProbe>(w, "Box")->collisions, std::vector<std::string>{"Ground"}); // the carrier itself never did
    EXPECT_EQ(Get<ContactProbe>(w, "Box")->triggers, std::vector<std::string>{"Sensor"});
}
