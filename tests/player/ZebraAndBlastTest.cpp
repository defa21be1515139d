// The zebra's locomotion and the robot's landing blast.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "combat/CollisionCheck.h"
#include "combat/HealthManager.h"
#include "combat/ThirdPersonCharacter.h"
#include "level/EnemyHealthManager.h"
#include "player/JumpPower.h"
#include "player/ZebraController.h"

using namespace engine;

namespace {

// A zebra on a 10 x 10 slab whose top is at y 0 and whose far edge is at z 5; layer 9 (its own)
// is not ground. The test walk clips carry 1.5 m/s (walk) and 3 m/s (run).
std::string ZebraScene(const char* at, const char* zebraFields = "") {
    return std::string(R"({"scene": "test", "objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
  {"name": "Zebra", "layer": 9, "position": )") + at + R"(, "components": [
    {"type": "Rigidbody", "mass": 300, "freezeRotationX": true, "freezeRotationZ": true},
    {"type": "BoxCollider", "size": [0.8, 1.8, 2.0], "center": [0, 1.0, 0]},
    {"type": "Animator", "controller": "anim/test/humanoid.controller.json"},
    {"type": "ZebraController", "Mask": -513)" + zebraFields + R"(}]}]})";
}

struct ZebraRig {
    GameFixture f;
    SceneObject* zebra = nullptr;
    ZebraController* control = nullptr;
    Rigidbody* body = nullptr;
    explicit ZebraRig(const char* at = "[0, 0, 0]", const char* fields = "") {
        EXPECT_TRUE(f.w.Load(ZebraScene(at, fields)));
        zebra = f.w.world.Find("Zebra");
        control = zebra->GetComponent<ZebraController>();
        body = zebra->GetComponent<Rigidbody>();
        f.w.Step(10);
    }
};

} // namespace

TEST(Zebra, SidewaysInputSetsTheTurnRateAndForwardGoesRawToTheAnimator) {
    struct Case { const char* name; float h, v, speedTurn; Vec3 angular; } cases[] = {
        {"released", 0, 0, 10, {0, 0, 0}},
        {"full right", 1, 0, 10, {0, 10, 0}},
        {"full left", -1, 0, 10, {0, -10, 0}},
        {"half right, slower turner", 0.5f, 0.3f, 4, {0, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZebraRig z;
        z.control->speedTurn = c.speedTurn;
        z.control->Move(c.v, c.h);
        EXPECT_NEAR(glm::distance(z.body->angularVelocity(), c.angular), 0, 1e-5f);
        EXPECT_FLOAT_EQ(z.control->m_Animator->GetFloat("Forward"), c.v); // no damping

        // Through the physics step: vertical is forward, horizontal is the turn (the step's own
        // angular damping takes a little off before it can be read).
        ZebraRig axes;
        axes.control->speedTurn = c.speedTurn;
        axes.f.input.SetAxis("Horizontal", c.h);
        axes.f.input.SetAxis("Vertical", c.v);
        axes.f.w.Step();
        EXPECT_NEAR(glm::distance(axes.body->angularVelocity(), c.angular), 0, 0.2f);
        EXPECT_FLOAT_EQ(axes.control->m_Animator->GetFloat("Forward"), c.v);
    }
}

TEST(Zebra, RootMotionBecomesHorizontalVelocityOnTheGround) {
    ZebraRig z;
    ASSERT_TRUE(z.control->m_IsGrounded);
    EXPECT_TRUE(z.control->m_Animator->applyRootMotion);
    z.f.w.Step(30);
    EXPECT_LT(glm::length(Vec3(z.body->velocity().x, 0, z.body->velocity().z)), 0.05f); // idle

    z.f.input.SetAxis("Vertical", 1);
    z.f.w.Step(60);
    EXPECT_NEAR(z.body->velocity().z, 3.03f, 0.15f); // the run clip: 2 m in 0.66 s
    z.control->speedforward = 2;
    z.f.w.Step(5);
    EXPECT_NEAR(z.body->velocity().z, 6.06f, 0.3f);
    EXPECT_LT(z.f.w.world.Find("Zebra")->transform().position().z, 5.0f); // still on the slab
}

TEST(Zebra, WalkingOffALedgeLogsInAirAndLeavesTheFallToPhysics) {
    ZebraRig z("[0, 0, 4]");
    z.f.input.SetAxis("Vertical", 1);
    z.f.w.Step(40); // runs over the edge at z 5
    z.f.input.SetAxis("Vertical", 0);
    z.f.w.Step(10);
    ASSERT_FALSE(z.control->m_IsGrounded);
    EXPECT_FALSE(z.control->m_Animator->applyRootMotion);
    EXPECT_EQ(z.control->m_GroundNormal, Vec3(0, 1, 0));

    const Vec3 before = z.body->velocity();
    z.f.w.log.Clear();
    z.f.input.SetAxis("Horizontal", 1);
    z.f.w.Step(12);
    EXPECT_EQ(z.f.w.log.Count(LogLevel::Info, "In Air"), 12); // every frame's root-motion step
    const Vec3 after = z.body->velocity();
    EXPECT_NEAR(after.z, before.z, 0.05f); // released stick, but nothing steers it in the air
    EXPECT_LT(after.y, before.y - 1.5f);   // gravity
    EXPECT_NEAR(z.body->angularVelocity().y, 10, 0.2f);
}

TEST(Zebra, AFrameOfZeroTimeWritesNothingToTheBodyAndLogsInAir) {
    ZebraRig z;
    z.f.input.SetAxis("Vertical", 1);
    z.f.w.Step(30);
    const Vec3 v = z.body->velocity();
    ASSERT_GT(v.z, 1);
    z.f.w.log.Clear();
    Time::SetTimeScale(0);
    z.f.w.Step(3);
    Time::SetTimeScale(1);
    EXPECT_EQ(z.f.w.log.Count(LogLevel::Info, "In Air"), 3);
    EXPECT_EQ(z.body->velocity(), v);
}

TEST(Zebra, ADeadZebraTakesNoMoreInput) {
    ZebraRig z;
    auto* health = z.zebra->AddComponent<HealthManager>();
    health->Zebra = true;
    z.control->Start(); // picks up the health it now has
    z.f.input.SetAxis("Horizontal", 1);
    z.f.input.SetAxis("Vertical", 1);
    z.f.w.Step();
    ASSERT_GT(z.body->angularVelocity().y, 5);
    health->ApplyDamage(health->playerHealth + 1);
    z.f.w.Step(3);
    EXPECT_NEAR(z.body->angularVelocity().y, 0, 1e-3f);
    EXPECT_EQ(z.control->m_Animator->GetFloat("Forward"), 0.0f);
}

TEST(Zebra, RunAndJumpAreTriggersOnItsAnimator) {
    ZebraRig z;
    Animator& a = *z.control->m_Animator;
    // The test controller lacks both triggers: the calls reach the animator and change nothing there.
    z.control->Run();
    z.control->Jump();
    z.f.w.Step();
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Grounded"));
}

namespace {

// A robot stand-in whose grounded flag the test sets, the blast's particles and collider under it,
// and an enemy standing inside the collider's reach.
constexpr const char* kBlastScene = R"({"scene": "test", "objects": [
  {"name": "Robot", "components": [{"type": "ThirdPersonCharacter"},
    {"type": "JumpPower", "partcile": "@Robot/Particles", "colider": "@Robot/Blast"}],
   "children": [{"name": "Particles", "active": false},
                {"name": "Blast", "active": false, "components": [
                   {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                   {"type": "SphereCollider", "isTrigger": true, "radius": 3}, {"type": "CollisionCheck"}]}]},
  {"name": "Enemy", "layer": 10, "position": [1, 0, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider", "radius": 0.5},
    {"type": "EnemyHealthManager", "Health": 5000, "TotalHealth": 5000}]}]})";

struct BlastRig {
    GameFixture f;
    ThirdPersonCharacter* character = nullptr;
    JumpPower* power = nullptr;
    SceneObject* particles = nullptr;
    SceneObject* blastCollider = nullptr;
    BlastRig() {
        EXPECT_TRUE(f.w.Load(kBlastScene));
        SceneObject* robot = f.w.world.Find("Robot");
        character = robot->GetComponent<ThirdPersonCharacter>();
        power = robot->GetComponent<JumpPower>();
        particles = &robot->transform().Find("Particles")->gameObject();
        blastCollider = &robot->transform().Find("Blast")->gameObject();
        character->m_IsGrounded = false; // airborne before the first frame
    }
    float EnemyHealth() { return f.w.world.Find("Enemy")->GetComponent<EnemyHealthManager>()->Health; }
};

} // namespace

TEST(LandingBlast, OneBlastPerLandingAndNoneWhileStandingOrFlying) {
    // g: grounded frame, a: airborne frame. Count the frames on which a blast begins.
    struct Case { const char* frames; int blasts; } cases[] = {
        {"gggggggggg", 1},          // first grounded frame only; standing still adds none
        {"aaaaaaaaaa", 0},          // never lands
        {"aaagggggaaaaggggg", 2},   // two landings
        {"gaaaaagaaaaaggg", 3},     // bouncing landings
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        BlastRig b;
        int blasts = 0;
        bool was = false;
        for (const char* p = c.frames; *p; ++p) {
            b.character->m_IsGrounded = *p == 'g';
            b.f.w.Step();
            if (b.power->blast && !was) ++blasts;
            was = b.power->blast;
            EXPECT_EQ(b.power->blast, *p == 'g');
        }
        EXPECT_EQ(blasts, c.blasts);
        EXPECT_FLOAT_EQ(b.EnemyHealth(), 5000 - 500.0f * c.blasts);
    }
}

TEST(LandingBlast, ShowsForPointEightSecondsOfRealTimeEvenWhilePaused) {
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        BlastRig b;
        b.character->m_IsGrounded = true;
        Time::SetTimeScale(scale);
        b.f.w.Step();
        EXPECT_TRUE(b.blastCollider->activeSelf());
        EXPECT_TRUE(b.particles->activeSelf());
        b.f.w.Step(46); // 0.783 s
        EXPECT_TRUE(b.blastCollider->activeSelf());
        b.f.w.Step(2); // 0.817 s
        EXPECT_FALSE(b.blastCollider->activeSelf());
        EXPECT_FALSE(b.particles->activeSelf());
        Time::SetTimeScale(1);
    }
}

TEST(LandingBlast, ALandingInsideTheLastBlastGetsItsFullTimeAndHidingTheRobotEndsIt) {
    BlastRig b;
    b.character->m_IsGrounded = true;
    b.f.w.Step(30); // 0.5 s into the first blast
    b.character->m_IsGrounded = false;
    b.f.w.Step();
    b.character->m_IsGrounded = true;
    b.f.w.Step(30); // the first blast's 0.8 s have passed; the second's have not
    EXPECT_TRUE(b.blastCollider->activeSelf());
    EXPECT_FLOAT_EQ(b.EnemyHealth(), 4000);

    // Transformed away inside the blast: the blast does not come back with the robot.
    SceneObject* robot = b.f.w.world.Find("Robot");
    robot->SetActive(false);
    b.f.w.Step(60);
    robot->SetActive(true);
    EXPECT_FALSE(b.blastCollider->activeSelf());
    EXPECT_FALSE(b.particles->activeSelf());
    b.f.w.Step(5); // still grounded: no new blast
    EXPECT_FALSE(b.blastCollider->activeSelf());
}
