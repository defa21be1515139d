// The settings screen's key list: a cell waits for the next key on the devices, a key another
// action had is swapped, Escape cancels without closing anything, and the choice is in force at
// once (SdlInput fed with SDL's own events) and after a reload.
#include "frontend/BindingsPage.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "GameFixture.h"
#include "app/OptionsApplier.h"
#include "app/ScenarioRunner.h"
#include "platform/input/SdlInput.h"
#include "platform/services/Options.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// Fixture for the key list, run inside a whole game world. Each test pushes SDL key events or
// clicks buttons by path, steps the world so that they take effect, then compares three views of a
// binding: the stored options, the label in the cell and what the game's input reads.
class BindingsPageTest : public testing::Test {
protected:
    // Runs after the members below are built, so the reload finds the fixture's dir in place. A
    // fatal failure here keeps the test body from running.
    void SetUp() override {
        Options::Reload(); // the fixture's fresh data dir
        ASSERT_TRUE(sdl.Available());
    }
    // Options are static and outlive the fixture; without the reset, the next test in this process
    // would start with these bindings.
    void TearDown() override { Options::ResetToDefaults(); }

    // Only queues the event: nothing reads it until the next Step. Just the scancode is filled in,
    // so the keysym's own code stays 0. SDL_PushEvent gives 1 when the event is queued, 0 when a
    // filter drops it and a negative number on error.
    static void Key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // Press and release get a frame each, because the capture takes the key on the press but stays
    // up until the release.
    void Tap(SDL_Scancode code) {
        Key(code, true);
        f.w.Step();
        Key(code, false);
        f.w.Step();
    }
    // Presses the button through its component, not through pointer events. A failed ASSERT leaves
    // only this helper, and the test goes on.
    void Click(std::string_view path) {
        SceneObject* o = app::FindObjectByPath(f.w.world, path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->GetComponent<Button>()->Click()) << path;
        f.w.Step();
    }
    SceneObject* At(std::string_view path) { return app::FindObjectByPath(f.w.world, path); }
    // "Attack" and "Key" give the path ".../Rows/Attack/Key/Label". A missing cell yields
    // "(none)", so the comparison fails with a readable value instead of a null dereference.
    std::string CellText(std::string_view action, std::string_view cell) {
        SceneObject* o = At(std::string(kRows) + std::string(action) + "/" + std::string(cell) + "/Label");
        return o ? o->GetComponent<Text>()->text : "(none)";
    }
    // Reads the stored binding rather than the label. The index is cast unchecked, so the action
    // must be one that FindRebindableAction knows.
    std::string KeyOf(std::string_view action) {
        return Options::Get().bindings.KeyOf(static_cast<std::size_t>(FindRebindableAction(action)));
    }
    // Any scene but MainMenu takes the pause route, so it needs the HUD's pause button. Both
    // routes end on the same panel paths.
    void Open(std::string_view scene) {
        ASSERT_TRUE(f.StartAt(scene));
        f.w.Step();
        if (std::string_view(scene) == "MainMenu") {
            Click("Canvas/Settings");
        } else {
            Click("Canvas/HUD/Pause");
            Click("Canvas/PauseMenu/Card/Settings");
        }
        Click("Canvas/SettingsPanel/Tabs/Bindings");
        ASSERT_TRUE(At("Canvas/SettingsPanel/Pages/Bindings")->activeInHierarchy());
    }

    // Ends in a slash so that an action's name can follow directly; kCapture has none, so its
    // children are added with a leading "/".
    static constexpr const char* kRows = "Canvas/SettingsPanel/Pages/Bindings/Rows/";
    static constexpr const char* kCapture = "Canvas/SettingsPanel/Pages/Bindings/Capture";
    GameFixture f;
    // Members are built in the order declared and destroyed in reverse: this reference and the
    // applier both take f's world, so f has to stay above them.
    SdlInput& sdl = f.w.world.System<SdlInput>();
    app::OptionsApplier applier{f.w.world};
};

} // namespace

TEST_F(BindingsPageTest, ARebindFromTheMenuFiresAtOnceSwapsOnConflictAndSurvivesAReload) {
    Open("MainMenu");
    EXPECT_EQ(CellText("Attack", "Key"), "J");
    EXPECT_EQ(CellText("Attack", "Pad"), "X");
    EXPECT_EQ(CellText("Fire", "Key"), "Mouse left");
    EXPECT_FALSE(At(std::string(kRows) + "Fire/Key")->GetComponent<Button>()->interactable) << "a fixed cell";

    Click(std::string(kRows) + "Attack/Key");
    ASSERT_TRUE(At(kCapture)->activeSelf());
    EXPECT_NE(At(std::string(kCapture) + "/Box/Text")->GetComponent<Text>()->text.find("PRESS A KEY"), std::string::npos);
    // Pressed without a release, to look at the frame in which the binding is already stored but
    // the capture still shows.
    Key(SDL_SCANCODE_L, true);
    f.w.Step();
    EXPECT_EQ(KeyOf("Attack"), "L");
    EXPECT_TRUE(At(kCapture)->activeSelf()) << "up until the key chosen is let go";
    EXPECT_TRUE(At("Canvas/SettingsPanel")->activeSelf());
    Key(SDL_SCANCODE_L, false);
    f.w.Step();
    EXPECT_FALSE(At(kCapture)->activeSelf());
    EXPECT_EQ(CellText("Attack", "Key"), "L");
    // At once: L reads as the game's attack key J, and J is nothing now.
    Key(SDL_SCANCODE_L, true);
    f.w.Step();
    EXPECT_TRUE(f.input.GetKey("J"));
    Key(SDL_SCANCODE_L, false);
    // L's release and J's press land in the same frame, so at the check the physical J is the only
    // one of the two held down.
    Key(SDL_SCANCODE_J, true);
    f.w.Step();
    EXPECT_FALSE(f.input.GetKey("J"));
    Key(SDL_SCANCODE_J, false);
    f.w.Step();

    // Jump's Space onto special: jump gets K, and its row (the first) says so.
    Click(std::string(kRows) + "Special/Key");
    Tap(SDL_SCANCODE_SPACE);
    EXPECT_EQ(KeyOf("Jump"), "K");
    EXPECT_EQ(KeyOf("Special"), "Space");
    EXPECT_EQ(CellText("Jump", "Key"), "K");
    // Copied before the flash fades. Attack's key cell serves as the reference, since this swap is
    // between Jump and Special only.
    const Color flash = At(std::string(kRows) + "Jump/Key")->GetComponent<Image>()->color;
    const Color calm = At(std::string(kRows) + "Attack/Key")->GetComponent<Image>()->color;
    EXPECT_GT(flash.r, calm.r + 0.4f) << "the row that lost the key flashes";
    const std::string note = At("Canvas/SettingsPanel/Pages/Bindings/Note")->GetComponent<Text>()->text;
    EXPECT_NE(note.find("Swapped: Jump now K"), std::string::npos) << note;
    // The flash's length in frames at 60 a second, plus 5 to be past its end.
    f.w.Step(static_cast<int>(BindingsPage::kFlashSeconds * 60) + 5);
    EXPECT_LT(At(std::string(kRows) + "Jump/Key")->GetComponent<Image>()->color.r, flash.r - 0.4f) << "then calms";

    // Nothing in the test saves the options, so these keys come back only if the rebinds
    // themselves wrote them to the data dir.
    Options::Reload();
    EXPECT_EQ(KeyOf("Attack"), "L");
    EXPECT_EQ(KeyOf("Special"), "Space");
    EXPECT_TRUE(f.w.log.Lines().empty() || !f.w.log.Contains(LogLevel::Warning, "bindings"));

    // The page's own DEFAULT KEYS, then the panel's DEFAULTS, both put the keys back.
    Click("Canvas/SettingsPanel/Pages/Bindings/DefaultKeys");
    // Default keys are the absence of stored choices: the bindings are empty, yet the cell below
    // still reads J.
    EXPECT_TRUE(Options::Get().bindings.Empty());
    EXPECT_NE(At("Canvas/SettingsPanel/Pages/Bindings/Note")->GetComponent<Text>()->text.find("default"), std::string::npos);
    EXPECT_EQ(CellText("Attack", "Key"), "J");
    Click(std::string(kRows) + "Attack/Key");
    Tap(SDL_SCANCODE_M);
    // Fatal, because the panel's DEFAULTS would prove nothing with no choice left to undo.
    ASSERT_EQ(KeyOf("Attack"), "M");
    Click("Canvas/SettingsPanel/Defaults");
    EXPECT_TRUE(Options::Get().bindings.Empty());
    EXPECT_EQ(CellText("Attack", "Key"), "J");
}

// Starts in the level because three layers lie on top of each other there: the capture, the
// settings panel and the pause menu. One Escape must reach the topmost alone.
TEST_F(BindingsPageTest, EscapeCancelsOverThePausePanelAndClosesNothing) {
    Open("GamePlay");
    Click(std::string(kRows) + "Attack/Key");
    ASSERT_TRUE(At(kCapture)->activeSelf());
    Key(SDL_SCANCODE_ESCAPE, true);
    f.w.Step();
    EXPECT_TRUE(At("Canvas/SettingsPanel")->activeSelf()) << "Escape is no BACK while a key is chosen";
    EXPECT_TRUE(At("Canvas/PauseMenu")->activeSelf()) << "nor a RESUME";
    Key(SDL_SCANCODE_ESCAPE, false);
    f.w.Step(2);
    EXPECT_FALSE(At(kCapture)->activeSelf());
    EXPECT_TRUE(At("Canvas/SettingsPanel")->activeSelf());
    EXPECT_TRUE(Options::Get().bindings.Empty());

    // A pad cell waits for a pad button: keys other than Escape do not count.
    Click(std::string(kRows) + "Attack/Pad");
    Tap(SDL_SCANCODE_D);
    EXPECT_TRUE(At(kCapture)->activeSelf());
    EXPECT_TRUE(Options::Get().bindings.Empty()) << "D is no pad button, and no DEFAULTS either";
    // Hands the button straight to the page, with no gamepad device involved. Attack goes from X
    // to Y, which Special held, so Special receives X in exchange.
    At("Canvas/SettingsPanel/Pages/Bindings")->GetComponent<BindingsPage>()->OnPad(GamepadButton::Y);
    f.w.Step();
    EXPECT_EQ(CellText("Attack", "Pad"), "Y");
    EXPECT_EQ(CellText("Special", "Pad"), "X");
    EXPECT_FALSE(At(kCapture)->activeSelf());

    // Escape once the wait is over is BACK again.
    Tap(SDL_SCANCODE_ESCAPE);
    // One press closes one layer, so the pause menu beneath is still up.
    EXPECT_FALSE(At("Canvas/SettingsPanel")->activeSelf());
    EXPECT_TRUE(At("Canvas/PauseMenu")->activeSelf());
}

// The bindings are set before a scene is loaded, so the texts have to read them when first filled;
// the reset at the end then tests the update of texts already showing.
TEST_F(BindingsPageTest, TheTextsNamingKeysFollowTheBindings) {
    auto text = [&](std::string_view path) {
        SceneObject* o = At(path);
        return o ? o->GetComponent<Text>()->text : std::string("(none: ") + std::string(path) + ")";
    };
    // Edits a copy; the three rebinds reach the game together through Set.
    PlayerOptions o = Options::Get();
    ASSERT_TRUE(o.bindings.RebindKey(static_cast<std::size_t>(FindRebindableAction("Transform1")), "Z"));
    ASSERT_TRUE(o.bindings.RebindKey(static_cast<std::size_t>(FindRebindableAction("Stance")), "G"));
    ASSERT_TRUE(o.bindings.RebindPad(static_cast<std::size_t>(FindRebindableAction("Attack")), GamepadButton::DPadUp));
    Options::Set(o);

    ASSERT_TRUE(f.StartAt("MainMenu"));
    f.w.Step();
    At("Canvas/HelpScreen")->SetActive(true); // a hidden text is filled in when it shows
    // Only Transform1 was rebound, so the second key named is still the default E.
    EXPECT_NE(text("Canvas/HelpScreen/Body").find("back with Z and E"), std::string::npos) << text("Canvas/HelpScreen/Body");

    ASSERT_TRUE(f.w.world.scenes().LoadNow("GamePlay"));
    f.w.Step();
    const char* help = "Canvas/HelpScreen/Card/Text";
    At("Canvas/HelpScreen")->SetActive(true);
    EXPECT_EQ(text("Canvas/HUD/TransformOne/Key/Text"), "Z");
    EXPECT_EQ(text("Canvas/HUD/RobotControls/Aim/Key/Text"), "G");
    EXPECT_NE(text(help).find("Change form: Z / E"), std::string::npos) << text(help);
    EXPECT_NE(text(help).find("Gamepad: D-pad up hit"), std::string::npos) << text(help);
    EXPECT_NE(text(help).find("Gun: G or right mouse"), std::string::npos) << text(help);
    // A brace left in the text would be a placeholder that was not replaced by a key's name.
    EXPECT_EQ(text(help).find('{'), std::string::npos) << "every name is an action: " << text(help);
    // A change shows at once.
    Options::ResetToDefaults();
    // No Step after the reset: the texts must have changed within that call, not on a later frame.
    EXPECT_EQ(text("Canvas/HUD/TransformOne/Key/Text"), "Q");
    EXPECT_NE(text(help).find("Change form: Q / E"), std::string::npos) << text(help);
    EXPECT_FALSE(f.w.log.Contains(LogLevel::Warning, "KeyHint"));
}
