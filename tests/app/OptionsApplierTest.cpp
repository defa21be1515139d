// The player's options change the game at once: the mix, the look, the pacing, the focus rules.
#include "app/OptionsApplier.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "combat/HealthManager.h"
#include "platform/addons/AddonFixture.h"
#include "platform/addons/CameraShake.h"
#include "platform/addons/TouchLook.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/SdlInput.h"
#include "platform/render/FramePacing.h"
#include "platform/services/DataDir.h"
#include "platform/time/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/FpsCounter.h"
#include "player/FollowCamera.h"

using namespace engine;

namespace {

// Two root objects: a rig that carries the look, and a canvas whose HUD holds the pause button.
// The HUD is a node of its own between the two, so a test can hide it alone; the button's path,
// Canvas/HUD/Pause, is the one SetUp looks up.
const char* kScene = R"({"name": "Rig", "components": [{"type": "TouchLook"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "HUD", "components": [{"type": "RectTransform"}], "children": [
            {"name": "Pause", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "sizeDelta": [100, 100]}, {"type": "Button"}]}]}]})";

// Tests edit the options through Change, then read the process-wide values the applier has
// written. Members are built in declaration order, before SetUp runs: saved_ must take the old
// data dir while it is still the current one.
class OptionsApplierTest : public addontest::AddonFixture {
protected:
    void SetUp() override {
        AddonFixture::SetUp();
        // The directory is switched before the reload, so the options are read from the empty
        // temporary one and not from whatever the process used before.
        DataDir::Set(dir_.Path());
        Options::Reload();
        FramePacing::Reset();
        Time::SetTimeScale(1);
        ASSERT_TRUE(Load(kScene));
        // Stands in for the level: the count shows how often the button was pressed, and the zero
        // time scale is what makes the next focus loss find the game paused.
        Get<Button>("Canvas/HUD/Pause")->AddListener([this] {
            ++pauses_;
            Time::SetTimeScale(0); // as the level's pause does
        });
        w.Step();
    }
    void TearDown() override {
        // The applier goes first, while the world it was given still exists. The directory is put
        // back before the second reload, so later tests get the options of the old place.
        applier_.reset();
        Time::SetTimeScale(1);
        FramePacing::Reset();
        DataDir::Set(saved_);
        Options::Reload();
        AddonFixture::TearDown();
    }
    // Takes a plain function pointer, so the lambdas given to it cannot capture. A test that needs
    // a local value in its edit writes the copy, edit and set out itself, as the frame cap test
    // does.
    void Change(void (*edit)(PlayerOptions&)) {
        PlayerOptions o = Options::Get();
        edit(o);
        Options::Set(o);
    }

    std::filesystem::path saved_ = DataDir::Get();
    TempDir dir_;
    // Held by pointer so a test can destroy it early and check what its end gives back.
    std::unique_ptr<app::OptionsApplier> applier_ = std::make_unique<app::OptionsApplier>(w.world);
    int pauses_ = 0;
};

} // namespace

TEST_F(OptionsApplierTest, VolumesGoOnTheBusesAtOnceAndFocusLossMutesThem) {
    Change([](PlayerOptions& o) {
        o.musicVolume = 30;
        o.effectsVolume = 70;
    });
    EXPECT_FLOAT_EQ(AudioSystem::BusVolume(AudioBus::Music), 0.3f);
    EXPECT_FLOAT_EQ(AudioSystem::BusVolume(AudioBus::Effects), 0.7f);

    applier_->SetFocused(false);
    EXPECT_EQ(AudioSystem::BusVolume(AudioBus::Music), 0.0f);
    EXPECT_EQ(AudioSystem::BusVolume(AudioBus::Effects), 0.0f);
    applier_->SetFocused(true);
    EXPECT_FLOAT_EQ(AudioSystem::BusVolume(AudioBus::Music), 0.3f);

    // Changed while focused, so the loss that follows starts from the set mix: the effects bus
    // stays at 70 / 100 = 0.7.
    Change([](PlayerOptions& o) { o.muteOnFocusLoss = false; });
    applier_->SetFocused(false);
    EXPECT_FLOAT_EQ(AudioSystem::BusVolume(AudioBus::Effects), 0.7f);

    // Gone with the run: the mix is the game's own again.
    applier_.reset();
    EXPECT_EQ(AudioSystem::BusVolume(AudioBus::Music), 1.0f);
}

TEST_F(OptionsApplierTest, InvertYAndTouchSpeedTurnTheCameraTheOtherWayAndFurther) {
    auto* look = Get<TouchLook>("Rig");
    // Holds the axis at 1 for one step and at 0 for the next, so no push is left over for the
    // following call. The difference is returned because the pitch adds up: -4 first, then back by
    // +4 once inverted.
    auto pitchAfterStickUp = [&] {
        const float before = look->pitch();
        input.SetAxis("Mouse Y", 1);
        w.Step();
        input.SetAxis("Mouse Y", 0);
        w.Step();
        return look->pitch() - before;
    };
    EXPECT_FLOAT_EQ(pitchAfterStickUp(), -4); // up looks up
    Change([](PlayerOptions& o) { o.invertY = true; });
    EXPECT_FLOAT_EQ(pitchAfterStickUp(), 4);

    Change([](PlayerOptions& o) {
        o.touchSensitivity = 200;
        o.mouseSensitivity = 150;
        o.stickSensitivity = 50;
    });
    EXPECT_FLOAT_EQ(SdlInput::MouseLookScale(), 1.5f); // the device layer's, so recordings hold it
    EXPECT_FLOAT_EQ(SdlInput::StickLookScale(), 0.5f);
    // The finger first lands and gets a step of its own, then moves 108 to the right. At 200 %
    // that turns twice the 12 degrees of 100 %, so 24. The yaw can be read as it stands, since the
    // stick pushes above only pitched the camera.
    input.SetTouch(1, {960, 540}, true);
    w.Step();
    input.SetTouch(1, {960 + 108, 540}, true);
    w.Step();
    input.SetTouch(1, {960 + 108, 540}, false);
    w.Step();
    EXPECT_NEAR(look->yaw(), 24, 1e-3f); // 12 degrees at 100 %

    Change([](PlayerOptions& o) {
        o.cameraDistance = CameraDistance::Far;
        o.reducedShake = true;
    });
    EXPECT_FLOAT_EQ(FollowCamera::DistanceScale(), FollowCamera::kFarScale);
    EXPECT_LT(CameraShake::PowerScale(), 1.0f);
    applier_.reset();
    EXPECT_FALSE(TouchLook::PlayerInvertY());
    EXPECT_EQ(FollowCamera::DistanceScale(), 1.0f);
}

TEST_F(OptionsApplierTest, TheFrameCapHoldsTheGamesOwnRateUnderIt) {
    struct Case {
        int gameRate, cap;
        double period;
    };
    // The lower of the two rates wins, and 0 means no limit on either side: 300 under a cap of 120
    // gives 1/120, no game rate under a cap of 60 gives 1/60, and 0 with 0 gives a period of 0.
    const Case cases[] = {
        {60, 30, 1.0 / 30}, {60, 0, 1.0 / 60}, {60, 120, 1.0 / 60}, {300, 120, 1.0 / 120}, {0, 60, 1.0 / 60}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gameRate << " capped at " << c.cap);
        FramePacing::SetTargetFrameRate(c.gameRate);
        PlayerOptions o = Options::Get();
        o.frameRateCap = c.cap;
        Options::Set(o);
        EXPECT_DOUBLE_EQ(FramePacing::FramePeriod(), c.period);
    }
    EXPECT_EQ(FramePacing::VSyncCount(), 0);
    Change([](PlayerOptions& o) { o.vsync = true; });
    EXPECT_EQ(FramePacing::VSyncCount(), 1);
}

TEST_F(OptionsApplierTest, FullscreenFollowsTheOptionOnlyWhenItChangesAndTheHitFlashGoes) {
    std::vector<bool> calls;
    // The new applier is built before the assignment destroys the fixture's one, so both exist for
    // a moment. Only the new one has the callback.
    applier_ = std::make_unique<app::OptionsApplier>(w.world, [&](bool on) { calls.push_back(on); });
    EXPECT_EQ(calls, std::vector<bool>{false}); // the window is set as the option says at once
    Change([](PlayerOptions& o) { o.musicVolume = 10; });
    EXPECT_EQ(calls.size(), 1u); // F11 may have changed the window since: left alone
    Change([](PlayerOptions& o) { o.fullscreen = true; });
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));

    EXPECT_TRUE(HealthManager::HitFlash());
    Change([](PlayerOptions& o) { o.noFlash = true; });
    EXPECT_FALSE(HealthManager::HitFlash());
    Change([](PlayerOptions& o) { o.showFps = true; });
    EXPECT_TRUE(FpsCounter::Shown());
    applier_.reset();
    EXPECT_FALSE(FpsCounter::Shown());
    EXPECT_TRUE(HealthManager::HitFlash());
}

TEST_F(OptionsApplierTest, LosingFocusPausesARunningLevelOnceThroughItsPauseButton) {
    applier_->SetFocused(false);
    EXPECT_EQ(pauses_, 1);
    // Getting the focus back does not start the game again: the time scale is still 0, so the
    // second loss must not press the button.
    applier_->SetFocused(true);
    applier_->SetFocused(false); // paused already
    EXPECT_EQ(pauses_, 1);

    // Running again before the option goes off, so the count can stay at 1 only because of the
    // option and not because the game is still frozen.
    Time::SetTimeScale(1);
    applier_->SetFocused(true);
    Change([](PlayerOptions& o) { o.pauseOnFocusLoss = false; });
    applier_->SetFocused(false);
    EXPECT_EQ(pauses_, 1);

    // No level on screen (a menu): nothing to pause.
    applier_->SetFocused(true);
    Change([](PlayerOptions& o) { o.pauseOnFocusLoss = true; });
    // Time runs and the option is on again, so the hidden button is the one thing left that can
    // hold the pause back.
    Obj("Canvas/HUD")->SetActive(false);
    applier_->SetFocused(false);
    EXPECT_EQ(pauses_, 1);
}
