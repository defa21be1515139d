// The display and accessibility options change the level at once: the target colours, the
// instruction line's time on screen, the on-screen controls' size and opacity.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "app/OptionsApplier.h"
#include "app/ScenarioRunner.h"
#include "combat/PlayerController.h"
#include "combat/TargetPalette.h"
#include "core/GameManager.h"
#include "level/EnemyHealthManager.h"
#include "level/InstructionLine.h"
#include "platform/addons/MinimapMarker.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/services/Options.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/OnScreenControls.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/VirtualJoystick.h"

using namespace engine;

namespace {

// Each channel may differ by less than 1e-4, which lets through the rounding of a colour that was
// computed or converted on its way.
bool SameColour(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

// Channels as red, green, blue, alpha, so a failed comparison prints the colour it found.
std::string Show(const Color& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

// Each test runs in a started level 1 with an applier already in place, edits the options through
// Change and looks at the scene's own objects. The applier is declared after the game fixture and
// reset in TearDown, so it ends before the world it refers to.
class PlayerOptionsInGame : public testing::Test {
protected:
    void SetUp() override {
        Options::Reload(); // the fixture's fresh data dir: the defaults
        // Made before the level starts, so the options are in force while the scene loads.
        applier_ = std::make_unique<app::OptionsApplier>(f.w.world);
        GameManager::Instance().CurrentLevel = 1;
        ASSERT_TRUE(f.StartAt("GamePlay"));
        f.w.Step();
    }
    void TearDown() override { applier_.reset(); } // the process-wide state back to the game's own
    // The assertion also checks that the options were accepted. Inside a helper it leaves only the
    // helper: the test itself goes on after such a failure.
    void Change(void (*edit)(PlayerOptions&)) {
        PlayerOptions o = Options::Get();
        edit(o);
        ASSERT_TRUE(Options::Set(o));
    }
    // Something missing is recorded as a failure that names the path and comes back as null. The
    // failure does not stop the test, so the message is out before a caller uses the pointer.
    template <class T> T* Get(const char* path) {
        SceneObject* o = app::FindObjectByPath(f.w.world, path); // inactive ones too
        T* c = o ? o->GetComponent<T>() : nullptr;
        if (!c) ADD_FAILURE() << "no " << path;
        return c;
    }

    GameFixture f;
    std::unique_ptr<app::OptionsApplier> applier_;
};

} // namespace

TEST_F(PlayerOptionsInGame, ThePaletteRepaintsTheCrosshairTheLockOnAndTheEnemiesAtOnce) {
    auto* pc = Get<PlayerController>("Player");
    ASSERT_NE(pc, nullptr);
    auto* crosshair = Get<Image>("Canvas/HUD/RobotControls/Crosshair");
    auto* frame = Get<Image>("Canvas/HUD/LockOn/Frame");
    std::vector<EnemyHealthManager*> enemies;
    // Inactive enemies are left out, as the checks below expect each one in the list to have a bar
    // and a marker in the current colours.
    for (EnemyHealthManager* e : f.w.world.FindObjectsOfType<EnemyHealthManager>())
        if (e->gameObject().activeInHierarchy()) enemies.push_back(e);
    ASSERT_FALSE(enemies.empty());
    EnemyHealthManager& enemy = *enemies.front();
    auto* mark = enemy.gameObject().GetComponent<MinimapMarker>();
    ASSERT_TRUE(mark && enemy.HB);
    // Copies, taken while the palette is off: they are what the colours must return to at the end,
    // and they supply the alpha that the palette leaves alone.
    const Color bar = enemy.HB->color, marked = mark->color, lockFrame = frame->color;

    // Aim, with an enemy straight ahead of the camera.
    pc->GroundShootingMode();
    f.w.Step(3);
    ASSERT_TRUE(pc->shootingMode);
    const Transform& cam = pc->mainCam->transform();
    // The place is worked out anew before each of the three steps, because both the camera and the
    // enemy can move during a step. Eight units along the view, then dropped to height 0.
    auto aimAtEnemy = [&] { // it walks up to the robot: held in the line of fire
        for (int i = 0; i < 3; ++i) {
            Vec3 at = cam.position() + cam.forward() * 8.0f;
            at.y = 0; // on the ground, the ray through its chest
            enemy.transform().SetPosition(at);
            f.w.Step();
        }
    };
    aimAtEnemy();
    ASSERT_EQ(pc->Target.Get(), &enemy.gameObject()) << "the aim ray finds the enemy";
    // The starting point without the palette: the crosshair has the controller's own red on a
    // target and the lock-on frame its scene colour. Without this the later checks could pass on
    // colours that had never changed.
    EXPECT_TRUE(SameColour(crosshair->color, pc->Red)) << Show(crosshair->color);
    EXPECT_TRUE(SameColour(frame->color, lockFrame)) << Show(frame->color);

    Change([](PlayerOptions& o) { o.colourBlindPalette = true; });
    aimAtEnemy();
    EXPECT_TRUE(SameColour(crosshair->color, TargetPalette::kHostile)) << Show(crosshair->color);
    // The frame takes red, green and blue from the palette but keeps its own alpha, so a
    // see-through frame stays so. The crosshair above takes the palette colour whole.
    EXPECT_TRUE(SameColour(frame->color, Color{TargetPalette::kHostile.r, TargetPalette::kHostile.g,
                                               TargetPalette::kHostile.b, lockFrame.a}))
        << Show(frame->color);
    // Every active enemy is repainted, not just the one aimed at. The first one's bar alpha serves
    // as the expected value for all of them.
    for (EnemyHealthManager* e : enemies) {
        EXPECT_TRUE(SameColour(e->HB->color, Color{TargetPalette::kHostile.r, TargetPalette::kHostile.g,
                                                   TargetPalette::kHostile.b, bar.a}))
            << e->gameObject().Path() << " " << Show(e->HB->color);
        EXPECT_EQ(e->gameObject().GetComponent<MinimapMarker>()->color.g, TargetPalette::kHostile.g);
    }
    // Off the enemy: the clear state is the palette's blue.
    enemy.transform().SetPosition(cam.position() + cam.forward() * 60.0f + Vec3(0, 40, 0));
    f.w.Step(3);
    EXPECT_TRUE(SameColour(crosshair->color, TargetPalette::kClear)) << Show(crosshair->color);

    // Off again: every colour is the scene's own.
    Change([](PlayerOptions& o) { o.colourBlindPalette = false; });
    f.w.Step(3);
    // The enemy is still out of the line of fire, so the crosshair returns to the clear green and
    // not to red.
    EXPECT_TRUE(SameColour(crosshair->color, pc->Green)) << Show(crosshair->color);
    EXPECT_TRUE(SameColour(enemy.HB->color, bar)) << Show(enemy.HB->color);
    EXPECT_TRUE(SameColour(mark->color, marked)) << Show(mark->color);
}

TEST_F(PlayerOptionsInGame, LongerInstructionsHoldEachLineTwiceItsReadingTimeAndShowTheNewestNext) {
    // A reference to the live component, so each check below reads the text as it is at that
    // moment.
    const Text& line = *Get<Text>("Canvas/HUD/Objective/Text");
    GameManager& gm = GameManager::Instance();
    ASSERT_EQ(line.text, "Defeat enemy 1 of 3");
    Change([](PlayerOptions& o) { o.longerInstructions = true; });
    const double hold = InstructionLine::HoldSeconds("Defeat enemy 1 of 3");
    // The line has 19 characters: one second plus 19 / 15 is about 2.27 s of reading, and the
    // option doubles it to about 4.53 s.
    EXPECT_NEAR(hold, 2 * (1.0 + 19.0 / 15.0), 1e-9);

    // Two quick kills: the first line stays up, then the newest (not the one in between) shows.
    gm.TaskComplete();
    gm.TaskComplete();
    // At 60 frames a second the hold is about 272 frames. The check 3 frames before the end still
    // finds the old line, and 5 steps later, about 2 frames past it, the newest one is up.
    const int frames = static_cast<int>(hold * 60);
    f.w.Step(frames - 3);
    EXPECT_EQ(line.text, "Defeat enemy 1 of 3");
    f.w.Step(5);
    EXPECT_EQ(line.text, "Defeat enemy 3 of 3");

    // The last kill's clear waits its turn too, even once the win has frozen the game.
    gm.TaskComplete();
    // Half a second is far short of the hold, so the clear must still be waiting.
    f.w.Step(30);
    EXPECT_EQ(line.text, "Defeat enemy 3 of 3");
    // This text is as long as the first, so its hold is about 272 frames too. Together with the 30
    // above that is more than the whole time, and the clear must have come through.
    f.w.Step(static_cast<int>(InstructionLine::HoldSeconds("Defeat enemy 3 of 3") * 60));
    EXPECT_EQ(line.text, "");
}

TEST_F(PlayerOptionsInGame, SwitchingLongerInstructionsOffShowsTheWaitingLineAtOnce) {
    const Text& line = *Get<Text>("Canvas/HUD/Objective/Text");
    Change([](PlayerOptions& o) { o.longerInstructions = true; });
    GameManager::Instance().TaskComplete();
    // A frame passes and the second line is still held back, so there is something waiting when
    // the option goes off.
    f.w.Step();
    EXPECT_EQ(line.text, "Defeat enemy 1 of 3");
    Change([](PlayerOptions& o) { o.longerInstructions = false; });
    // The waiting line is let through by the next frame's update, not by the option change itself,
    // hence the step.
    f.w.Step();
    EXPECT_EQ(line.text, "Defeat enemy 2 of 3");
    GameManager::Instance().TaskComplete();
    // No step before this check: without the option the write goes straight to the text.
    EXPECT_EQ(line.text, "Defeat enemy 3 of 3") << "without the option a line changes at once";
}

TEST_F(PlayerOptionsInGame, AnEmptyLineHasNothingToReadSoTheNextOneShowsAtOnce) {
    Change([](PlayerOptions& o) { o.longerInstructions = true; });
    // A bare text outside the HUD, written only by this test, so no objective of the level gets in
    // between.
    SceneObject* o = f.w.world.CreateObject("Subtitle");
    Text& text = *o->AddComponent<Text>();
    InstructionLine::Write(text, "");
    f.w.Step();
    // No step between this write and its check: the empty line had no hold to wait out. The same
    // goes for the next write, which must be held back because "Next" has only just appeared.
    InstructionLine::Write(text, "Next");
    EXPECT_EQ(text.text, "Next");
    InstructionLine::Write(text, "Later");
    EXPECT_EQ(text.text, "Next") << "a line with words waits its reading time";
}

TEST_F(PlayerOptionsInGame, ControlsGrowFromTheirCornerAndFadeWithTheOptions) {
    auto* stick = Get<RectTransform>("Canvas/HUD/Joystick");
    auto* attack = Get<RectTransform>("Canvas/HUD/RobotControls/Attack");
    auto* attackFace = Get<RectTransform>("Canvas/HUD/RobotControls/Attack/Face");
    auto* attackLabel = Get<Text>("Canvas/HUD/RobotControls/Attack/Label");
    auto* brake = Get<RectTransform>("Canvas/HUD/CarControls/Brake"); // hidden now: it follows too
    auto* pause = Get<RectTransform>("Canvas/HUD/Pause");
    auto* pad = Get<VirtualJoystick>("Canvas/HUD/Joystick");
    // Copies of the scene's own layout, taken at the default size. Both the scaled values and the
    // return to the defaults are measured against them.
    const Vec2 stickSize = stick->sizeDelta, stickAt = stick->anchoredPosition, faceSize = attackFace->sizeDelta;
    const Vec2 attackAt = attack->anchoredPosition, brakeSize = brake->sizeDelta, pauseSize = pause->sizeDelta;
    const int font = attackLabel->fontSize;
    const float radius = pad->radius;

    Change([](PlayerOptions& o) {
        o.controlsSize = 115;
        o.controlsOpacity = 40;
    });
    f.w.Step();
    EXPECT_EQ(stick->sizeDelta, stickSize * 1.15f);
    // The offset from the anchor is scaled along with the size, which is what keeps a control in
    // its corner: one 100 units away moves to 115 while it grows by the same 15 %.
    EXPECT_EQ(stick->anchoredPosition, stickAt * 1.15f);
    EXPECT_EQ(attack->anchoredPosition, attackAt * 1.15f);
    // The face is a child with a size of its own, so it has to be scaled as well or it would stay
    // small inside a larger button.
    EXPECT_EQ(attackFace->sizeDelta, faceSize * 1.15f);
    // Font sizes are whole numbers, so the scaled one is rounded to the nearest: 24 * 1.15 = 27.6
    // becomes 28.
    EXPECT_EQ(attackLabel->fontSize, static_cast<int>(std::lround(font * 1.15)));
    EXPECT_EQ(brake->sizeDelta, brakeSize * 1.15f);
    EXPECT_FLOAT_EQ(pad->radius, radius * 1.15f);
    EXPECT_EQ(pause->sizeDelta, pauseSize) << "the pause button is not a thumb control";
    // Controls of several forms, hidden ones among them, so the look is already right when the
    // player changes form. The alpha is the product down the hierarchy, here 40 / 100.
    for (const char* path : {"Canvas/HUD/Joystick", "Canvas/HUD/RobotControls/Attack", "Canvas/HUD/TransformOne",
                             "Canvas/HUD/ZebraControls/Run"})
        EXPECT_FLOAT_EQ(CanvasGroup::AlphaInHierarchy(*app::FindObjectByPath(f.w.world, path)), 0.4f) << path;
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaInHierarchy(*f.w.world.Find("Canvas/HUD/Pause")), 1.0f);

    // Every control still on the screen, at the largest and the smallest size.
    const Canvas* canvas = Get<Canvas>("Canvas");
    // Only the size changes in this copy; the opacity stays at the 40 set above.
    for (int size : {115, 50}) {
        PlayerOptions o = Options::Get();
        o.controlsSize = size;
        ASSERT_TRUE(Options::Set(o));
        f.w.Step();
        for (const char* path : {"Canvas/HUD/Joystick", "Canvas/HUD/RobotControls/Attack", "Canvas/HUD/RobotControls/Jump",
                                 "Canvas/HUD/RobotControls/Aim", "Canvas/HUD/TransformOne", "Canvas/HUD/CarControls/Fire"}) {
            // Read after the step, so the layout has taken the new size. A control that just
            // touches the edge of the screen still counts as on it.
            const Rect r = Get<RectTransform>(path)->WorldRect(), screen = canvas->rect();
            EXPECT_TRUE(r.x >= screen.x && r.y >= screen.y && r.xMax() <= screen.xMax() && r.yMax() <= screen.yMax())
                << path << " at " << size << " %";
        }
    }

    // Out of range (a caller past the store's own checks): held to the limits.
    OnScreenControls::SetPlayerLook(9, 0);
    // 9 is held to the largest size, 1.15, and an opacity of 0 to 0.2, so the controls can never
    // fade away entirely.
    EXPECT_EQ(OnScreenControls::PlayerSize(), 1.15f);
    EXPECT_EQ(OnScreenControls::PlayerOpacity(), 0.2f);
    // Not a number compares false with both limits, so a plain clamp would let it through into the
    // layout. It has to end as the neutral size of 1.
    OnScreenControls::SetPlayerLook(std::nanf(""), 0.5f);
    EXPECT_EQ(OnScreenControls::PlayerSize(), 1.0f);

    // DEFAULTS: the scene's own layout and look again.
    ASSERT_TRUE(Options::ResetToDefaults());
    f.w.Step();
    EXPECT_EQ(stick->sizeDelta, stickSize);
    EXPECT_EQ(attackFace->sizeDelta, faceSize);
    EXPECT_EQ(attackLabel->fontSize, font);
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaInHierarchy(*f.w.world.Find("Canvas/HUD/Joystick")), 1.0f);
}

TEST_F(PlayerOptionsInGame, TheSettingsScreenHasARowForEachAndItsChangesApplyAtOnce) {
    struct Row {
        const char* path;
        bool slider;
    };
    // Each row is looked up by its page and option name, and its last part depends on the kind of
    // control. The panel is still hidden here, which the lookup allows.
    for (const Row& r : {Row{"Controls/size", true}, Row{"Controls/opacity", true}, Row{"Display/renderScale", true},
                         Row{"Display/shadows", false}, Row{"Accessibility/longerInstructions", false},
                         Row{"Accessibility/colourBlindPalette", false}}) {
        const std::string row = std::string("Canvas/SettingsPanel/Pages/") + r.path;
        EXPECT_NE(app::FindObjectByPath(f.w.world, row + (r.slider ? "/Slider" : "/Toggle")), nullptr) << row;
    }
    app::FindObjectByPath(f.w.world, "Canvas/SettingsPanel")->SetActive(true);
    f.w.Step();
    // Opens the page whose rows are used next, and gives it a frame to show. The assertion leaves
    // only the lambda.
    auto tab = [&](const char* name) {
        ASSERT_TRUE(Get<Button>((std::string("Canvas/SettingsPanel/Tabs/") + name).c_str())->Click());
        f.w.Step();
    };
    tab("Display");
    // A value below the slider's range is held to its lower end: 10 becomes 50, and the renderer
    // gets 50 / 100 = 0.5.
    Get<Slider>("Canvas/SettingsPanel/Pages/Display/renderScale/Slider")->SetValue(10); // below its 50
    EXPECT_EQ(Options::Get().renderScale, 50);
    EXPECT_FLOAT_EQ(Renderer::PlayerRenderScale(), 0.5f);
    // Shadows start switched on, so a single click turns them off. The two accessibility toggles
    // below start off and go on.
    ASSERT_TRUE(Get<Button>("Canvas/SettingsPanel/Pages/Display/shadows/Toggle")->Click());
    EXPECT_FALSE(Renderer::PlayerShadows());
    tab("Accessibility");
    ASSERT_TRUE(Get<Button>("Canvas/SettingsPanel/Pages/Accessibility/colourBlindPalette/Toggle")->Click());
    EXPECT_TRUE(TargetPalette::ColourBlind());
    ASSERT_TRUE(Get<Button>("Canvas/SettingsPanel/Pages/Accessibility/longerInstructions/Toggle")->Click());
    EXPECT_TRUE(InstructionLine::Longer());
    tab("Controls");
    Get<Slider>("Canvas/SettingsPanel/Pages/Controls/opacity/Slider")->SetValue(60);
    EXPECT_FLOAT_EQ(OnScreenControls::PlayerOpacity(), 0.6f);
    // The stored opacity is right at once, but the controls' groups take it over in the next
    // frame.
    f.w.Step();
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaInHierarchy(*app::FindObjectByPath(f.w.world, "Canvas/HUD/Joystick")), 0.6f);
}

TEST_F(PlayerOptionsInGame, EnemiesOfALevelLoadedWithThePaletteOnStartInIt) {
    // Set before the load, so these enemies never see the option change: they have to pick the
    // palette up as they start.
    Change([](PlayerOptions& o) { o.colourBlindPalette = true; });
    ASSERT_TRUE(f.w.world.scenes().LoadNow("GamePlay")); // a retry
    f.w.Step(2);
    int enemies = 0;
    for (EnemyHealthManager* e : f.w.world.FindObjectsOfType<EnemyHealthManager>()) {
        ++enemies;
        EXPECT_EQ(e->HB->color.g, TargetPalette::kHostile.g) << e->gameObject().Path();
        EXPECT_EQ(e->gameObject().GetComponent<MinimapMarker>()->color.b, TargetPalette::kHostile.b);
    }
    // Without this the loop above would pass on a level with no enemies at all.
    EXPECT_GT(enemies, 0);
}

// The largest size must still leave every control of a form clear of the others and of the
// HUD's fixed parts, or a thumb meant for one control lands on another.
TEST_F(PlayerOptionsInGame, AtTheLargestSizeNoControlCoversAnotherOrTheHud) {
    // The limits come from the option's own table entry, so a change of its range is tested
    // without touching this test.
    const OptionField* size = FindOptionField("size");
    ASSERT_NE(size, nullptr);
    // The stick is hidden while driving: the car steers with its own buttons.
    const std::vector<const char*> shared = {"Minimap", "Pause", "TransformOne", "TransformTwo",
                                             "Health", "LevelInstruction", "Objective"};
    const std::vector<std::vector<const char*>> forms = {
        {"RobotControls/Attack", "RobotControls/Special", "RobotControls/Jump", "RobotControls/Fists",
         "RobotControls/Sword", "RobotControls/Aim", "RobotControls/AttackType"},
        {"CarControls/SteerLeft", "CarControls/SteerRight", "CarControls/Accelerate", "CarControls/Brake",
         "CarControls/Fire"},
        {"Joystick", "ZebraControls/Run", "ZebraControls/Jump"}};
    // Strict comparisons, so rectangles that only share an edge do not overlap: one that ends at
    // 100 and one that begins at 100 give 100 < 100, which is false.
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
    };
    for (int percent : {size->lo, 100, size->hi}) {
        PlayerOptions o = Options::Get();
        o.controlsSize = percent;
        ASSERT_TRUE(Options::Set(o));
        f.w.Step();
        for (const auto& form : forms) {
            std::vector<std::string> paths(shared.begin(), shared.end());
            paths.insert(paths.end(), form.begin(), form.end());
            // The second index starts after the first, so each pair is tested once and nothing
            // against itself. The robot's 7 controls with the 7 shared parts make 14 paths and 91
            // pairs.
            for (std::size_t i = 0; i < paths.size(); ++i)
                for (std::size_t j = i + 1; j < paths.size(); ++j) {
                    const Rect a = Get<RectTransform>(("Canvas/HUD/" + paths[i]).c_str())->WorldRect();
                    const Rect b = Get<RectTransform>(("Canvas/HUD/" + paths[j]).c_str())->WorldRect();
                    EXPECT_FALSE(overlap(a, b)) << paths[i] << " and " << paths[j] << " at " << percent << " %: " << a.x << "," << a.y << " " << a.width << "x" << a.height
                                                << " / " << b.x << "," << b.y << " " << b.width << "x" << b.height;
                }
        }
    }
}
