// The settings screen: reached from the main menu and the pause panel, its controls change the
// player's options at once and show them back.
#include "frontend/SettingsPanel.h"

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "app/ScenarioRunner.h"
#include "platform/services/Options.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

class SettingsPanelTest : public testing::Test {
protected:
    void SetUp() override { Options::Reload(); } // the fixture's fresh data dir
    void Click(std::string_view path) {
        SceneObject* o = app::FindObjectByPath(f.w.world, path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->GetComponent<Button>()->Click()) << path;
        f.w.Step();
    }
    template <class T> T* Get(std::string_view path) {
        SceneObject* o = app::FindObjectByPath(f.w.world, path);
        T* c = o ? o->GetComponent<T>() : nullptr;
        if (!c) ADD_FAILURE() << "no " << path;
        return c;
    }
    SceneObject* Panel() { return app::FindObjectByPath(f.w.world, "Canvas/SettingsPanel"); }

    GameFixture f;
};

} // namespace

TEST_F(SettingsPanelTest, TheMainMenuOpensItAndEachKindOfControlChangesTheStore) {
    ASSERT_TRUE(f.StartAt("MainMenu"));
    f.w.Step();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_FALSE(Panel()->activeSelf());
    Click("Canvas/Settings");
    ASSERT_TRUE(Panel()->activeInHierarchy());

    // The sound page first; a slider moves the music volume and shows it.
    auto* music = Get<Slider>("Canvas/SettingsPanel/Pages/Sound/music/Slider");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->value(), 100);
    music->SetValue(39.6f); // a drag lands between whole percents
    EXPECT_EQ(music->value(), 40);
    EXPECT_EQ(Options::Get().musicVolume, 40);
    EXPECT_EQ(Get<Text>("Canvas/SettingsPanel/Pages/Sound/music/Value")->text, "40 %");

    // Tabs show one page at a time; a toggle flips its option and says so.
    Click("Canvas/SettingsPanel/Tabs/Camera");
    EXPECT_FALSE(app::FindObjectByPath(f.w.world, "Canvas/SettingsPanel/Pages/Sound")->activeSelf());
    const Color lit = Get<Image>("Canvas/SettingsPanel/Tabs/Camera")->color;
    const Color unlit = Get<Image>("Canvas/SettingsPanel/Tabs/Sound")->color;
    EXPECT_GT(lit.r, unlit.r + 0.5f) << "the chosen tab is lit";
    EXPECT_NE(Get<Text>("Canvas/SettingsPanel/Tabs/Camera/Label")->color.r, Get<Text>("Canvas/SettingsPanel/Tabs/Sound/Label")->color.r);
    Click("Canvas/SettingsPanel/Pages/Camera/invertY/Toggle");
    EXPECT_TRUE(Options::Get().invertY);
    EXPECT_EQ(Get<Text>("Canvas/SettingsPanel/Pages/Camera/invertY/Toggle/Label")->text, "ON");
    Get<Dropdown>("Canvas/SettingsPanel/Pages/Camera/distance/Dropdown")->SetValue(0);
    EXPECT_EQ(Options::Get().cameraDistance, CameraDistance::Near);

    Click("Canvas/SettingsPanel/Tabs/Display");
    auto* cap = Get<Dropdown>("Canvas/SettingsPanel/Pages/Display/frameRateCap/Dropdown");
    ASSERT_EQ(cap->options.size(), 4u);
    cap->SetValue(1);
    EXPECT_EQ(Options::Get().frameRateCap, 30);

    // DEFAULTS puts every option and control back; BACK closes; the choice is on disk.
    Click("Canvas/SettingsPanel/Defaults");
    EXPECT_EQ(Options::Get(), PlayerOptions{});
    EXPECT_EQ(cap->value(), 0);
    EXPECT_EQ(music->value(), 100);
    cap->SetValue(3);
    Click("Canvas/SettingsPanel/Back");
    EXPECT_FALSE(Panel()->activeSelf());
    Options::Reload();
    EXPECT_EQ(Options::Get().frameRateCap, 120);
    EXPECT_TRUE(f.w.log.Lines().empty() || !f.w.log.Contains(LogLevel::Warning, "SettingsPanel"));
}

TEST_F(SettingsPanelTest, ThePausePanelOpensItOverItself) {
    ASSERT_TRUE(f.StartAt("GamePlay"));
    f.w.Step();
    Click("Canvas/HUD/Pause");
    ASSERT_TRUE(app::FindObjectByPath(f.w.world, "Canvas/PauseMenu")->activeSelf());
    Click("Canvas/PauseMenu/Card/Settings");
    ASSERT_TRUE(Panel()->activeInHierarchy());
    Get<Slider>("Canvas/SettingsPanel/Pages/Sound/effects/Slider")->SetValue(25);
    EXPECT_EQ(Options::Get().effectsVolume, 25);
    Click("Canvas/SettingsPanel/Back");
    EXPECT_FALSE(Panel()->activeSelf());
    EXPECT_TRUE(app::FindObjectByPath(f.w.world, "Canvas/PauseMenu")->activeSelf());
}
