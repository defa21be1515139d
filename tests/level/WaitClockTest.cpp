// Every timed wait of the front end and the level flow, run with the game slowed to half speed
// while it waits: a wait on game time takes twice as long, a wait on real time does not.
#include <functional>
#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "combat/HealthManager.h"
#include "frontend/CountDown.h"
#include "frontend/GameTutorial.h"
#include "frontend/VLK_LevelSelection.h"
#include "level/EnemyHealthManager.h"
#include "platform/ui/Button.h"

using namespace engine;

namespace {

// Game time is stretched by the time scale, real time is not; at half speed that difference tells
// the two apart.
enum class Runs { OnGameTime, OnRealTime };

struct Wait {
    const char* name;
    Runs clock;
    // Length of the wait at normal speed. The test derives both of its checking times from it.
    float seconds;
    // Starts the wait; returns whether it is over.
    std::function<std::function<bool()>(LevelFixture&)> begin;
};

// Level 1 has two objectives, so it takes two completions to win. The returned check holds the
// fixture by reference and must not outlive it.
std::function<bool()> WinPanel(LevelFixture& l) {
    EXPECT_TRUE(l.Start(1)); // GameWinDelay 2
    GameManager::Instance().TaskComplete();
    GameManager::Instance().TaskComplete();
    return [&l] { return l.Active("Panels/LevelComplete"); };
}

std::function<bool()> LossPanel(LevelFixture& l) {
    EXPECT_TRUE(l.Start(1)); // GameLooseDelay 1
    GameManager::Instance().GameLoose(0);
    return [&l] { return l.Active("Panels/LevelFailed"); };
}

// Lets the win delay run out at normal speed first, so that only the pause between panel and
// freeze is left to measure.
std::function<bool()> FreezeAfterThePanel(LevelFixture& l) {
    const auto panel = WinPanel(l);
    // The limit of 300 frames turns a panel that never comes into a failed check and not an
    // endless loop.
    for (int frame = 0; frame < 300 && !panel(); ++frame) l.f.w.Step();
    EXPECT_TRUE(panel());
    return [] { return AudioSource::PausedAll(); };
}

std::function<bool()> TimerTick(LevelFixture& l) {
    EXPECT_TRUE(l.Start(2)); // the first tick already showed 00:19
    // The label shows 00:18 for one tick only. At the second check 1.125 seconds of game time have
    // passed, which is after the first further tick and before the next.
    return [&l] { return l.TextOf("Hud/Timer/Label") == "00:18"; };
}

std::function<bool()> DamageFlash(LevelFixture& l) {
    EXPECT_TRUE(l.Start(1));
    SceneObject* flash = l.f.w.world.CreateObject("Flash");
    // Hidden first, so the check after the hit shows that the damage switched it on.
    flash->SetActive(false);
    SceneObject* robot = l.Find("Robot");
    robot->GetComponent<HealthManager>()->DamagImg = flash;
    robot->SendMessage("ApplyDamage", Arg::Float(10));
    EXPECT_TRUE(flash->activeSelf());
    return [flash] { return !flash->activeSelf(); };
}

std::function<bool()> EnemyRemoval(LevelFixture& l) {
    EXPECT_TRUE(l.Start(1));
    SceneObject* enemy = l.f.w.world.CreateObject("Guard");
    auto* health = enemy->AddComponent<EnemyHealthManager>();
    // Health and its maximum are both 10, so the hit of 10 below is just enough to kill.
    health->Health = health->TotalHealth = 10;
    l.f.w.Step();
    enemy->SendMessage("ReceiveDamage", Arg::Float(10));
    EXPECT_TRUE(health->dead);
    // The reference turns empty once the enemy is destroyed, whereas a plain pointer would be left
    // dangling.
    const Ref<SceneObject> body(enemy);
    return [body] { return !body; };
}

std::function<bool()> Splash(LevelFixture& l) {
    EXPECT_TRUE(l.f.w.Load(R"({"scene": "SplashScreen", "objects": [{"name": "Splash", "components": [
        {"type": "VLK_SplashScreen", "NextScene": "MainMenu", "WaitTime": 1}]}]})"));
    l.f.w.Step();
    return [&l] { return l.f.w.world.scenes().active().name() == "MainMenu"; };
}

std::function<bool()> TutorialGap(LevelFixture& l) {
    EXPECT_TRUE(l.f.w.Load(R"({"scene": "S", "objects": [
        {"name": "M1", "active": false}, {"name": "M2", "active": false},
        {"name": "Tutorial", "components": [{"type": "GameTutorial", "Instruction": ["@M1", "@M2"]}]}]})"));
    l.f.w.Step();
    // The argument is an index from 0, so 1 means M2. Both messages start inactive, so M2 can only
    // appear through this call.
    l.f.w.world.FindObjectOfType<GameTutorial>()->ShowInstruction(1);
    return [&l] { return l.Active("M2"); };
}

std::function<bool()> CountDownStep(LevelFixture& l) {
    EXPECT_TRUE(l.f.w.Load(R"({"scene": "S", "objects": [
        {"name": "Special", "components": [{"type": "Button"}]},
        {"name": "Cool", "components": [{"type": "CountDown", "delay": 0.5, "SpecialButton": "@Special"}]}]})"));
    l.f.w.Step();
    l.f.w.world.FindObjectOfType<CountDown>()->StartTimer(0.5f);
    Button* button = l.Find("Special")->GetComponent<Button>();
    // The button is locked as soon as the timer starts, and its release marks the end of the wait.
    EXPECT_FALSE(button->interactable);
    return [button] { return button->interactable; };
}

std::function<bool()> LoadingAd(LevelFixture& l) {
    EXPECT_TRUE(l.f.w.Load(R"({"scene": "LevelSelection", "objects": [{"name": "Levels", "components": [
        {"type": "VLK_LevelSelection", "NextScene": "MainMenu", "LoadingSequence": true}]}]})"));
    l.f.w.Step();
    // Held by a reference because the component disappears with its scene when the next one loads,
    // and the check may run after that.
    const Ref<VLK_LevelSelection> selection(l.f.w.world.FindObjectOfType<VLK_LevelSelection>());
    selection->PlayLevel(1);
    // Gone with its scene once the load it started has finished.
    return [selection] { return !selection || selection->async != nullptr; };
}

} // namespace

TEST(WaitClocks, EachWaitFollowsItsOwnClock) {
    const Wait waits[] = {
        {"win delay", Runs::OnGameTime, 2.0f, WinPanel},
        {"loss delay", Runs::OnGameTime, 1.0f, LossPanel},
        {"freeze after the result panel", Runs::OnRealTime, 1.3f, FreezeAfterThePanel},
        {"level timer tick", Runs::OnGameTime, 1.0f, TimerTick},
        {"damage flash", Runs::OnRealTime, 0.3f, DamageFlash},
        {"enemy removal", Runs::OnRealTime, 1.0f, EnemyRemoval},
        {"splash", Runs::OnGameTime, 1.0f, Splash},
        {"tutorial gap", Runs::OnGameTime, 3.0f, TutorialGap},
        {"countdown step", Runs::OnGameTime, 0.5f, CountDownStep},
        {"loading interstitial", Runs::OnGameTime, 3.0f, LoadingAd},
    };
    for (const Wait& wait : waits) {
        SCOPED_TRACE(wait.name);
        // Declared before the check that refers to it, so it is destroyed after it.
        LevelFixture l;
        const auto over = wait.begin(l);
        // A check that is true from the start would pass for either clock, so the wait has to be
        // still open here.
        ASSERT_FALSE(over());
        // Slowed only after the wait has begun, so the setup runs at normal speed.
        l.f.w.world.clock().timeScale = 0.5f;
        // For the win delay of 2 seconds this runs 2.5 real but only 1.25 game seconds, so a
        // real-time wait would be over and a game-time one not.
        l.Seconds(1.25f * wait.seconds); // all of it in real time, 62 % in game time
        EXPECT_EQ(over(), wait.clock == Runs::OnRealTime);
        // In the same example the totals are now 4.5 real and 2.25 game seconds, past the end on
        // both clocks. A wait that never finishes fails here.
        l.Seconds(1.0f * wait.seconds); // 112 % in game time
        EXPECT_TRUE(over());
    }
}
