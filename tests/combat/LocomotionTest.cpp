#include <gtest/gtest.h>

#include "GameFixture.h"
#include "combat/ThirdPersonCharacter.h"
#include "combat/ThirdPersonUserControl.h"
#include "platform/math/Smooth.h"

using namespace engine;

namespace {

struct Robot {
    GameFixture f;
    SceneObject* player = nullptr;
    ThirdPersonCharacter* character = nullptr;
    ThirdPersonUserControl* control = nullptr;
    Rigidbody* body = nullptr;
    Animator* animator = nullptr;

    Robot() {
        EXPECT_TRUE(f.StartAt("LocomotionTest"));
        player = f.w.world.Find("Player");
        character = player->GetComponent<ThirdPersonCharacter>();
        control = player->GetComponent<ThirdPersonUserControl>();
        body = player->GetComponent<Rigidbody>();
        animator = player->GetComponent<Animator>();
        f.w.Step(30); // settle on the ground
    }
    Vec3 Position() const { return player->transform().position(); }
    // One press of the jump button, held for `frames` frames.
    void PressJump(int frames = 1) {
        f.input.SetButton("Jump", true);
        f.w.Step(frames);
        f.input.SetButton("Jump", false);
    }
};

} // namespace

TEST(Locomotion, WalksTurnsJumpsAndLandsUnderTheStick) {
    Robot r;
    ASSERT_TRUE(r.character->m_IsGrounded);
    const Vec3 start = r.Position();
    r.f.input.SetAxis("Vertical", 1);
    r.f.w.Step(120);
    EXPECT_GT(r.Position().z - start.z, 3.0f); // the run clip's root motion carries it forward
    EXPECT_NEAR(r.Position().x, start.x, 0.2f);

    r.f.input.SetAxis("Horizontal", 1);
    r.f.w.Step(40);
    const float yaw = r.player->transform().eulerAngles().y;
    EXPECT_GT(yaw, 30.0f);
    EXPECT_LT(yaw, 180.0f); // turned right
    r.f.input.SetAxis("Horizontal", 0);
    r.f.input.SetAxis("Vertical", 0);
    r.f.w.Step(30);

    r.PressJump();
    r.f.w.Step(10);
    EXPECT_FALSE(r.character->m_IsGrounded);
    EXPECT_GT(r.Position().y, 0.5f);
    // A hard landing sinks the capsule into the floor and the physics pushes it back out with a
    // small upward speed; that is not rising, and the robot must be grounded (root motion, jump)
    // within a few frames of touching down.
    int airborneAfterTouchdown = 0;
    for (int frame = 0; frame < 120; ++frame) {
        r.f.w.Step(1);
        if (r.Position().y < 0.05f && !r.character->m_IsGrounded) ++airborneAfterTouchdown;
    }
    EXPECT_TRUE(r.character->m_IsGrounded) << r.Position().x << " " << r.Position().y << " " << r.Position().z;
    EXPECT_LE(airborneAfterTouchdown, 5);
    EXPECT_NEAR(r.Position().y, 0.0f, 0.05f);
}

TEST(Locomotion, MovementRelativeToTheCameraOrTheWorld) {
    Robot r;
    r.f.input.SetAxis("Vertical", 1);
    r.f.w.Step(2); // at least one physics step
    // The camera rig looks along +z: forward is +z flattened.
    EXPECT_NEAR(r.control->m_Move.z, 1.0f, 1e-3f);
    r.f.input.SetAxis("Vertical", 0);

    r.control->m_Cam = nullptr;
    r.f.input.SetAxis("Horizontal", 1);
    r.f.w.Step(2);
    EXPECT_NEAR(r.control->m_Move.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.control->m_Move.z, 0.0f, 1e-5f);
}

TEST(Locomotion, ShootingModeWalksForwardOnlyAndBacksOffReversed) {
    Robot r;
    r.control->takeHorizontalInput = false;
    r.f.input.SetAxis("Horizontal", 1); // ignored
    r.f.input.SetAxis("Vertical", -1);
    r.f.w.Step(2);
    EXPECT_NEAR(r.control->m_Move.x, 0.0f, 1e-4f);
    EXPECT_NEAR(r.control->m_Move.z, 0.6f, 1e-3f); // pulling back still means along the camera's forward
    EXPECT_FLOAT_EQ(r.animator->speed, 0.8f);
    const Vec3 start = r.Position();
    r.f.w.Step(60);
    // The clip walks forward, the body goes back at 0.7 of it.
    EXPECT_LT(r.Position().z, start.z - 0.2f);
    r.f.input.SetAxis("Vertical", -0.3f); // under the cap: taken as it is
    r.f.w.Step(2);
    EXPECT_NEAR(r.control->m_Move.z, 0.3f, 1e-3f);
}

TEST(Locomotion, JumpOnlyFromGroundedButTheLungeAlways) {
    Robot r;
    // In the air the "Grounded" state is not playing: the press takes nothing off, but lunges.
    r.player->transform().SetPosition({0, 6, 0});
    r.f.w.Step(20);
    ASSERT_FALSE(r.character->m_IsGrounded);
    ASSERT_FALSE(r.animator->GetCurrentAnimatorStateInfo(0).IsName("Grounded"));
    r.PressJump(3);
    EXPECT_NEAR(r.body->velocity().z, 10.0f, 0.5f); // 500 as acceleration over one 0.02 s step
    EXPECT_LT(r.body->velocity().y, 0.0f);         // still falling: no take-off
}

TEST(Locomotion, LongMovesAreNormalisedAndJumpLegHoldsInTheAir) {
    Robot r;
    r.character->Move({0, 0, 3}, false, false);
    EXPECT_NEAR(r.character->m_ForwardAmount, 1.0f, 1e-4f);
    r.character->Move({0, 0, 0.5f}, false, false);
    EXPECT_NEAR(r.character->m_ForwardAmount, 0.5f, 1e-4f);

    r.f.input.SetAxis("Vertical", 1);
    r.f.w.Step(40);
    r.PressJump();
    r.f.w.Step(2);
    ASSERT_FALSE(r.character->m_IsGrounded);
    const float leg = r.animator->GetFloat("JumpLeg");
    r.f.w.Step(10);
    EXPECT_FLOAT_EQ(r.animator->GetFloat("JumpLeg"), leg);
}

TEST(Locomotion, CrouchUnderALowBeamStaysCrouched) {
    Robot r;
    const float standing = r.character->m_CapsuleHeight;
    r.f.input.SetKey("C", true);
    r.f.w.Step(2);
    EXPECT_TRUE(r.character->m_Crouching);
    EXPECT_NEAR(r.character->m_Capsule->height, standing * 0.5f, 1e-4f);
    // Under the beam (bottom at 1.15) there is no headroom to stand.
    r.player->transform().SetPosition({0, 0, 16});
    r.f.w.Step(2);
    r.f.input.SetKey("C", false);
    r.f.w.Step(2);
    EXPECT_TRUE(r.character->m_Crouching);
    r.player->transform().SetPosition({0, 0, 0});
    r.f.w.Step(3);
    EXPECT_FALSE(r.character->m_Crouching);
    EXPECT_NEAR(r.character->m_Capsule->height, standing, 1e-4f);
}

TEST(Locomotion, PullingBackTurnsRoundAndRunsTowardTheCamera) {
    Robot r;
    SceneObject* rig = r.f.w.world.Find("CameraRig");
    const Vec3 start = r.Position();
    Vec3 toCamera = rig->transform().position() - start;
    toCamera.y = 0;
    toCamera = glm::normalize(toCamera);
    r.f.input.SetAxis("Vertical", -1);
    r.f.w.Step(240); // 4 s
    EXPECT_GT(glm::dot(r.Position() - start, toCamera), 5.0f) << r.Position().x << " " << r.Position().z;
    // The camera swung round behind the robot, which now faces away from where the camera was.
    EXPECT_NEAR(std::fabs(DeltaAngle(r.player->transform().eulerAngles().y, 180.0f)), 0.0f, 10.0f);
    EXPECT_NEAR(std::fabs(DeltaAngle(rig->transform().eulerAngles().y, 180.0f)), 0.0f, 15.0f);

    // Back with a little sideways is still back, not a spin on the spot.
    Robot s;
    const Vec3 from = s.Position();
    s.f.input.SetAxis("Vertical", -1);
    s.f.input.SetAxis("Horizontal", 0.2f);
    s.f.w.Step(240);
    EXPECT_LT(s.Position().z - from.z, -5.0f);
}

TEST(Locomotion, SidewaysTurnsToThatSideAndRunsOnSteeredByTheStick) {
    Robot r;
    const Vec3 start = r.Position();
    r.f.input.SetAxis("Horizontal", 1);
    float lastDistance = 0;
    for (int half = 0; half < 6; ++half) { // 3 s, checked every half second
        r.f.w.Step(30);
        const float distance = glm::length(r.Position() - start);
        if (half > 0) {
            EXPECT_GT(distance, lastDistance + 1.0f) << "circling at " << half; // always getting away
        }
        lastDistance = distance;
    }
    EXPECT_GT(r.Position().x - start.x, 6.0f);  // off to the camera's right as it was
    EXPECT_LT(std::fabs(r.Position().z - start.z), 3.0f);
    EXPECT_NEAR(r.player->transform().eulerAngles().y, 90.0f, 10.0f);

    // Steering: the stick swung to forward-right bends the run by the same angle.
    r.f.input.SetAxis("Vertical", 1);
    r.f.w.Step(60);
    EXPECT_NEAR(r.player->transform().eulerAngles().y, 45.0f, 10.0f);
    // Let go and press again: forward is where the camera looks now, behind the robot.
    r.f.input.SetAxis("Horizontal", 0);
    r.f.input.SetAxis("Vertical", 0);
    r.f.w.Step(60);
    const float heading = r.player->transform().eulerAngles().y;
    r.f.input.SetAxis("Vertical", 1);
    r.f.w.Step(60);
    EXPECT_LT(std::fabs(DeltaAngle(r.player->transform().eulerAngles().y, heading)), 15.0f);
}

TEST(Locomotion, AConstantRunMovesEvenlyEveryFrameAndTheCameraWithIt) {
    Robot r;
    ASSERT_TRUE(r.body->interpolate);
    Transform& rig = r.f.w.world.Find("CameraRig")->transform();
    r.f.input.SetAxis("Vertical", 1);
    r.f.w.Step(120); // up to speed
    float lo = 1e9f, hi = 0, camLo = 1e9f, camHi = 0;
    for (int i = 0; i < 60; ++i) {
        const Vec3 before = r.Position(), camBefore = rig.position();
        r.f.w.Step(1);
        const float moved = glm::length(r.Position() - before), camMoved = glm::length(rig.position() - camBefore);
        lo = std::min(lo, moved);
        hi = std::max(hi, moved);
        camLo = std::min(camLo, camMoved);
        camHi = std::max(camHi, camMoved);
    }
    ASSERT_GT(lo, 0.0f);
    EXPECT_LT((hi - lo) / hi, 0.1f) << lo << " .. " << hi;
    EXPECT_LT((camHi - camLo) / camHi, 0.1f) << camLo << " .. " << camHi;
}

TEST(Locomotion, AStandingJumpGoesUpARunningOneLeapsAndBothLandOnTheFloorStillMoving) {
    struct Case {
        float stick;
        float minLength, maxLength;
    };
    // From a standstill straight up; from a run the button's lunge carries the leap.
    for (const Case c : {Case{0, 0, 0.1f}, Case{1, 8, 14}}) {
        SCOPED_TRACE(c.stick);
        Robot r;
        r.player->transform().SetPosition({-20, 0, -20}); // open floor all round
        r.f.w.Step(10);
        r.f.input.SetAxis("Vertical", c.stick);
        r.f.w.Step(90);
        const Vec3 start = r.Position();
        const float runStep = glm::length(Vec3(r.body->velocity().x, 0, r.body->velocity().z)) / 60.0f;
        r.PressJump();
        float apex = 0, lowest = 1;
        bool flew = false;
        int landedAt = -1;
        Vec3 landing{0.0f};
        Vec3 flight{0.0f}; // ground speed in the last airborne frame
        std::vector<Vec3> after;
        for (int frame = 0; frame < 150; ++frame) {
            r.f.w.Step();
            apex = std::max(apex, r.Position().y - start.y);
            flew = flew || !r.character->m_IsGrounded;
            if (!r.character->m_IsGrounded) flight = Vec3(r.body->velocity().x, 0, r.body->velocity().z);
            if (flew) lowest = std::min(lowest, r.Position().y);
            if (flew && r.character->m_IsGrounded && landedAt < 0) {
                landedAt = frame;
                landing = r.Position();
            }
            if (landedAt >= 0 && after.size() < 37) after.push_back(r.Position());
        }
        ASSERT_GE(landedAt, 0);
        EXPECT_GT(apex, 2.0f);
        const float length = glm::length(Vec3(landing.x - start.x, 0, landing.z - start.z));
        EXPECT_GE(length, c.minLength);
        EXPECT_LE(length, c.maxLength);
        EXPECT_GE(lowest, -0.02f); // the capsule stays out of the floor as it lands
        if (c.stick > 0) {
            // The first tenth of a second on the ground covers more than the run would, and less
            // than the flight's speed would.
            const Vec3 d = after[6] - after[0];
            EXPECT_GT(glm::length(Vec3(d.x, 0, d.z)), 6 * runStep * 1.4f);
            EXPECT_LT(glm::length(Vec3(d.x, 0, d.z)), 6 * glm::length(flight) / 60.0f * 0.6f);
            // Half a second on, the clips run it again.
            const Vec3 later = after[36] - after[30];
            EXPECT_NEAR(glm::length(Vec3(later.x, 0, later.z)), 6 * runStep, 0.2f * 6 * runStep);
        }
    }
}
