/*
 * Plays levels to a win or a loss and checks everything that follows: panels, texts, payout, save
 * file, analytics, sound and the freeze. A test reports objectives or a loss to GameManager; the
 * controller decides the outcome at once, shows the panel after the scene's delay and stops time a
 * little later. The waits are therefore chosen to fall just before or just after one of those
 * moments. Progress is read both from SaveData in memory and from the file on disk, since a value
 * could reach one without the other. Where a test needs its own record, it installs it and sets
 * Initialized before starting the level.
 */
#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "platform/audio/AudioSource.h"

using namespace engine;

namespace {

// A key that is not in the file gives -1, which no level or coin total equals, so a save that was
// not written fails the check.
int Saved(const LevelFixture& l, const char* key) { return l.SavedFile().value(key, -1); }
// Levels count from 1 and the array from 0: level 2 is entry 1.
bool SavedBonus(const LevelFixture& l, int level) {
    return l.SavedFile()["LevelReward"][static_cast<std::size_t>(level - 1)];
}

} // namespace

TEST(LevelOutcome, ObjectivesAdvanceInOrderAndTheLastOneWins) {
    LevelFixture l;
    ASSERT_TRUE(l.Start(1));
    GameManager& gm = GameManager::Instance();
    EXPECT_TRUE(l.Active("Level1/A"));
    EXPECT_FALSE(l.Active("Level1/B"));

    gm.TaskComplete();
    EXPECT_FALSE(l.Active("Level1/A"));
    EXPECT_TRUE(l.Active("Level1/B"));
    EXPECT_EQ(l.TextOf("Hud/Instruction"), "Reach B");
    // With one of two objectives done, FinishCount has moved on to the second while Objectives
    // holds the one still to do.
    EXPECT_EQ(l.Controller()->FinishCount, 2);
    EXPECT_EQ(gm.Objectives, 1);
    EXPECT_FALSE(l.Controller()->OutcomeBegun());

    gm.TaskComplete();
    EXPECT_FALSE(l.Active("Level1/B"));
    EXPECT_EQ(l.TextOf("Hud/Instruction"), ""); // nothing left to do: the last line does not linger
    EXPECT_TRUE(l.Controller()->OutcomeBegun());
    EXPECT_FALSE(l.Active("Music"));
    // The panel waits GameWinDelay of game time.
    l.Seconds(1.9f);
    EXPECT_FALSE(l.Active("Panels/LevelComplete"));
    l.Seconds(0.2f);
    EXPECT_TRUE(l.Active("Panels/LevelComplete"));
}

TEST(LevelOutcome, FirstWinPaysOnceSavesAndFreezes) {
    LevelFixture l;
    ASSERT_TRUE(l.Start(1));
    GameManager& gm = GameManager::Instance();
    // Three coins at 100 and the first-win bonus of 1000 make the 1300 expected below.
    gm.CoinsCount = 3;
    gm.TaskComplete();
    gm.TaskComplete();
    EXPECT_EQ(SaveData::Instance->Level, 2); // unlocked at once
    // The unlock is on disk before the payout, so leaving during the win delay does not lose it.
    EXPECT_EQ(Saved(l, "Level"), 2);
    l.Seconds(2.1f);
    EXPECT_EQ(l.TextOf("Hud/Coins"), "3 \u00d7 100"); // what each is worth, so the total adds up
    EXPECT_EQ(l.TextOf("Hud/Bonus"), "1000");
    EXPECT_EQ(l.TextOf("Hud/Reward"), "1300");
    EXPECT_EQ(SaveData::Instance->Coins, 1300);
    EXPECT_EQ(Saved(l, "Coins"), 1300);
    EXPECT_TRUE(SavedBonus(l, 1));
    EXPECT_EQ(Time::TimeScale(), 1.0f);

    // Frozen 1.3 s of real time after the panel, with the sound paused.
    l.Seconds(1.0f);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    l.Seconds(0.5f);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_TRUE(AudioSource::PausedAll());

    // Reports that arrive after the win change nothing: no second payout, no failed panel.
    gm.TaskComplete();
    gm.GameLoose(0);
    l.Seconds(5);
    EXPECT_EQ(SaveData::Instance->Coins, 1300);
    EXPECT_EQ(SaveData::Instance->Level, 2);
    EXPECT_FALSE(l.Active("Panels/LevelFailed"));
    EXPECT_FALSE(gm.GameStatus.has_value());
    EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Info, "Level report after the level was decided, ignored"));
    EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Info, "Loss report after the level was decided, ignored"));
    // Asking for the panels directly must not bring up the failed one either, as the late loss was
    // not recorded.
    l.Controller()->ShowPanels();
    EXPECT_FALSE(l.Active("Panels/LevelFailed"));
    int completes = 0;
    // Each comparison adds 0 or 1, so the sum counts the events: a second win report would make it
    // 2.
    for (const auto& e : l.f.analytics.Events()) completes += e["event"] == "level_complete";
    EXPECT_EQ(completes, 1);
}

TEST(LevelOutcome, ACoinTakenBeforeThePayoutIsPaidOneAfterItStaysWhereItIs) {
    LevelFixture l;
    ASSERT_TRUE(l.Start(1));
    GameManager& gm = GameManager::Instance();
    SceneObject* robot = l.f.w.world.Find("Robot");
    // The coin is brought to the robot, so the robot's own position stays as it was; the steps
    // give physics time to report the overlap.
    auto touch = [&](const char* coin) {
        l.f.w.world.Find(coin)->transform().SetPosition(robot->transform().position());
        l.f.w.Step(2);
    };
    gm.TaskComplete();
    gm.TaskComplete(); // won: the payout comes after the win delay
    touch("Coin1");
    EXPECT_EQ(gm.CoinsCount, 1);
    // Find sees active objects only, so a null result means that the coin was taken.
    EXPECT_EQ(l.f.w.world.Find("Coin1"), nullptr);
    l.Seconds(2.1f);
    EXPECT_EQ(SaveData::Instance->Coins, 1100);
    // About 0.2 s after the panel, well before the freeze at 1.3 s: the world still runs, so it is
    // not stopped time that leaves this coin lying.
    touch("Coin2");
    EXPECT_EQ(gm.CoinsCount, 1) << "the panel has counted the coins already";
    EXPECT_NE(l.f.w.world.Find("Coin2"), nullptr);
    EXPECT_EQ(SaveData::Instance->Coins, 1100);
}

TEST(LevelOutcome, ReplayPaysCoinsOnlyAndTheLastLevelPaysFiveHundred) {
    {
        // The braces end this fixture before the next one begins. Two alive at once would both set
        // the process-wide resource root, and the first to go would clear it for the other.
        LevelFixture l;
        SaveData::Instance = std::make_shared<SaveData>();
        SaveData::Instance->Level = 3;
        // The bonus for level 1 is marked as paid, so the three coins alone count: 300. Level
        // stays at 3, because winning an early level again must not lower it.
        SaveData::Instance->LevelReward[0] = true;
        GameManager::Instance().Initialized = true;
        ASSERT_TRUE(l.Start(1));
        GameManager& gm = GameManager::Instance();
        gm.CoinsCount = 3;
        gm.TaskComplete();
        gm.TaskComplete();
        l.Seconds(2.1f);
        EXPECT_EQ(l.TextOf("Hud/Bonus"), "0");
        EXPECT_EQ(l.TextOf("Hud/Reward"), "300");
        EXPECT_EQ(SaveData::Instance->Coins, 300);
        EXPECT_EQ(SaveData::Instance->Level, 3);
    }
    {
        LevelFixture l;
        SaveData::Instance = std::make_shared<SaveData>();
        SaveData::Instance->Level = 3;
        GameManager::Instance().Initialized = true;
        ASSERT_TRUE(l.Start(3));
        GameManager& gm = GameManager::Instance();
        // Four coins would make 400, or 1400 with a first-win bonus. The 500 expected shows that
        // the last level pays a fixed sum in place of both, and its bonus entry stays unset.
        gm.CoinsCount = 4;
        gm.TaskComplete();
        gm.TaskComplete();
        l.Seconds(3.5f);
        EXPECT_TRUE(l.Active("Panels/FinalComplete"));
        EXPECT_FALSE(l.Active("Panels/LevelComplete"));
        EXPECT_EQ(SaveData::Instance->Coins, 500);
        EXPECT_EQ(Saved(l, "Coins"), 500);
        EXPECT_EQ(SaveData::Instance->Level, 4);
        EXPECT_FALSE(SaveData::Instance->LevelReward[2]);
        // There is no level after the last playable one, so the button must neither raise
        // CurrentLevel nor start loading.
        l.Controller()->NextLevel();
        l.f.w.Step();
        EXPECT_EQ(GameManager::Instance().CurrentLevel, 3);
        EXPECT_FALSE(l.Active("Panels/LoadingScreen"));
    }
}

TEST(LevelOutcome, TimerCountsDownTurnsRedAndLosesAtZero) {
    LevelFixture l;
    ASSERT_TRUE(l.Start(2));
    VLK_GameController* gc = l.Controller();
    const Text* label = l.Find("Hud/Timer/Label")->GetComponent<Text>();
    EXPECT_EQ(label->text, "00:19"); // the first tick comes at once and already counts
    // Ticks fall at 0, 1, 2 and 3 s, so 20 has gone down by 4 to 16. Checking at the half second
    // keeps clear of the ticks themselves.
    l.Seconds(3.5f);
    EXPECT_EQ(label->text, "00:16");
    EXPECT_NE(label->color, (Color{1, 0, 0, 1}));
    EXPECT_FALSE(l.Active("CountDown"));
    l.Seconds(1);
    // 15 s is where the warning begins: the label was not yet red at 16, and the countdown sound
    // object comes on with it.
    EXPECT_EQ(label->text, "00:15");
    EXPECT_EQ(label->color, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(l.Active("CountDown"));

    // Pausing asks for its interstitial (with no ad service: one warning) and freezes the clock;
    // resuming goes on where it stopped.
    AdService::Uninstall();
    // Only the increase is checked, since the line may have been logged earlier in the level.
    const int requests = l.f.w.log.Count(LogLevel::Warning, "AdService instance not found");
    gc->PauseGame();
    EXPECT_EQ(l.f.w.log.Count(LogLevel::Warning, "AdService instance not found"), requests + 1);
    EXPECT_TRUE(AudioSource::PausedAll());
    l.Seconds(5);
    EXPECT_EQ(label->text, "00:15");
    gc->ResumeGame();
    EXPECT_FALSE(AudioSource::PausedAll());
    l.Seconds(1);
    EXPECT_EQ(label->text, "00:14");

    // That makes 19.5 s of running time; the tick at 19 s was the twentieth and brought the clock
    // to 0. The loss is set by then, but its panel is still half a second away.
    l.Seconds(14);
    EXPECT_EQ(label->text, "00:00");
    EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
    EXPECT_FALSE(l.Active("CountDown"));
    // A tick still scheduled would go on below zero and report the loss again.
    EXPECT_FALSE(gc->IsInvoking());
    l.Seconds(1.1f);
    EXPECT_TRUE(l.Active("Panels/LevelFailed"));
    EXPECT_TRUE(l.Active("Panels/LevelFailed/Reason"));
    EXPECT_EQ(l.TextOf("Panels/LevelFailed/Reason/Text"), "Time ran out");
    EXPECT_EQ(l.Find("Panels/LevelFailed/Reason/Logo")->GetComponent<Image>()->sprite, "ui/clock.png");
    EXPECT_EQ(l.f.analytics.Events().back()["event"], "level_fail");
    // Analytics count levels from 0, so level 2 is reported as 1.
    EXPECT_EQ(l.f.analytics.Events().back()["level"], 1);
    // A loss changes no progress.
    l.Seconds(1.5f);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_EQ(Saved(l, "Level"), 1);
    EXPECT_EQ(Saved(l, "Coins"), 0);
    EXPECT_FALSE(SavedBonus(l, 2));
}

TEST(LevelOutcome, AllDoneStopsTheClockAndTheCountDown) {
    LevelFixture l;
    ASSERT_TRUE(l.Start(2));
    // Ticks at 0 to 9 s, ten in all, take 20 down to 10. That is below 15, so the countdown was on
    // and has to be switched off by the win.
    l.Seconds(9.5f); // 10 s left
    GameManager::Instance().TaskComplete();
    EXPECT_FALSE(l.Active("CountDown"));
    EXPECT_TRUE(l.Controller()->TimerPaused);
    const float left = l.Controller()->LevelTime;
    EXPECT_FLOAT_EQ(left, 10.0f);
    l.Seconds(5);
    EXPECT_FLOAT_EQ(l.Controller()->LevelTime, left);
    EXPECT_FALSE(l.Active("CountDown"));
    EXPECT_EQ(GameManager::Instance().GameStatus, std::nullopt);
}

TEST(LevelOutcome, RewardWindowsAreLoggedAndCreditNothing) {
    LevelFixture l;
    ASSERT_TRUE(l.Start(2));
    // Five ticks, at 0 to 4 s, leave 15 s, and 15 / 20 is 75 %. That lies in the 50 to 100 window,
    // so both its rewards are logged and the 0 to 49 window stays silent.
    l.Seconds(4.5f); // 15 of 20 s left: 75 %
    GameManager::Instance().CoinsCount = 1;
    GameManager::Instance().TaskComplete();
    EXPECT_FLOAT_EQ(l.Controller()->TimePerct, 75.0f);
    EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Info, "Reward # 0-> 250 Coins"));
    EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Info, "Reward # 1-> 3 Other"));
    EXPECT_FALSE(l.f.w.log.Contains(LogLevel::Info, "Reward # 0-> 50 Coins"));
    l.Seconds(2.1f);
    // One coin and the bonus: 100 + 1000. The 250 of the reward window is logged but not added.
    EXPECT_EQ(SaveData::Instance->Coins, 1100);
    EXPECT_EQ(l.Controller()->reward, 1100);
}

TEST(LevelOutcome, LossReasonsFollowTheReasonSetting) {
    struct Case {
        bool reasonBased;
        int reason;
        bool shown;
        bool error;
    };
    // The scene has three reasons, 0 to 2, so 3 and -1 lie just outside at either end: the failed
    // panel still comes, without a reason and with an error. With ReasonBased off, even a valid
    // index shows nothing, and that is no error.
    for (const Case c : {Case{true, 0, true, false}, Case{true, 2, true, false}, Case{true, 3, false, true},
                         Case{true, -1, false, true}, Case{false, 0, false, false}}) {
        SCOPED_TRACE(c.reason);
        LevelFixture l;
        ASSERT_TRUE(l.Start(1));
        l.Controller()->ReasonBased = c.reasonBased;
        GameManager::Instance().GameLoose(c.reason);
        EXPECT_FALSE(l.Active("Music"));
        l.Seconds(1.1f);
        EXPECT_TRUE(l.Active("Panels/LevelFailed"));
        EXPECT_EQ(l.Active("Panels/LevelFailed/Reason"), c.shown);
        EXPECT_EQ(l.f.w.log.Contains(LogLevel::Error,
                                     "Game over reason for index " + std::to_string(c.reason) + " does not exist !"),
                  c.error);
    }
}

TEST(LevelOutcome, AnEnemyDyingAfterTheLossStartsNoWin) {
    LevelFixture l;
    ASSERT_TRUE(l.Start(2)); // one objective: its completion would win
    GameManager& gm = GameManager::Instance();
    // The loss comes first and the last objective second, in the same frame. Whichever is reported
    // first decides the level.
    gm.GameLoose(0);
    gm.TaskComplete();
    // Longer than both the 1 s loss delay and the 2 s win delay, so a win begun by mistake has had
    // its time.
    l.Seconds(4);
    EXPECT_TRUE(l.Active("Panels/LevelFailed"));
    EXPECT_FALSE(l.Active("Panels/LevelComplete"));
    EXPECT_EQ(SaveData::Instance->Level, 1);
    EXPECT_EQ(SaveData::Instance->Coins, 0);
}

TEST(LevelOutcome, WaterAndDeathLoseTheLevelAndKeepTheProgress) {
    for (const bool drown : {true, false}) {
        SCOPED_TRACE(drown ? "water" : "health");
        LevelFixture l;
        ASSERT_TRUE(l.Start(1));
        SceneObject* robot = l.Find("Robot");
        // Coins picked up before the loss must not be paid: the saved total stays 0.
        GameManager::Instance().CoinsCount = 4;
        if (drown)
            robot->transform().SetPosition({30, 0, -30});
        else
            robot->SendMessage("ApplyDamage", Arg::Float(150.0f));
        // Half a second is enough for the loss to be reported but less than its 1 s delay, so the
        // status is set and the panel still hidden.
        l.Seconds(0.5f);
        EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
        EXPECT_FALSE(l.Active("Panels/LevelFailed"));
        l.Seconds(2);
        EXPECT_TRUE(l.Active("Panels/LevelFailed"));
        EXPECT_EQ(l.TextOf("Panels/LevelFailed/Reason/Text"), drown ? "You drowned" : "You were destroyed");
        EXPECT_EQ(l.Find("Panels/LevelFailed/Reason/Logo")->GetComponent<Image>()->sprite,
                  drown ? "ui/wave.png" : "ui/skull.png");
        EXPECT_EQ(Time::TimeScale(), 0.0f);
        EXPECT_EQ(Saved(l, "Level"), 1);
        EXPECT_EQ(Saved(l, "Coins"), 0);
        EXPECT_FALSE(SavedBonus(l, 1));
    }
}

TEST(LevelOutcome, FreeModeLossShowsNoReasonAndAWinPaysNothingOnTheSpot) {
    for (const bool lose : {true, false}) {
        SCOPED_TRACE(lose ? "loss" : "win");
        LevelFixture l;
        GameManager& gm = GameManager::Instance();
        gm.FreeMode = true;
        SaveData::Instance = std::make_shared<SaveData>();
        gm.Initialized = true;
        ASSERT_TRUE(l.Start(1));
        // Free mode leaves the panels as the scene has them; a real scene starts with them hidden.
        for (Transform* panel : l.Find("Panels")->transform().children()) panel->gameObject().SetActive(false);
        // In free mode the level is chosen here by hand, after the start. SpecifyCurrentLevel
        // takes over the number before ActivateLevel switches that level on. Level 2 has one
        // objective, so a single TaskComplete wins it.
        gm.CurrentLevel = 2;
        l.Controller()->SpecifyCurrentLevel();
        l.Controller()->ActivateLevel();
        gm.CoinsCount = 2;
        // 5 is outside the scene's three reasons and would log an error in a normal level; free
        // mode must not look the reason up at all.
        if (lose) gm.GameLoose(5);
        else gm.TaskComplete();
        // A win reloads the scene after 0.8 s: look before that.
        l.Seconds(lose ? 4.0f : 0.7f);
        EXPECT_EQ(l.Active("Panels/LevelFailed"), lose);
        EXPECT_FALSE(l.Active("Panels/LevelFailed/Reason"));
        EXPECT_FALSE(l.Active("Panels/LevelComplete") || l.Active("Panels/FinalComplete"));
        EXPECT_FALSE(l.f.w.log.Contains(LogLevel::Error, "Game over reason"));
        EXPECT_EQ(SaveData::Instance->Coins, 0);
        EXPECT_EQ(SaveData::Instance->Level, 1);
    }
}

TEST(LevelOutcome, EachOutcomeReportsItsOwnLevelAndPlaysItsOwnSound) {
    struct Case {
        int level;
        bool win;
        const char* event;
        const char* clip;
        const char* panel;
    };
    const Case cases[] = {
        {2, true, "level_complete", "gen:win", "Panels/LevelComplete"},
        {3, true, "level_complete", "gen:win", "Panels/FinalComplete"}, // the last playable level
        {2, false, "level_fail", "gen:fail", "Panels/LevelFailed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + c.panel);
        LevelFixture l;
        ASSERT_TRUE(l.Start(c.level));
        GameManager& gm = GameManager::Instance();
        ASSERT_FALSE(l.f.analytics.Events().empty());
        EXPECT_EQ(l.f.analytics.Events().front()["event"], "level_start");
        EXPECT_EQ(l.f.analytics.Events().front()["level"], c.level - 1);
        if (c.win)
            while (gm.Objectives > 0) gm.TaskComplete();
        else
            gm.GameLoose(0);
        // The sound starts with the outcome itself, before any panel is up, so no time passes
        // before this check.
        EXPECT_TRUE(l.f.Sounding(c.clip));
        EXPECT_FALSE(l.f.Sounding(c.win ? "gen:fail" : "gen:win"));
        l.Seconds(2.1f);
        ASSERT_TRUE(l.Active(c.panel));
        EXPECT_EQ(l.f.analytics.Events().back()["event"], c.event);
        EXPECT_EQ(l.f.analytics.Events().back()["level"], c.level - 1);
        // Looked up while the panel is still showing: Find would not see it once the next line has
        // hidden it.
        SceneObject* panel = l.Find(c.panel);
        for (Transform* p : l.Find("Panels")->transform().children()) p->gameObject().SetActive(false);
        l.Controller()->ShowPanels();
        // ShowPanels must bring back the panel of this outcome and leave every other one hidden,
        // so each is compared by address.
        for (Transform* p : l.Find("Panels")->transform().children())
            EXPECT_EQ(p->gameObject().activeSelf(), &p->gameObject() == panel) << p->gameObject().name();
    }
}

TEST(LevelOutcome, RewardWindowsIncludeBothEndsAndTruncateThePercentage) {
    struct Case {
        int level;      // 2 takes 20 s; 1 has no time limit
        float timeLeft; // seconds
        int total;      // the level's time, when not its own
        int min, max;
        bool logged;
    };
    const Case cases[] = {
        {2, 10.0f, 0, 50, 75, true},   // 50 %: the lower end
        {2, 15.0f, 0, 50, 75, true},   // 75 %: the upper end
        {2, 9.8f, 0, 50, 75, false},   // 49 %
        {2, 15.3f, 0, 50, 75, false},  // 76.5 %
        {2, 9.95f, 0, 50, 75, false},  // 49.75 % is 49, not 50
        {2, 15.1f, 0, 50, 75, true},   // 75.5 % is 75, not 76
        {2, -0.1f, 0, 0, 10, true},    // -0.5 % truncates toward zero
        {1, 0.0f, 0, 100, 100, true},  // no time limit: all of it left
        {1, 0.0f, 0, 0, 99, false},
        {2, 0.5f, 1, 50, 50, true}, // a level of one second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timeLeft) + " s in " + std::to_string(c.min) + ".." + std::to_string(c.max));
        LevelFixture l;
        ASSERT_TRUE(l.Start(c.level));
        VLK_GameController* gc = l.Controller();
        Reward_Data window;
        window.MinTime = c.min;
        window.MaxTime = c.max;
        window.RewardInfo = {Reward_Info{RewardTypes::Coins, 7}};
        // The level's own windows are replaced by this single one, so the line with 7 coins can
        // only come from it.
        gc->Levels[static_cast<std::size_t>(c.level - 1)].RewardLevels = {window};
        // 0 keeps the level's own 20 s. With a total of 1, the 0.5 s left are 50 %, which a
        // division in whole seconds would turn into 0.
        if (c.total) gc->Levels[static_cast<std::size_t>(c.level - 1)].Seconds = c.total;
        // No frame runs between setting the time and the calculation, so no tick can change the
        // percentage under test.
        gc->LevelTime = c.timeLeft;
        gc->CalculateRewardAmount(0);
        EXPECT_EQ(l.f.w.log.Contains(LogLevel::Info, "Reward # 0-> 7 Coins"), c.logged);
    }
}

TEST(LevelOutcome, ALevelWithoutObjectivesWarnsAtEveryCheckAndItsMissingRewardsAtTheWin) {
    LevelFixture l;
    ASSERT_TRUE(l.Start(4)); // GiveReward, no objectives, no windows
    GameManager& gm = GameManager::Instance();
    // Two reports take this to 1 and then to 0. Both find the empty objective list and warn; the
    // second also wins the level and finds that GiveReward has no windows to go with it.
    gm.Objectives = 2; // what a script could leave
    gm.TaskComplete();
    EXPECT_EQ(l.f.w.log.Count(LogLevel::Warning, "No Objectives have been defined in the inspector !"), 1);
    EXPECT_FALSE(l.Controller()->OutcomeBegun());
    gm.TaskComplete();
    EXPECT_EQ(l.f.w.log.Count(LogLevel::Warning, "No Objectives have been defined in the inspector !"), 2);
    EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Error, "No rewards have been defined in the inspector !"));
    l.Seconds(2.1f);
    // Level 4 is past the last playable level, yet it gets the ordinary panel and not the final
    // one.
    EXPECT_TRUE(l.Active("Panels/LevelComplete")); // still won
}

TEST(LevelOutcome, ARecordWithNoEntryForTheLevelPaysNoBonus) {
    LevelFixture l;
    SaveData::Instance = std::make_shared<SaveData>();
    // Level 2 would need entry 1, which is past the end. The bonus is skipped with a warning, the
    // two coins still pay 200, and the record is not made longer to fit.
    SaveData::Instance->LevelReward.resize(1); // an entry for level 1 only
    GameManager::Instance().Initialized = true;
    ASSERT_TRUE(l.Start(2));
    GameManager::Instance().CoinsCount = 2;
    GameManager::Instance().TaskComplete();
    l.Seconds(2.1f);
    EXPECT_EQ(l.TextOf("Hud/Bonus"), "0");
    EXPECT_EQ(SaveData::Instance->Coins, 200);
    EXPECT_EQ(SaveData::Instance->LevelReward.size(), 1u);
    EXPECT_TRUE(l.f.w.log.Contains(LogLevel::Warning, "Level 2 has no first-completion entry"));
}
