// The career is a fight: a player who stands still holding the attack button wins the training
// yard, but the enemies of the later levels work round behind such a player and win.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "combat/HealthManager.h"
#include "level/EnemyHealthManager.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {

struct Outcome {
    bool lost = false;
    bool won = false;
    float health = 0;
    int enemiesLeft = 0;
    double seconds = 0;
};

// Holds "FireBullets" and never touches the stick, for at most `limit` seconds of the level.
Outcome StandAndSwing(int level, double limit) {
    GameFixture f;
    GameManager::Instance().CurrentLevel = level;
    EXPECT_TRUE(f.StartAt("GamePlay"));
    f.w.Step();
    SceneObject* robot = f.w.world.Find("Player");
    auto* health = robot ? robot->GetComponent<HealthManager>() : nullptr;
    EXPECT_NE(health, nullptr);
    f.input.SetButton("FireBullets", true);
    Outcome out;
    const double start = Time::Now();
    GameManager& gm = GameManager::Instance();
    while (Time::Now() - start < limit && !gm.GameStatus && gm.Objectives > 0) f.w.Step(6);
    out.lost = gm.GameStatus && *gm.GameStatus == "Loose";
    out.won = !out.lost && gm.Objectives == 0;
    out.health = health ? health->playerHealth : 0;
    for (auto* e : f.w.world.FindObjectsOfType<EnemyHealthManager>()) out.enemiesLeft += e->dead ? 0 : 1;
    out.seconds = Time::Now() - start;
    return out;
}

} // namespace

TEST(CarelessPlayer, WinsTheTrainingYardButLosesTheLaterLevels) {
    const Outcome first = StandAndSwing(1, 120);
    EXPECT_TRUE(first.won) << first.enemiesLeft << " left, health " << first.health;
    // From the harbour on, enemies circle, flank and guard: standing still loses (or at best
    // limps out with little left).
    for (int level : {2, 3, 4, 5}) {
        const Outcome later = StandAndSwing(level, 180);
        EXPECT_TRUE(later.lost || later.health < 300)
            << "level " << level << ": " << (later.won ? "won" : "not lost") << " with " << later.health << " health, "
            << later.enemiesLeft << " enemies left after " << later.seconds << " s";
    }
}
