// Camera shake: a bounded, fading offset on the rig's camera that comes off exactly.
#include "platform/addons/CameraShake.h"

#include <cmath>
#include <gtest/gtest.h>

#include "AddonFixture.h"

using namespace engine;

namespace {

const char* kRig = R"({"name": "Rig", "components": [{"type": "CameraShake"}], "children": [
    {"name": "Pivot", "children": [{"name": "Camera", "position": [0.5, 1.5, -2], "rotation": [12, 30, 0],
                                    "components": [{"type": "Camera"}]}]}]})";

class CameraShakeTest : public addontest::AddonFixture {
protected:
    void SetUp() override {
        AddonFixture::SetUp();
        ASSERT_TRUE(Load(kRig));
        cam = &Obj("Rig/Pivot/Camera")->transform();
        restPosition = cam->localPosition();
        restRotation = cam->localRotation();
    }
    CameraShake* shake() { return Get<CameraShake>("Rig"); }

    Transform* cam = nullptr;
    Vec3 restPosition;
    Quat restRotation;
};

} // namespace

TEST_F(CameraShakeTest, OffsetsWithinThePowerFadingThenRestoresExactly) {
    shake()->Shake(0.08f, 0.2f);
    float firstOffset = 0;
    bool moved = false;
    for (int frame = 0; frame < 11; ++frame) { // 11 frames: 0.183 s
        w.Step();
        const Vec3 d = cam->localPosition() - restPosition;
        const float bound = 0.08f * (0.2f - (frame + 1) / 60.0f) / 0.2f + 1e-5f;
        ASSERT_LE(std::abs(d.x), bound) << frame;
        ASSERT_LE(std::abs(d.y), bound) << frame;
        ASSERT_LE(std::abs(d.z), bound) << frame;
        if (frame == 0) firstOffset = glm::length(d);
        moved = moved || glm::length(d) > 0;
    }
    EXPECT_TRUE(moved);
    EXPECT_GT(firstOffset, 0);
    EXPECT_TRUE(shake()->shaking());
    EXPECT_NE(cam->localRotation(), restRotation);
    w.Step(2);
    EXPECT_FALSE(shake()->shaking());
    EXPECT_EQ(cam->localPosition(), restPosition); // exactly, not nearly
    EXPECT_EQ(cam->localRotation(), restRotation);
    EXPECT_EQ(Obj("Rig")->transform().localPosition(), Vec3(0)); // the rig itself is left alone
}

TEST_F(CameraShakeTest, RunsOnRealTimeAndRepeatsRunAfterRun) {
    // Frozen game: the shake still ends after its duration.
    w.world.clock().timeScale = 0;
    shake()->Shake(0.5f, 0.1f);
    w.Step();
    const Vec3 first = cam->localPosition();
    w.Step(6);
    EXPECT_FALSE(shake()->shaking());
    EXPECT_EQ(cam->localPosition(), restPosition);

    // Same seed, same offsets.
    TestWorld other;
    ASSERT_TRUE(other.Load(std::string(R"({"scene": "S", "objects": [)") + kRig + "]}"));
    other.world.Find("Rig")->GetComponent<CameraShake>()->Shake(0.5f, 0.1f);
    other.Step();
    EXPECT_EQ(other.world.Find("Rig/Pivot/Camera")->transform().localPosition(), first);
}

TEST_F(CameraShakeTest, KeepsWhatOtherCodeDidAndStopsCleanlyWhenSwitchedOff) {
    shake()->Shake(0.2f, 0.5f);
    w.Step(3);
    // A mount change during the shake: that pose is the new rest, the shake rides on it.
    cam->SetLocalPosition({0, 3, 0});
    w.Step();
    EXPECT_LE(glm::length(cam->localPosition() - Vec3(0, 3, 0)), 0.2f * 1.8f);
    w.Step(40);
    EXPECT_EQ(cam->localPosition(), Vec3(0, 3, 0));

    // Switched off mid-shake: the offset comes off at once.
    shake()->Shake(0.2f, 0.5f);
    w.Step(2);
    shake()->SetEnabled(false);
    EXPECT_EQ(cam->localPosition(), Vec3(0, 3, 0));
    EXPECT_EQ(cam->localRotation(), restRotation);
    EXPECT_FALSE(shake()->shaking());
}

TEST_F(CameraShakeTest, NonsenseIsRefusedAndAWeakerShakeDoesNotDampAStrongOne) {
    shake()->Shake(NAN, 1);
    shake()->Shake(0.1f, INFINITY);
    EXPECT_EQ(w.log.Count(LogLevel::Warning, "CameraShake.Shake"), 2);
    shake()->Shake(-1, 1);
    shake()->Shake(1, 0);
    EXPECT_FALSE(shake()->shaking());

    // A rotation factor that is no number shakes the position only, never poisons the rotation.
    shake()->rotationDegreesPerPower = NAN;
    shake()->Shake(0.1f, 0.1f);
    w.Step();
    EXPECT_EQ(cam->localRotation(), restRotation);
    EXPECT_NE(cam->localPosition(), restPosition);
    w.Step(6);
    shake()->rotationDegreesPerPower = 10;

    shake()->Shake(1.0f, 0.5f);
    shake()->Shake(0.1f, 0.2f);
    EXPECT_FLOAT_EQ(shake()->amplitude(), 1.0f);
    w.Step(15); // 0.25 s of 0.5
    EXPECT_NEAR(shake()->amplitude(), 0.5f, 1e-3f);
}
