/*
 * Checks the game-wide state object: its starting values, its objective countdown, and how it
 * reports a loss or a pause to the level controller. The tests put a recording controller into the
 * scene and call the manager, which has to reach it there because it is never handed over. The
 * manager is one shared instance, so each test that drives it first builds a GameFixture.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "core/LevelControllerBase.h"

using namespace engine;

namespace {

// Stands in for a real level and records what reaches it: reason indexes in checks, free-mode
// losses in fails.
class FakeController : public LevelControllerBase {
    TRIFORM_COMPONENT(FakeController, LevelControllerBase)
public:
    std::vector<int> checks;
    int fails = 0;
    void OnLevelCheck(int reasonIndex) override { checks.push_back(reasonIndex); }
    void GameFail() override { ++fails; }
    bool OutcomeBegun() const override { return false; }
};

// The constructor of this namespace-scope object registers the type before the tests run, ahead of
// the first AddComponent.
struct Registered {
    Registered() { TypeRegistry::Register<FakeController>(); }
} registered;

FakeController* AddController(TestWorld& w) {
    SceneObject* o = w.world.CreateObject("GameController");
    o->SetTag("GameController");
    return o->AddComponent<FakeController>();
}

} // namespace

TEST(GameManager, StartsWithTheDocumentedValues) {
    const GameManager fresh;
    EXPECT_EQ(fresh.CurrentLevel, 1);
    EXPECT_EQ(fresh.CurrentPlayer, 1);
    EXPECT_EQ(fresh.CurrentPlayerFormula, 1);
    EXPECT_FALSE(fresh.GameStatus.has_value());
    EXPECT_EQ(fresh.Objectives, 0);
    EXPECT_EQ(fresh.levelPlayed, 0);
    EXPECT_EQ(fresh.CoinsCount, 0);
    const std::pair<const char*, bool> flags[] = {
        {"Initialized", fresh.Initialized}, {"SessionAd", fresh.SessionAd}, {"FreeMode", fresh.FreeMode},
        {"SpawnNow", fresh.SpawnNow},       {"inLevel", fresh.inLevel},     {"SoundSession", fresh.SoundSession},
        {"formulaPlayer", fresh.formulaPlayer}};
    for (const auto& [name, value] : flags) EXPECT_FALSE(value) << name;
    EXPECT_EQ(fresh.currenPos, Vec3(0, 0, 0));
    EXPECT_EQ(fresh.currentRot, Vec4(0, 0, 0, 0));
    EXPECT_EQ(fresh.playerHealth, 0.0f);
    EXPECT_EQ(fresh.carHealth, 0.0f);
    EXPECT_EQ(fresh.zebraHealth, 0.0f);
    EXPECT_EQ(&GameManager::Instance(), &GameManager::Instance());
}

TEST(GameManager, TaskCompleteCountsDownToZeroAndAlwaysChecks) {
    GameFixture f;
    auto* c = AddController(f.w);
    GameManager& gm = GameManager::Instance();
    gm.Objectives = 1;
    gm.TaskComplete();
    EXPECT_EQ(gm.Objectives, 0);
    // At zero the count stays at zero instead of going to -1, yet the controller is still asked,
    // hence two entries in checks.
    gm.TaskComplete();
    EXPECT_EQ(gm.Objectives, 0);
    EXPECT_EQ(c->checks, (std::vector<int>{0, 0}));
}

TEST(GameManager, LossReportedOnceCareerAndFreeMode) {
    GameFixture f;
    auto* c = AddController(f.w);
    GameManager& gm = GameManager::Instance();
    gm.GameLoose(2);
    // The first loss stands: reason 0 is dropped with a warning and only reason 2 reaches the
    // controller.
    gm.GameLoose(0);
    EXPECT_EQ(gm.GameStatus, "Loose");
    EXPECT_EQ(c->checks, std::vector<int>{2});
    EXPECT_EQ(f.w.log.Count(LogLevel::Warning, "Game loose being called multiple times !"), 1);

    // Without this reset the next loss would count as a repeat and be dropped.
    gm.GameStatus.reset();
    gm.FreeMode = true;
    gm.GameLoose(5);
    EXPECT_EQ(c->fails, 1);
    EXPECT_EQ(c->checks.size(), 1u); // free mode never reaches the outcome check

    gm.PauseTimer();
    EXPECT_TRUE(c->TimerPaused);
    gm.ResumeTimer();
    EXPECT_FALSE(c->TimerPaused);
}

TEST(GameManager, EventsWithNoLevelControllerWarnAndDoNothing) {
    GameFixture f;
    GameManager& gm = GameManager::Instance();
    gm.Objectives = 2;
    gm.TaskComplete();
    gm.GameLoose(0);
    gm.PauseTimer();
    gm.ResumeTimer();
    // The countdown still runs without a controller, 2 to 1, but no loss is recorded. The four
    // calls give one warning each.
    EXPECT_EQ(gm.Objectives, 1);
    EXPECT_FALSE(gm.GameStatus.has_value());
    EXPECT_EQ(f.w.log.Count(LogLevel::Warning, "no level controller in this scene"), 4);
}
