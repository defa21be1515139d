// The demo player's gun: against an enemy at range it takes the stance through the AIM button,
// aims with the look axes and shoots it down from where it stands.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "app/DemoBot.h"
#include "combat/EnemyMelee.h"
#include "combat/PlayerController.h"
#include "level/EnemyHealthManager.h"

using namespace engine;

TEST(DemoGun, ShootsAnEnemyAtRangeFromTheStance) {
    GameFixture f;
    GameManager::Instance().CurrentLevel = 1;
    ASSERT_TRUE(f.StartAt("GamePlay"));
    f.w.Step();
    SceneObject* robot = f.w.world.Find("Player");
    auto* pc = robot->GetComponent<PlayerController>();
    app::DemoBot bot(f.w.world, f.input, 1);
    for (EnemyMelee* e : f.w.world.FindObjectsOfType<EnemyMelee>()) e->SetEnabled(false); // they stand and wait
    std::vector<EnemyHealthManager*> enemies = f.w.world.FindObjectsOfType<EnemyHealthManager>();
    ASSERT_FALSE(enemies.empty());

    bool entered = false;
    EnemyHealthManager* fallen = nullptr;
    float fallenAt = 0;
    for (int frame = 0; frame < 60 * 90 && !fallen; ++frame) {
        bot.BeforeFrame();
        f.w.Step();
        entered = entered || pc->shootingMode;
        for (EnemyHealthManager* e : enemies)
            if (e->dead && !fallen) {
                fallen = e;
                fallenAt = glm::length(e->transform().position() - robot->transform().position());
            }
    }
    ASSERT_NE(fallen, nullptr);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(pc->shootingMode) << "the first enemy fell to the gun";
    EXPECT_GT(fallenAt, 3.0f);
}
