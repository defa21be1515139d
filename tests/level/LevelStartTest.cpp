/*
 * Starts levels of a small test scene and checks what the level controller leaves behind. The
 * usual path is that the fixture loads the scene for a level number, the controller picks that
 * level, and the test reads the result from the controller, the scene objects, the log and
 * GameManager. GameManager and SaveData are reached through static instances, so values written
 * before the start are what the controller finds. Free mode is the exception: there the test
 * itself has to hand over the level with two calls after the load.
 */
#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/FramePacing.h"

using namespace engine;

TEST(LevelStart, OnlyTheChosenLevelSurvivesWithItsFirstObjectiveCurrent) {
    struct Case {
        int level;
        const char* root;
        int objectives;
        const char* instruction;
        const char* marker; // the current objective's finish point, or null
    };
    // Level numbers count from 1, while the Levels list is indexed from 0, so level 2 is entry 1.
    for (const Case c :
         {Case{1, "Level1", 2, "Reach A", "Level1/A"}, Case{2, "Level2", 1, "Beat the clock", "Level2/Gate"},
          Case{3, "Level3", 2, "Defeat the guard", nullptr}}) {
        SCOPED_TRACE(c.level);
        // A fresh fixture per case, since starting one level destroys the roots of the others.
        LevelFixture l;
        ASSERT_TRUE(l.Start(c.level));
        l.f.w.Step(); // destroyed roots are freed at the end of a frame
        for (const char* root : {"Level1", "Level2", "Level3", "Level4"})
            EXPECT_EQ(l.Active(root), std::string(root) == c.root) << root;
        // The other levels are gone, not just hidden.
        for (std::size_t i = 0; i < l.Controller()->Levels.size(); ++i)
            EXPECT_EQ(l.Controller()->Levels[i].LevelObject.Get() != nullptr, static_cast<int>(i) == c.level - 1) << i;
        EXPECT_EQ(GameManager::Instance().Objectives, c.objectives);
        VLK_GameController* gc = l.Controller();
        EXPECT_EQ(gc->currentLevel, c.level);
        // The count is already 1 while the first objective is current, so it runs one ahead of
        // that objective's index.
        EXPECT_EQ(gc->FinishCount, 1);
        EXPECT_EQ(l.TextOf("Hud/Instruction"), c.instruction);
        if (c.marker) {
            EXPECT_TRUE(l.Active(c.marker));
        }
        for (const char* panel :
             {"LevelComplete", "FinalComplete", "LevelFailed", "GameExit", "PauseMenu", "HelpScreen", "LoadingScreen"})
            EXPECT_FALSE(l.Active(std::string("Panels/") + panel)) << panel;
        // This fragment occurs in both the missing-objectives and the missing-rewards message, so
        // one check rules out the two.
        EXPECT_FALSE(l.f.w.log.Contains(LogLevel::Error, "have been defined in the inspector"));
        // Only the timed level shows its timer.
        EXPECT_EQ(l.Active("Hud/Timer"), c.level == 2);
        // Asked without a method name, so an untimed level must have no delayed call of any kind
        // pending.
        EXPECT_EQ(gc->IsInvoking(), c.level == 2);
    }
}

TEST(LevelStart, ResetsTheRunPlacesItemsAndPreparesTheSoundSource) {
    LevelFixture l;
    GameManager& gm = GameManager::Instance();
    // These values are deliberately different from what a started level should have, so the checks
    // after Start show a real reset and not just defaults.
    gm.CoinsCount = 9;
    gm.GameStatus = "Loose";
    gm.SoundSession = true;
    Time::SetTimeScale(0);
    AudioSource::SetPausedAll(true);
    FramePacing::SetVSyncCount(1);
    ASSERT_TRUE(l.Start(1));
    EXPECT_EQ(gm.CoinsCount, 0);
    EXPECT_FALSE(gm.GameStatus.has_value());
    EXPECT_FALSE(gm.SoundSession);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(AudioSource::PausedAll());
    EXPECT_TRUE(gm.Initialized);
    ASSERT_TRUE(SaveData::Instance);

    const Transform& crate = l.Find("Level1/Crate")->transform();
    EXPECT_FLOAT_EQ(crate.position().x, 5.0f);
    EXPECT_FLOAT_EQ(crate.position().z, 6.0f);
    // The angle is read back from a stored rotation, which brings rounding, hence the tolerance.
    EXPECT_NEAR(crate.eulerAngles().y, 90.0f, 1e-3f);

    SceneObject* fx = l.Find("SFXController/FX_AudioSource");
    ASSERT_NE(fx, nullptr);
    // The controller's reference must be the very object found under SFXController, not a second
    // one of the same name.
    EXPECT_EQ(l.Controller()->FX_AudioSource.Get(), fx);
    EXPECT_FLOAT_EQ(fx->transform().position().y, 2.0f);
    EXPECT_EQ(fx->GetComponent<AudioSource>()->priority, 128);

    ASSERT_FALSE(l.f.analytics.Events().empty());
    EXPECT_EQ(l.f.analytics.Events().front()["event"], "level_start");
    // Analytics gets 0 for level 1, one less than the number the game uses.
    EXPECT_EQ(l.f.analytics.Events().front()["level"], 0);
    EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Info, "Hide Banner Called"));
    EXPECT_EQ(FramePacing::TargetFrameRate(), 300);
    // Start has to override the sync count of 1 set above.
    EXPECT_EQ(FramePacing::VSyncCount(), 0);
    // Frame pacing is static state that outlives the fixture, so it is put back for the tests that
    // follow.
    FramePacing::Reset();
}

TEST(LevelStart, DesignerFaultsAreLoggedAndTheLevelStillStarts) {
    {
        LevelFixture l;
        ASSERT_TRUE(l.Start(3));
        // Both numbers in the message count from 1: objective 2 is the entry at index 1.
        EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Warning,
                                       "Please write insctruction for Level->3 Objective->2 in the inspector !"));
        // The first objective has its text, so exactly one warning is expected.
        EXPECT_EQ(l.f.w.log.Count(LogLevel::Warning, "Please write insctruction"), 1);
    }
    {
        LevelFixture l;
        // Level 4 lacks both objectives and rewards; each gap logs its own error, and the root is
        // activated all the same.
        ASSERT_TRUE(l.Start(4));
        EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Error, "No Objectives have been defined in the inspector !"));
        EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Error, "No Rewards have been defined in the inspector !"));
        EXPECT_TRUE(l.Active("Level4"));
        EXPECT_EQ(GameManager::Instance().Objectives, 0);
    }
    {
        // A level number past the list starts nothing and reports nothing as won.
        LevelFixture l;
        ASSERT_TRUE(l.Start(9));
        EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Error, "Level 9 is not in Levels"));
        EXPECT_EQ(GameManager::Instance().Objectives, 0);
        // With zero objectives a completion could look like the last one, so the report must be
        // refused because no level is running.
        GameManager::Instance().TaskComplete();
        EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Warning, "Level report with no level running, ignored"));
        // Longer than the win delay of 2 seconds, so a panel wrongly scheduled by the report would
        // be showing by now.
        l.Seconds(4);
        EXPECT_FALSE(l.Active("Panels/LevelComplete") || l.Active("Panels/FinalComplete"));
        EXPECT_EQ(SaveData::Instance->Level, 1);
    }
}

TEST(LevelStart, FreeModeWaitsForTheHandOverAndDestroysNothing) {
    LevelFixture l;
    GameManager& gm = GameManager::Instance();
    gm.FreeMode = true;
    // Puts the game in the state of a session already under way, with save data present and the
    // initialized flag set before the scene loads.
    SaveData::Instance = std::make_shared<SaveData>();
    gm.Initialized = true;
    Time::SetTimeScale(0); // the won level before the reload froze the game
    ASSERT_TRUE(l.Start(1));
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    VLK_GameController* gc = l.Controller();
    // Although level 1 was asked for, free mode leaves the number at 0 until the hand-over.
    EXPECT_EQ(gc->currentLevel, 0);
    EXPECT_EQ(gc->FinishCount, 0);

    // The order matters: the number is set first, then the controller takes it over, and only then
    // is the level activated.
    gm.CurrentLevel = 2;
    gc->SpecifyCurrentLevel();
    gc->ActivateLevel();
    // Destroyed objects go at the end of a frame, so without this step the check that Level1 still
    // exists would mean nothing.
    l.f.w.Step();
    EXPECT_TRUE(l.Active("Level2"));
    EXPECT_FALSE(l.Active("Level1"));
    ASSERT_NE(l.f.w.world.FindObjectOfType<VLK_GameController>(), nullptr);
    EXPECT_EQ(gc->Levels[0].LevelObject.Get() != nullptr, true); // left as it was, not destroyed
    EXPECT_EQ(gm.Objectives, 1);
    EXPECT_FLOAT_EQ(gc->LevelTime, 20.0f);
    // Markers advance only through the outcome check: the first completion makes objective 0 current.
    gm.Objectives = 2;
    // The level really has one objective, so this completion would win it. With the count raised
    // to 2 it is not the last, and the marker is shown instead.
    gm.TaskComplete();
    EXPECT_TRUE(l.Active("Level2/Gate"));
    EXPECT_EQ(l.TextOf("Hud/Instruction"), "Beat the clock");
}

TEST(LevelStart, MenuMusicStopsWhenGameplayBegins) {
    LevelFixture l;
    SceneObject* music = l.f.w.world.CreateObject("MainMenu-SFX");
    // Keeps the music through the scene load, so its disappearance can only come from the level
    // start.
    l.f.w.world.DontDestroyOnLoad(music);
    ASSERT_TRUE(l.Start(1));
    l.f.w.Step();
    EXPECT_EQ(l.Find("MainMenu-SFX"), nullptr);
}

TEST(LevelStart, WithoutASoundParentTheSoundSourceSitsAtTheRoot) {
    LevelFixture l;
    std::string scene = kLevelScene;
    // Only the first occurrence of the name is replaced, which is enough to leave the controller
    // without its sound parent.
    scene.replace(scene.find("SFXController"), std::string("SFXController").size(), "Speakers");
    // The scene text is altered here, so the test sets the level and loads by itself; the number
    // must be in place before the load.
    GameManager::Instance().CurrentLevel = 1;
    ASSERT_TRUE(l.f.w.Load(scene, "speakers.json"));
    l.f.w.Step();
    EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Warning, "No \"SFXController\" in the scene"));
    SceneObject* fx = l.Find("FX_AudioSource");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->transform().parent(), nullptr);
    EXPECT_EQ(l.Controller()->FX_AudioSource.Get(), fx);
}
