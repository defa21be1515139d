/*
 * Drives the buttons of the level's panels (retry, next level, main menu) through the controller
 * and checks which scene, level and coin total come out. Each test starts a level in the fixture,
 * brings it to the state where the button is used, presses it, then runs two frames so that the
 * requested scene is in place before it looks again. The level number and the free mode flags live
 * in the GameManager singleton, which is how they get from one scene to the next.
 */
#include <gtest/gtest.h>

#include "LevelFixture.h"

using namespace engine;

TEST(LevelActions, RetryReloadsTheSceneByBuildIndex) {
    LevelFixture l;
    // The reverse of the fixture's order: GamePlay is at index 0 here, which a retry must take as
    // a valid index.
    l.f.w.world.scenes().SetBuildList({{"GamePlay", "scenes/GamePlay.json"}, {"MainMenu", "scenes/MainMenu.json"}});
    ASSERT_TRUE(l.Start(2)); // the first scene of the build
    VLK_GameController* first = l.Controller();
    GameManager::Instance().GameLoose(0);
    l.Seconds(3);
    ASSERT_EQ(Time::TimeScale(), 0.0f);
    first->RetryLevel();
    EXPECT_TRUE(l.Active("Panels/LoadingScreen"));
    l.f.w.Step(2);
    VLK_GameController* second = l.Controller();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(GetActiveScene().name(), "GamePlay");
    EXPECT_EQ(second->currentLevel, 2);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(GameManager::Instance().GameStatus.has_value());
    EXPECT_FALSE(l.Active("Panels/LevelFailed"));
}

TEST(LevelActions, NextLevelGoesOnOnceEvenWhenPressedTwice) {
    LevelFixture l;
    ASSERT_TRUE(l.Start(1));
    GameManager::Instance().TaskComplete();
    GameManager::Instance().TaskComplete();
    // Four seconds cover the 2 s win delay and the freeze 1.3 s after the panel.
    l.Seconds(4);
    l.Controller()->NextLevel();
    l.Controller()->NextLevel();
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 2);
    l.f.w.Step(2);
    ASSERT_NE(l.Controller(), nullptr);
    EXPECT_EQ(l.Controller()->currentLevel, 2);
    EXPECT_TRUE(l.Active("Level2"));
}

TEST(LevelActions, MainMenuPaysFreeModeWinningsOnceAndSaves) {
    struct Case {
        bool freeMode;
        int coinsCount, levelPlayed, paid;
    };
    // Free mode pays 100 a coin and 800 a level played: 200 + 2400 = 2600, so 40 becomes 2640.
    // Outside free mode the 5 coins pay nothing here.
    for (const Case c : {Case{true, 2, 3, 2 * 100 + 3 * 800}, Case{false, 5, 0, 0}}) {
        SCOPED_TRACE(c.freeMode);
        LevelFixture l;
        GameManager& gm = GameManager::Instance();
        SaveData::Instance = std::make_shared<SaveData>();
        SaveData::Instance->Coins = 40;
        gm.Initialized = true;
        gm.FreeMode = c.freeMode;
        gm.SpawnNow = c.freeMode;
        gm.levelPlayed = c.levelPlayed;
        ASSERT_TRUE(l.Start(1));
        gm.CoinsCount = c.coinsCount;
        // Starting the level may have logged this line already, so only the increase counts.
        const int bannersHidden = l.f.w.log.Count(LogLevel::Info, "Hide Banner Called");
        l.Controller()->MainMenu();
        l.Controller()->MainMenu();
        EXPECT_TRUE(l.Active("Panels/LoadingScreen"));
        EXPECT_EQ(l.f.w.log.Count(LogLevel::Info, "Hide Banner Called"), bannersHidden + 1);
        EXPECT_EQ(SaveData::Instance->Coins, 40 + c.paid);
        EXPECT_EQ(l.SavedFile().value("Coins", -1), 40 + c.paid);
        EXPECT_FALSE(gm.FreeMode || gm.SpawnNow);
        EXPECT_EQ(gm.levelPlayed, 0);
        l.f.w.Step(2);
        EXPECT_EQ(GetActiveScene().name(), "MainMenu");
    }
}

TEST(LevelActions, ASceneOutsideTheBuildListCannotRetryButCanStillLeave) {
    LevelFixture l;
    GameManager::Instance().CurrentLevel = 1;
    // Loaded from text, not through the build list. The scene's name is in that list all the same,
    // so the name alone does not make a retry possible.
    ASSERT_TRUE(l.f.w.Load(kLevelScene, "loose.json"));
    l.f.w.Step();
    l.Controller()->RetryLevel();
    EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Error, "RetryLevel: scene \"GamePlay\" is not in the build list"));
    EXPECT_FALSE(l.Active("Panels/LoadingScreen"));
    l.Controller()->MainMenu();
    l.f.w.Step(2);
    EXPECT_EQ(GetActiveScene().name(), "MainMenu");
}
