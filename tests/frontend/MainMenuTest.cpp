/*
 * Starts the main menu and checks its coin label, music, dialogues and buttons. The first visit of
 * a run takes the record from the save file, and later visits use the one in memory. GameManager
 * carries the flags that pass between scenes: whether the music has started and whether the player
 * has come from a level. Find returns null for an inactive object, which is how the tests tell a
 * hidden panel from an open one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GameFixture.h"
#include "core/VLK_SaveLoad.h"
#include "frontend/VLK_MainMenu.h"
#include "platform/audio/AudioSource.h"
#include "platform/services/IconAd.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// Reads the text the player would see, so it needs the menu loaded and its top bar active.
std::string CoinLabel(TestWorld& w) { return w.world.Find("Canvas/TopBar/Coins")->GetComponent<Text>()->text; }

} // namespace

TEST(MainMenu, FirstSceneOfARunLoadsProgressThenFillsTheScreen) {
    GameFixture f;
    {
        // A saved record with 450 coins.
        SaveData::Instance = std::make_shared<SaveData>();
        // Any amount but 0 would do: a new record starts with 0 coins, so 450 on the label must
        // have come from the file.
        SaveData::Instance->Coins = 450;
        ASSERT_TRUE(VLK_SaveLoad::SaveProgress());
        SaveData::Instance.reset();
    }
    ASSERT_TRUE(f.StartAt("MainMenu"));
    f.w.Step();
    EXPECT_TRUE(GameManager::Instance().Initialized);
    EXPECT_EQ(CoinLabel(f.w), "450");
    EXPECT_TRUE(GameManager::Instance().SoundSession);
    EXPECT_TRUE(f.w.world.Find("MainMenu-SFX")->GetComponent<AudioSource>()->isPlaying());
    EXPECT_FALSE(GameManager::Instance().inLevel);
    EXPECT_EQ(f.w.world.Find("Canvas/HelpScreen"), nullptr);
    EXPECT_EQ(f.w.world.Find("Canvas/ExitDialogue"), nullptr);
    ASSERT_FALSE(f.analytics.Events().empty());
    EXPECT_EQ(f.analytics.Events().back()["event"], "screen_visit");
    EXPECT_EQ(f.analytics.Events().back()["screen"], "MainMenu");
}

TEST(MainMenu, ReturningUsesTheRecordInMemoryAndMusicOnlyWhenCleared) {
    GameFixture f;
    ASSERT_TRUE(f.StartAt("MainMenu"));
    f.w.Step();
    // The file still holds the old amount, so 77 on the label shows that the second visit did not
    // read it again.
    SaveData::Instance->Coins = 77; // changed in memory only
    // Set by hand, so that finding it false later proves the menu cleared it.
    GameManager::Instance().inLevel = true;
    f.w.world.scenes().LoadScene("MainMenu");
    f.w.Step(2);
    EXPECT_EQ(CoinLabel(f.w), "77");
    EXPECT_FALSE(GameManager::Instance().inLevel);
    // The first visit's music survived the load and plays on; the new copy gave way.
    SceneObject* music = f.w.world.Find("MainMenu-SFX");
    EXPECT_TRUE(music->GetComponent<AudioSource>()->isPlaying());
    EXPECT_EQ(music->scene(), &f.w.world.persistentScene());
    // The text also matches "New Game Creation Successful --> ", so one match over two visits
    // means the record was set up just once.
    EXPECT_EQ(f.w.log.Count(LogLevel::Info, "Successful --> "), 1);

    // Both steps are needed: the flag lets the next visit start music again, and removing the old
    // object leaves its new copy as the one found below.
    GameManager::Instance().SoundSession = false; // what a level does, removing the music too
    f.w.world.Destroy(music);
    f.w.world.scenes().LoadScene("MainMenu");
    f.w.Step(2);
    EXPECT_TRUE(f.w.world.Find("MainMenu-SFX")->GetComponent<AudioSource>()->isPlaying());
}

TEST(MainMenu, BackKeyOnlyOnAndroidAndHeldKeepsTheDialogueOpen) {
    for (const auto platform : {Application::Platform::Desktop, Application::Platform::Android}) {
        GameFixture f;
        Application::SetPlatform(platform);
        ASSERT_TRUE(f.StartAt("MainMenu"));
        f.w.Step();
        // Fetched while it is active, because Find would return null once the back key has closed
        // it.
        SceneObject* icon = f.w.world.Find("Canvas/IconAd");
        ASSERT_NE(icon, nullptr);
        f.input.SetKey("Escape", true);
        // A key held for thirty frames must count as one press. Were the dialogue toggled on each
        // frame, an even number of toggles would leave it closed.
        f.w.Step(30);
        const bool android = platform == Application::Platform::Android;
        EXPECT_EQ(f.w.world.Find("Canvas/ExitDialogue") != nullptr, android);
        EXPECT_EQ(icon->GetComponent<IconAd>()->closed(), android);
        EXPECT_EQ(icon->activeSelf(), !android);
    }
}

TEST(MainMenu, ResetStartsOverWithAFreshFile) {
    GameFixture f;
    SaveData::Instance = std::make_shared<SaveData>();
    SaveData::Instance->Coins = 900;
    SaveData::Instance->Level = 4;
    ASSERT_TRUE(VLK_SaveLoad::SaveProgress());
    SaveData::Instance.reset();
    ASSERT_TRUE(f.StartAt("MainMenu"));
    f.w.Step();
    // Confirms the old amount is on screen, so the 0 below can be put down to the reset. No step
    // follows the reset, so it has to refresh the label itself.
    ASSERT_EQ(CoinLabel(f.w), "900");
    f.w.world.FindObjectOfType<VLK_MainMenu>()->ResetSaveData();
    EXPECT_EQ(SaveData::Instance->Coins, 0);
    EXPECT_EQ(SaveData::Instance->Level, 1);
    EXPECT_EQ(CoinLabel(f.w), "0");
    EXPECT_TRUE(std::filesystem::exists(f.dir / "SavedGame.json"));
    EXPECT_TRUE(f.w.log.Contains(LogLevel::Info, "New Game Creation Successful --> "));

    // With no file at all the delete step is skipped.
    std::filesystem::remove(f.dir / "SavedGame.json");
    f.w.world.FindObjectOfType<VLK_MainMenu>()->ResetSaveData();
    EXPECT_TRUE(std::filesystem::exists(f.dir / "SavedGame.json"));
}

TEST(MainMenu, ButtonsPlayRateAndExit) {
    GameFixture f;
    std::vector<std::string> opened;
    Browser::SetLauncherForTests([&](const std::string& url) { opened.push_back(url); return true; });
    ASSERT_TRUE(f.StartAt("MainMenu"));
    f.w.Step();
    auto click = [&](const char* path) { return f.w.world.Find(path)->GetComponent<Button>()->Click(); };
    EXPECT_TRUE(click("Canvas/Rate"));
    // The launcher holds a reference to the local list, so it must be taken out before the test
    // ends.
    Browser::SetLauncherForTests({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], Settings::Get().storePageUrl);
    EXPECT_TRUE(click("Canvas/Quit")); // opens the exit dialogue
    ASSERT_NE(f.w.world.Find("Canvas/ExitDialogue"), nullptr);
    // Yes can be found only while the dialogue is open, so Quit has to be clicked first.
    EXPECT_TRUE(click("Canvas/ExitDialogue/Yes"));
    EXPECT_TRUE(Application::QuitRequested());
}
