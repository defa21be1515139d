// The raycast car: it stands on its wheels, drives, brakes, reverses, steers less at speed, stays
// on its wheels in a hard turn, is set upright after lying on its side, and ignores triggers under
// it. Its chase camera and its engine mix.
#include "platform/addons/VehicleController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AddonFixture.h"
#include "platform/addons/VehicleAudio.h"
#include "platform/addons/VehicleCamera.h"
#include "platform/audio/AudioSource.h"
#include "platform/math/Smooth.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f; // one physics step a frame

std::string Ground(float size = 400) {
    return R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [)" +
           std::to_string(size) + ", 1, " + std::to_string(size) + "]}]}";
}

// A 900 kg car with its hubs 0.38 m up, as the game's regular car has them.
std::string Car(const std::string& extra = "", const std::string& at = "[0, 0.2, 0]") {
    return R"({"name": "Car", "layer": 9, "position": )" + at + R"(, "components": [
        {"type": "Rigidbody", "mass": 900},
        {"type": "BoxCollider", "size": [1.8, 0.9, 3.8], "center": [0, 0.85, 0]},
        {"type": "VehicleController", "frontWheels": ["@Car/FL", "@Car/FR"], "rearWheels": ["@Car/RL", "@Car/RR"])" +
           extra + R"(}],
      "children": [
        {"name": "FL", "position": [-0.92, 0.38, 1.25], "rotation": [0, 0, 90]},
        {"name": "FR", "position": [0.92, 0.38, 1.25], "rotation": [0, 0, 90]},
        {"name": "RL", "position": [-0.92, 0.38, -1.25], "rotation": [0, 0, 90]},
        {"name": "RR", "position": [0.92, 0.38, -1.25], "rotation": [0, 0, 90]}]})";
}

class VehicleTest : public addontest::AddonFixture {
protected:
    VehicleTest() : AddonFixture(kStep) {}
    VehicleController* car() { return Get<VehicleController>("Car"); }
    Transform& carT() { return Obj("Car")->transform(); }
    float Up() { return (carT().rotation() * kUp).y; }
    // Holds the pedals for `seconds`.
    void Drive(float throttle, float steer, float seconds, bool handbrake = false) {
        const int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < frames; ++i) {
            car()->SetInput(throttle, steer, handbrake);
            w.Step();
        }
    }
};

} // namespace

TEST_F(VehicleTest, SettlesLevelOnItsFourWheels) {
    ASSERT_TRUE(Load(Ground() + "," + Car()));
    Drive(0, 0, 2);
    EXPECT_EQ(car()->WheelCount(), 4);
    EXPECT_EQ(car()->WheelsOnGround(), 4);
    EXPECT_GT(Up(), 0.999f);
    // On its springs: the pivot a little below where the hubs put it, the body clear of the ground.
    EXPECT_NEAR(carT().position().y, 0, 0.12f);
    EXPECT_LT(car()->Speed(), 0.05f);
}

TEST_F(VehicleTest, AcceleratesRollsOutBrakesAndReverses) {
    ASSERT_TRUE(Load(Ground() + "," + Car()));
    Drive(0, 0, 3); // parked past the time a resting body falls asleep: it still answers the pedal
    Drive(1, 0, 3);
    const float fast = car()->ForwardSpeed();
    EXPECT_GT(fast, 10);
    EXPECT_LT(fast, car()->maxSpeed + 0.5f);
    EXPECT_GT(carT().position().z, 10);
    EXPECT_NEAR(carT().position().x, 0, 0.2f); // straight on

    EXPECT_LT(car()->Skid(), 0.1f) << "straight on, the tyres grip";

    Drive(0, 0, 1); // no pedal: it slows gently
    const float rolled = car()->ForwardSpeed();
    EXPECT_LT(rolled, fast);
    EXPECT_GT(rolled, fast - 3);

    // The reverse pedal brakes first, at its deceleration, down to a stop.
    Drive(-1, 0, 0.5f);
    EXPECT_NEAR(car()->ForwardSpeed(), rolled - car()->brakeDeceleration * 0.5f, 1.2f);
    Drive(-1, 0, 1.1f);
    EXPECT_LT(std::abs(car()->ForwardSpeed()), 2.0f);
    Drive(-1, 0, 4); // then backs up, no faster than its reverse limit
    EXPECT_LT(car()->ForwardSpeed(), -3);
    EXPECT_GT(car()->ForwardSpeed(), -car()->maxReverseSpeed - 0.5f);
}

TEST_F(VehicleTest, SteersRightAndLessAtSpeed) {
    ASSERT_TRUE(Load(Ground() + "," + Car()));
    Drive(0, 0, 1);
    Drive(0.5f, 1, 1.5f);
    EXPECT_GT(carT().forward().x, 0.2f) << "positive steering turns right";
    EXPECT_GT(car()->SteerAngle(), car()->highSpeedSteerAngle);

    Drive(1, 0, 4); // up to speed, straight
    ASSERT_GT(car()->Speed(), 20);
    Drive(1, -1, 0.5f);
    EXPECT_LT(car()->SteerAngle(), 0);
    const float fade = std::clamp(car()->Speed() / car()->steerFadeSpeed, 0.0f, 1.0f);
    const float limit = car()->maxSteerAngle + (car()->highSpeedSteerAngle - car()->maxSteerAngle) * fade;
    EXPECT_NEAR(car()->SteerAngle(), -limit, 1.5f) << "the lock narrows with speed";
}

TEST_F(VehicleTest, StaysOnItsWheelsInAFullLockTurnAtSpeed) {
    ASSERT_TRUE(Load(Ground() + "," + Car()));
    Drive(0, 0, 1);
    Drive(1, 0, 4);
    float lowest = 1;
    for (int i = 0; i < 150; ++i) { // 3 s at full lock and full throttle
        car()->SetInput(1, 1, false);
        w.Step();
        lowest = std::min(lowest, Up());
    }
    EXPECT_GT(lowest, 0.85f);
    EXPECT_GE(car()->WheelsOnGround(), 3);
}

TEST_F(VehicleTest, HandbrakeSlidesTheRearAndSlowsTheCar) {
    ASSERT_TRUE(Load(Ground() + "," + Car()));
    Drive(0, 0, 1);
    Drive(1, 0, 3);
    const float before = car()->Speed();
    Drive(0, 0.6f, 0.6f, true);
    EXPECT_LT(car()->Speed(), before - 2);
    EXPECT_GT(car()->Skid(), 0.2f);
}

namespace {
struct Lying { const char* how; Vec3 euler; float heading; };
class VehicleUprightTest : public VehicleTest, public ::testing::WithParamInterface<Lying> {};
} // namespace

TEST_P(VehicleUprightTest, IsSetUprightOnTheGroundAfterLyingStillForTheDelay) {
    const Lying& c = GetParam();
    ASSERT_TRUE(Load(Ground() + "," + Car("", "[0, 2.5, 0]")));
    carT().SetRotation(QuatFromEuler(c.euler));
    Drive(0, 0, 1.9f);
    EXPECT_LT(Up(), 0.5f) << "still lying there before the delay";
    Drive(0, 0, 0.5f);
    EXPECT_GT(Up(), 0.99f);
    EXPECT_LT(carT().position().y, 0.3f) << "set down on the ground under it, not dropped";
    Drive(0, 0, 1.5f);
    EXPECT_GT(Up(), 0.99f);
    // The bounces of the fall on its side turn it a few degrees before it lies still (about 3 to 4,
    // by how far the contact solver iterates); once still it keeps its heading.
    EXPECT_NEAR(DeltaAngle(carT().eulerAngles().y, c.heading), 0, 5);
    EXPECT_EQ(car()->WheelsOnGround(), 4);
}

INSTANTIATE_TEST_SUITE_P(Lying, VehicleUprightTest,
                         ::testing::Values(Lying{"on its side", {0, 30, 90}, 30}, Lying{"on its roof", {0, -60, 180}, -60}));

TEST_F(VehicleTest, StoodOnItsNoseItIsResetFacingWhereItsRoofPointed) {
    ASSERT_TRUE(Load(Ground() + "," + Car("", "[0, 3, 0]")));
    carT().SetRotation(QuatFromEuler({90, 0, 0})); // nose down: the roof faces +z
    w.Step();
    car()->ResetUpright();
    w.Step();
    EXPECT_GT(Up(), 0.99f);
    EXPECT_NEAR(DeltaAngle(carT().eulerAngles().y, 0), 0, 3);
    EXPECT_LT(carT().position().y, 0.3f);
}

TEST_F(VehicleTest, WheelsStandOnSolidsOfTheGroundMaskNotOnTriggers) {
    const std::string pad =
        R"({"name": "Coin", "position": [0, 0.4, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 0.8, 5]}]})";
    ASSERT_TRUE(Load(Ground() + "," + pad + "," + Car()));
    Drive(0, 0, 2);
    EXPECT_NEAR(carT().position().y, 0, 0.12f);
    EXPECT_EQ(car()->WheelsOnGround(), 4);
}

TEST_F(VehicleTest, WheelsPassThroughWhatTheGroundMaskLeavesOut) {
    // A thin slab on layer 5 under the wheels, outside the mask: the tyres find the ground below.
    const std::string slab =
        R"({"name": "Slab", "layer": 5, "position": [0, 0.1, 0], "components": [{"type": "BoxCollider", "size": [6, 0.2, 8]}]})";
    ASSERT_TRUE(Load(Ground() + "," + slab + "," + Car(R"(, "groundMask": [0])", "[0, 0.6, 0]")));
    Drive(0, 0, 2);
    EXPECT_EQ(car()->WheelsOnGround(), 4);
    EXPECT_LT(carT().position().y, 0) << "on its springs over the ground, the slab between its wheels";
}

TEST_F(VehicleTest, WheelsStandOnWhatTheGroundMaskHolds) {
    const std::string slab =
        R"({"name": "Slab", "layer": 5, "position": [0, 0.1, 0], "components": [{"type": "BoxCollider", "size": [6, 0.2, 8]}]})";
    ASSERT_TRUE(Load(Ground() + "," + slab + "," + Car("", "[0, 0.6, 0]")));
    Drive(0, 0, 2);
    EXPECT_EQ(car()->WheelsOnGround(), 4);
    EXPECT_NEAR(carT().position().y, 0.2f, 0.12f) << "on the slab";
}

TEST_F(VehicleTest, AScriptedDriveOverARampAndAKerbEndsWhereBulletsWheelRaysTookIt) {
    // A turn, a tilted ramp, a kerb, a ball on another layer: the end of the drive as it was when
    // the wheel rays went through Bullet's ray test. That test placed the 400 m ground up to 3 cm
    // off (6 mm high on average; the layer's slab test is exact), which moves the end of this
    // 60 m drive by about a quarter of a metre; a wheel ray that went wrong would end it metres
    // away or on its roof.
    const std::string course = R"({"name": "Ramp", "position": [3, 0, 14], "rotation": [-8, 20, 0], "components": [{"type": "BoxCollider", "size": [6, 0.6, 8]}]},
        {"name": "Kerb", "position": [8, 0.06, 24], "rotation": [0, 35, 0], "components": [{"type": "BoxCollider", "size": [20, 0.12, 0.5]}]},
        {"name": "Wall", "layer": 3, "position": [0, 1, 60], "components": [{"type": "SphereCollider", "radius": 1}]})";
    ASSERT_TRUE(Load(Ground() + "," + course + "," + Car()));
    Drive(0, 0, 1);
    Drive(1, 0, 1.5f);
    Drive(1, 0.4f, 1);
    Drive(0.8f, -0.2f, 2);
    Drive(-1, 0, 1);
    const Vec3 end = carT().position();
    EXPECT_NEAR(end.x, 24.013f, 0.3f);
    EXPECT_NEAR(end.y, -0.075f, 0.03f);
    EXPECT_NEAR(end.z, 56.236f, 0.3f);
    EXPECT_EQ(car()->WheelsOnGround(), 4);
}

TEST_F(VehicleTest, WheelMeshesRollWithTheCarAndTheFrontOnesSteer) {
    ASSERT_TRUE(Load(Ground() + "," + Car()));
    Drive(0, 0, 1);
    const Quat rest = Obj("Car/RL")->transform().localRotation();
    Drive(1, 0, 0.5f);
    EXPECT_LT(std::abs(glm::dot(Obj("Car/RL")->transform().localRotation(), rest)), 0.999f) << "rolling";
    Drive(0.3f, 1, 0.5f);
    // The front wheel's axle (the cylinder's axis, local y turned onto x) turns with the lock.
    const Vec3 axleFront = glm::inverse(carT().rotation()) * (Obj("Car/FL")->transform().rotation() * kUp);
    const Vec3 axleRear = glm::inverse(carT().rotation()) * (Obj("Car/RL")->transform().rotation() * kUp);
    const float frontYaw = glm::degrees(std::atan2(-axleFront.z, std::abs(axleFront.x)));
    EXPECT_NEAR(std::abs(frontYaw), car()->SteerAngle(), 2.0f);
    EXPECT_NEAR(axleRear.z, 0, 0.02f);
}

TEST_F(VehicleTest, BrokenInputReadsAsNone) {
    ASSERT_TRUE(Load(Ground() + "," + Car()));
    Drive(0, 0, 1);
    Drive(NAN, NAN, 1);
    EXPECT_FLOAT_EQ(car()->ThrottleInput(), 0);
    EXPECT_FLOAT_EQ(car()->SteerAngle(), 0);
    EXPECT_LT(car()->Speed(), 0.05f);
}

TEST_F(VehicleTest, WithoutABodyItSaysSoAndStops) {
    ASSERT_TRUE(Load(R"({"name": "Car", "components": [{"type": "VehicleController"}]})"));
    w.Step(2);
    EXPECT_TRUE(w.log.Contains(LogLevel::Error, "VehicleController needs a Rigidbody"));
    EXPECT_FALSE(car()->enabled());
}

// The chase camera ---------------------------------------------------------------------------

namespace {

class VehicleCameraTest : public VehicleTest {
protected:
    bool LoadWithCamera(const std::string& more = "") {
        return Load(Ground() + "," + Car() + more +
                    R"(, {"name": "Rig", "components": [{"type": "VehicleCamera", "target": "@Car"}],
                         "children": [{"name": "Cam", "components": [{"type": "Camera"}]}]})");
    }
    VehicleCamera* cam() { return Get<VehicleCamera>("Rig"); }
    Vec3 camPos() { return Obj("Rig")->transform().position(); }
    float Behind() { return glm::dot(carT().position() - camPos(), carT().forward()); }
};

} // namespace

TEST_F(VehicleCameraTest, SitsBehindAndAboveAndPullsBackWiderWithSpeed) {
    ASSERT_TRUE(LoadWithCamera());
    Drive(0, 0, 1);
    const float restBehind = Behind();
    EXPECT_NEAR(restBehind, cam()->distance, 0.3f);
    EXPECT_GT(camPos().y, carT().position().y + 1.5f);
    EXPECT_NEAR(Get<Camera>("Rig/Cam")->fieldOfView, cam()->fieldOfView, 0.2f);

    Drive(1, 0, 4);
    EXPECT_GT(Behind(), restBehind + 1.5f);
    EXPECT_GT(Get<Camera>("Rig/Cam")->fieldOfView, cam()->fieldOfView + 8);
    // It looks at the car.
    const Vec3 look = Obj("Rig")->transform().forward();
    const Vec3 toCar = glm::normalize(carT().position() + kUp * cam()->lookHeight - camPos());
    EXPECT_GT(glm::dot(look, toCar), 0.999f);
}

TEST_F(VehicleCameraTest, AWallBehindPullsItInShortOfTheWall) {
    // A wall 3 m behind the car's tail.
    ASSERT_TRUE(LoadWithCamera(
        R"(, {"name": "Wall", "position": [0, 0, -5], "components": [{"type": "BoxCollider", "size": [20, 8, 0.5], "center": [0, 4, 0]}]})"));
    Drive(0, 0, 1);
    EXPECT_GT(camPos().z, -5 + 0.25f + 0.2f) << "in front of the wall's face";
    EXPECT_LT(Behind(), cam()->distance - 1);
}

TEST_F(VehicleCameraTest, FollowSwitchesCarsAndSnapsBehindTheNewOne) {
    ASSERT_TRUE(LoadWithCamera(R"(, {"name": "Other", "position": [30, 0, 30], "rotation": [0, 90, 0]})"));
    Drive(0, 0, 0.5f);
    cam()->Follow(Ref<SceneObject>(Obj("Other")));
    const Transform& other = Obj("Other")->transform();
    EXPECT_NEAR(glm::dot(other.position() - camPos(), other.forward()), cam()->distance, 0.3f);
}

// Car sound ------------------------------------------------------------------------------------

namespace {

class VehicleAudioTest : public VehicleTest {
protected:
    bool LoadWithSound(const std::string& more = "") {
        const std::string car = Car(R"(}, {"type": "VehicleAudio", "engineSources": ["@Car/Low", "@Car/Mid", "@Car/High"],
            "skidSource": "@Car/Skid", "impactSource": "@Car/Impact")");
        // The car's children: its wheels, then its sound sources.
        std::string withSound = car.substr(0, car.rfind("]}")) +
            R"(, {"name": "Low", "components": [{"type": "AudioSource", "clip": "gen:engine", "loop": true}]},
                 {"name": "Mid", "components": [{"type": "AudioSource", "clip": "gen:engine_mid", "loop": true}]},
                 {"name": "High", "components": [{"type": "AudioSource", "clip": "gen:engine_high", "loop": true}]},
                 {"name": "Skid", "components": [{"type": "AudioSource", "clip": "gen:skid", "loop": true}]},
                 {"name": "Impact", "components": [{"type": "AudioSource"}]}]})";
        return Load(Ground() + "," + withSound + more);
    }
    AudioSource* Src(const char* name) { return Get<AudioSource>(std::string("Car/") + name); }
};

} // namespace

TEST_F(VehicleAudioTest, EngineNotesFollowSpeedTheTyresSquealInASlideAndAHitCrunchesOnce) {
    ASSERT_TRUE(LoadWithSound(
        R"(, {"name": "Wall", "position": [0, 0, 60], "components": [{"type": "BoxCollider", "size": [30, 4, 1], "center": [0, 2, 0]}]})"));
    Drive(0, 0, 1);
    for (const char* n : {"Low", "Mid", "High"}) EXPECT_TRUE(Src(n)->isPlaying()) << n;
    EXPECT_GT(Src("Low")->volume, 0.3f);
    EXPECT_FLOAT_EQ(Src("High")->volume, 0);
    EXPECT_FALSE(Src("Skid")->isPlaying());

    Drive(1, 0, 3.5f);
    EXPECT_GT(Src("High")->volume + Src("Mid")->volume, Src("Low")->volume) << "at speed the higher notes take over";
    EXPECT_EQ(Src("Impact")->playCount(), 0);

    Drive(0, 0.8f, 0.4f, true); // handbrake turn
    EXPECT_TRUE(Src("Skid")->isPlaying());
    EXPECT_GT(Src("Skid")->volume, 0);
    Drive(0, 0, 3); // straightened out and slowed: quiet tyres
    EXPECT_FALSE(Src("Skid")->isPlaying());

    // Into the wall at speed: one crunch for the hit, not one per contact.
    carT().SetPositionAndRotation({0, 0.1f, 40}, QuatFromEuler({0, 0, 0}));
    Drive(1, 0, 3);
    EXPECT_EQ(Src("Impact")->playCount(), 1);
}

// Engine mix -----------------------------------------------------------------------------------

TEST(VehicleAudioMix, CrossfadesTheNotesBySpeedAndRisesWithThrottle) {
    struct Case { float speed, throttle; std::vector<float> want; };
    const Case cases[] = {
        {0, 0, {0.55f, 0, 0}},       // idle: the low note alone, quieter
        {0, 1, {1, 0, 0}},           // full throttle standing: the low note full
        {0.25f, 1, {0.5f, 0.5f, 0}}, // halfway between low and mid
        {0.5f, 1, {0, 1, 0}},
        {1, 1, {0, 0, 1}},
        {2, 1, {0, 0, 1}},           // past top speed: still the top note
        {NAN, 1, {1, 0, 0}},
    };
    std::vector<float> one(1);
    VehicleAudio::EngineMix(0.7f, 0, 1, one);
    EXPECT_NEAR(one[0], 0.55f, 1e-4f) << "a single note plays at every speed";
    for (const Case& c : cases) {
        std::vector<float> out(3);
        VehicleAudio::EngineMix(c.speed, c.throttle, 1, out);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.want[i], 1e-4f) << "speed " << c.speed << " note " << i;
    }
}
