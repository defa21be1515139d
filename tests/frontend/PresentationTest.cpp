/*
 * Runs front-end components in small inline JSON scenes and reads back what a player would see: a
 * cool-down filling, tutorial messages, music carried across loads, the hidden cursor, canvas
 * resolution and a turning model. Each test, and each row of the table test, builds its own
 * GameFixture, loads a scene, steps frames at 60 to the second and then inspects the components.
 * Cursor and display settings are static rather than part of the world, so the tests that change
 * them put them back at the end.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "GameFixture.h"
#include "core/LevelControllerBase.h"
#include "frontend/CountDown.h"
#include "frontend/GameTutorial.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Cursor.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Display.h"
#include "platform/ui/Image.h"

using namespace engine;

namespace {

// Plays the level controller on the object tagged GameController, so that the tutorial's closing
// report can be counted without a real level. The argument of OnLevelCheck is ignored, and
// OutcomeBegun stays false, so the level never counts as already decided.
class TaskCounter : public LevelControllerBase {
    TRIFORM_COMPONENT(TaskCounter, LevelControllerBase)
public:
    int checks = 0;
    void OnLevelCheck(int) override { ++checks; }
    void GameFail() override {}
    bool OutcomeBegun() const override { return false; }
};

// Registration happens in the constructor of a namespace-scope object, before gtest starts a test,
// because the scene JSON names "TaskCounter" as a type and the loader must already know it.
struct Registered {
    Registered() { TypeRegistry::Register<TaskCounter>(); }
} registered;

} // namespace

TEST(CountDown, FillsInEqualStepsThenFreesTheButton) {
    GameFixture f;
    ASSERT_TRUE(f.w.Load(R"({"scene": "S", "objects": [
        {"name": "Special", "components": [{"type": "Button"}]},
        {"name": "Fill", "components": [{"type": "Image", "fillMethod": "Radial360", "enabled": false}]},
        {"name": "Cool", "components": [{"type": "CountDown", "delay": 0.5, "FillImage": "@Fill", "SpecialButton": "@Special"}]}]})"));
    auto* cd = f.w.world.FindObjectOfType<CountDown>();
    auto* fill = f.w.world.Find("Fill")->GetComponent<Image>();
    auto* button = f.w.world.Find("Special")->GetComponent<Button>();
    f.w.Step();
    cd->StartTimer(2);
    EXPECT_TRUE(fill->enabled());
    EXPECT_FALSE(button->interactable);
    std::vector<float> fills;
    // 150 frames are 2.5 s, more than the 2 s cool-down, so a button that is never freed ends the
    // loop and fails the checks below instead of hanging.
    for (int i = 0; i < 150 && !button->interactable; ++i) {
        const float before = fill->fillAmount();
        f.w.Step();
        // Only changes made while the image is enabled are kept. The final return to 0 comes with
        // the image disabled, so it stays out of the list.
        if (fill->fillAmount() != before && fill->enabled()) fills.push_back(fill->fillAmount());
    }
    // A delay of 0.5 s in a 2 s cool-down adds 0.25 per step; the fourth step completes it and is
    // not recorded. Quarters are exact in binary, so comparing floats with == holds here.
    EXPECT_EQ(fills, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_TRUE(button->interactable);
    EXPECT_FALSE(fill->enabled());
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.0f);
    EXPECT_FLOAT_EQ(cd->CurrentTime, 0.0f);

    cd->StartTimer(0); // nothing to wait for
    EXPECT_TRUE(button->interactable);
    EXPECT_FALSE(fill->enabled());
}

// The scene also leaves FillImage unset, so the cool-down has to run with no image to fill.
TEST(CountDown, AStepOfZeroWarnsAndCoolsDownInOneStep) {
    GameFixture f;
    ASSERT_TRUE(f.w.Load(R"({"scene": "S", "objects": [
        {"name": "Special", "components": [{"type": "Button"}]},
        {"name": "Cool", "components": [{"type": "CountDown", "delay": 0, "SpecialButton": "@Special"}]}]})"));
    f.w.Step();
    auto* button = f.w.world.Find("Special")->GetComponent<Button>();
    f.w.world.FindObjectOfType<CountDown>()->StartTimer(2);
    EXPECT_TRUE(f.w.log.Contains(LogLevel::Warning, "Cool: CountDown.delay must be above 0"));
    // 115 frames are about 1.92 s, just short of the 2 s asked for; the 10 frames after that bring
    // it to about 2.08 s.
    f.w.Step(115);
    EXPECT_FALSE(button->interactable);
    f.w.Step(10);
    EXPECT_TRUE(button->interactable); // not locked for good
}

TEST(GameTutorial, StepsInOrderAndTheLastReportsOnce) {
    GameFixture f;
    ASSERT_TRUE(f.w.Load(R"({"scene": "S", "objects": [
        {"name": "Level", "tag": "GameController", "components": [{"type": "TaskCounter"}]},
        {"name": "Panel", "active": false},
        {"name": "M1", "active": false}, {"name": "M2", "active": false}, {"name": "M3", "active": false},
        {"name": "Tutorial", "components": [{"type": "GameTutorial", "Instruction": ["@M1", "@M2", "@M3"], "MsgPanel": "@Panel"}]}]})"));
    auto* t = f.w.world.FindObjectOfType<GameTutorial>();
    // Find passes over inactive objects, so a null result here means the object is hidden, not
    // that it is absent from the scene.
    auto shown = [&](const char* name) { return f.w.world.Find(name) != nullptr; };
    f.w.Step();
    EXPECT_TRUE(shown("Panel") && shown("M1"));
    EXPECT_EQ(t->x, 1);
    t->ShowInstruction(2); // not the step being taught
    EXPECT_TRUE(shown("M1"));
    Time::SetTimeScale(0); // a scene may hold the game while it teaches
    // Naming the step being taught completes it: the message and panel are hidden, x moves on to 2
    // and the time scale returns to 1.
    t->ShowInstruction(1);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
    // If calls in the gap counted, these two would push x past 2 and the player would never see
    // M2.
    t->ShowInstruction(1); // falls in the gap
    t->ShowInstruction(2); // so does the next step, before its message shows
    EXPECT_FALSE(t->nextMsg);
    EXPECT_EQ(t->x, 2);
    EXPECT_FALSE(shown("M1") || shown("Panel"));
    // 185 frames are a little over 3 s, enough for the gap to end and the next message to show.
    f.w.Step(185);
    EXPECT_TRUE(shown("M2") && shown("Panel"));
    t->ShowInstruction(2);
    f.w.Step(185);
    t->ShowInstruction(3);
    f.w.Step(185);
    auto* counter = f.w.world.FindObjectOfType<TaskCounter>();
    // No message follows the third step, so the tutorial ends in a single OnLevelCheck on the
    // controller.
    EXPECT_EQ(counter->checks, 1);
    EXPECT_FALSE(shown("M3") || shown("Panel"));
}

TEST(Presentation, MusicSurvivesLoadsOnceAndTheCursorHides) {
    GameFixture f;
    const char* scene = R"({"scene": "S", "objects": [
        {"name": "MainMenu-SFX", "components": [{"type": "AudioSource", "clip": "gen:menu_loop", "loop": true},
                                                {"type": "DontDestroyAudio"}]},
        {"name": "Pointer", "components": [{"type": "CursorLockHide"}]}]})";
    ASSERT_TRUE(f.w.Load(scene));
    f.w.Step();
    EXPECT_FALSE(Cursor::visible());
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
    SceneObject* music = f.w.world.Find("MainMenu-SFX");
    ASSERT_NE(music, nullptr);
    // Started by hand once, so that isPlaying at the end shows the loads did not interrupt the
    // sound.
    music->GetComponent<AudioSource>()->Play();
    for (int load = 0; load < 2; ++load) { // the menu entered again: its new copy yields
        ASSERT_TRUE(f.w.Load(scene));
        f.w.Step();
    }
    std::vector<SceneObject*> copies;
    // Objects kept across loads are roots of the persistent scene. A second copy would show up
    // here as a second entry, and the pointer comparison below proves that the first one is the
    // survivor.
    for (SceneObject* root : f.w.world.persistentScene().rootObjects())
        if (root->name() == "MainMenu-SFX") copies.push_back(root);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0], music);
    EXPECT_TRUE(music->GetComponent<AudioSource>()->isPlaying());
    EXPECT_EQ(f.w.world.Find("MainMenu-SFX"), music);
    // The cursor state is static and would otherwise reach the tests that run later.
    Cursor::SetVisible(true);
    Cursor::SetLockState(CursorLockMode::None);
}

TEST(UIAdjuster, TallWindowsLayOutAtTheDisplaysResolution) {
    // The window's height decides; the display's resolution is what the canvases take. Without a
    // reported display (headless) the screen is the window.
    const struct {
        Vec2 window;
        std::optional<Vec2> display;
        // The threshold is a window height of 1080, inclusive: 1918 x 1079 changes nothing, and
        // 1600 x 1079 changes nothing even on a 3840 x 2160 display. A 1920 x 1080 window on a
        // 2560 x 1440 display gives the canvas 2560 x 1440.
        std::optional<Vec2> wanted; // none: left at 1280 x 720
    } table[] = {
        {{1920, 1080}, std::nullopt, Vec2(1920, 1080)},
        {{2400, 1440}, std::nullopt, Vec2(2400, 1440)},
        {{1918, 1079}, std::nullopt, std::nullopt},
        {{1920, 1080}, Vec2(2560, 1440), Vec2(2560, 1440)},
        {{1600, 1079}, Vec2(3840, 2160), std::nullopt},
    };
    for (const auto& row : table) {
        GameFixture f;
        // Window and display are set before the load, so the adjuster finds them in place from its
        // first frame.
        Display::SetWindowSize(row.window.x, row.window.y);
        if (row.display) Display::SetResolution(row.display->x, row.display->y);
        ASSERT_TRUE(f.w.Load(R"({"scene": "S", "objects": [
            {"name": "Hud", "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "referenceResolution": [1280, 720]}]},
            {"name": "Fit", "components": [{"type": "UIAdjuster", "canvases": ["@Hud"]}]}]})"));
        f.w.Step();
        const Vec2 ref = f.w.world.Find("Hud")->GetComponent<CanvasScaler>()->referenceResolution;
        EXPECT_EQ(ref, row.wanted.value_or(Vec2(1280, 720))) << row.window.x << "x" << row.window.y;
        // Without this, one row's window and display would carry over into the next.
        Display::Reset();
    }
    // Nonsense modes are not taken, and a reset forgets the display.
    Display::SetResolution(2560, 1440);
    // A zero side and an infinite one are both refused, so the 2560 x 1440 of the first call still
    // stands.
    Display::SetResolution(0, 1440);
    Display::SetResolution(2560, std::numeric_limits<float>::infinity());
    EXPECT_EQ(Display::Resolution(), Vec2(2560, 1440));
    Display::Reset();
    EXPECT_EQ(Display::Resolution(), Display::kDefaultWindowSize);
}

TEST(Presentation, AShowcaseTurnsAboutItsUpAxisOnly) {
    GameFixture f;
    ASSERT_TRUE(f.w.Load(R"({"scene": "S", "objects": [
        {"name": "Model", "components": [{"type": "ShowcaseSkin", "turnSpeed": 30}]}]})"));
    f.w.Step(60); // one second
    const Vec3 euler = f.w.world.Find("Model")->transform().eulerAngles();
    // 30 degrees a second for 60 frames is 30 degrees. One frame turns 0.5 degrees, so the
    // tolerance of 0.6 allows one frame more or less.
    EXPECT_NEAR(euler.y, 30.0f, 0.6f);
    EXPECT_NEAR(euler.x, 0.0f, 1e-3f);
    EXPECT_NEAR(euler.z, 0.0f, 1e-3f);
}
