#include "combat/EnemyMelee.h"

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "combat/HealthManager.h"

using namespace engine;

namespace {

struct Duel {
    GameFixture f;
    SceneObject* player = nullptr;
    HealthManager* health = nullptr;
    SceneObject* enemy = nullptr;
    EnemyMelee* melee = nullptr;
    Animator* enemyAnim = nullptr;

    explicit Duel(Vec3 enemyAt = {0, 0, 6}) {
        EXPECT_TRUE(f.StartAt("LocomotionTest"));
        player = f.w.world.Find("Player");
        health = player->GetComponent<HealthManager>();
        enemy = f.w.world.CreateObject("Brawler");
        enemy->SetTag("Enemy");
        enemy->SetLayer(10);
        enemy->transform().SetPosition(enemyAt);
        enemyAnim = enemy->AddComponent<Animator>();
        enemyAnim->SetController(AnimAssets::LoadController("anim/robot/enemy_melee.controller.json"));
        melee = enemy->AddComponent<EnemyMelee>();
        melee->AttackCooldown = 1.0f;
        melee->Damage = 25;
        f.w.Step();
    }
    float Gap() const {
        Vec3 d = enemy->transform().position() - player->transform().position();
        d.y = 0;
        return glm::length(d);
    }
};

} // namespace

TEST(EnemyMelee, ClosesInFacingThePlayerAndStrikesOnItsCooldown) {
    Duel d;
    const float start = d.health->playerHealth;
    d.f.w.Step(30);
    EXPECT_LT(d.Gap(), 6.0f);
    EXPECT_GT(d.enemyAnim->GetFloat("Forward"), 0.5f);
    EXPECT_NEAR(std::fabs(d.enemy->transform().eulerAngles().y), 180.0f, 5.0f); // turned toward -z

    d.f.w.Step(120); // 2.5 s in: arrived, stopped at reach, swinging
    EXPECT_NEAR(d.Gap(), d.melee->AttackRange, 0.1f);
    EXPECT_FLOAT_EQ(d.enemyAnim->GetFloat("Forward"), 0.0f);
    const float afterFirst = d.health->playerHealth;
    EXPECT_LT(afterFirst, start);

    // Over three more seconds of a 1 s cooldown: three blows, each of the enemy's damage.
    d.f.w.Step(180);
    EXPECT_NEAR(afterFirst - d.health->playerHealth, 3 * 25.0f, 25.0f * 0.5f);
    EXPECT_EQ(std::fmod(start - d.health->playerHealth, 25.0f), 0.0f);
}

TEST(EnemyMelee, StaysPutOutOfRangeAndStopsForGoodWhenDead) {
    Duel far({0, 0, 40});
    far.f.w.Step(60);
    EXPECT_NEAR(far.Gap(), 40.0f, 0.01f);

    Duel d;
    d.f.w.Step(200);
    const float hurt = d.health->playerHealth;
    ASSERT_LT(hurt, 1000.0f);
    d.enemyAnim->SetBool("Dead", true); // what the enemy's health does at zero
    const Vec3 at = d.enemy->transform().position();
    d.player->transform().SetPosition({0, 0, -4}); // walk away: a live enemy would follow
    d.f.w.Step(180);
    EXPECT_TRUE(d.melee->dead);
    EXPECT_FLOAT_EQ(d.health->playerHealth, hurt);
    EXPECT_NEAR(glm::length(d.enemy->transform().position() - at), 0.0f, 1e-4f);
    EXPECT_EQ(NameOf(d.enemyAnim->GetCurrentAnimatorStateInfo(0).name), "Dead");
}

TEST(EnemyMelee, LeavesADeadPlayerAlone) {
    Duel d({0, 0, 2});
    d.health->playerHealth = 30;
    d.f.w.Step(150);
    ASSERT_TRUE(d.health->PlayerDead);
    const float last = d.health->playerHealth;
    d.f.w.Step(150);
    EXPECT_FLOAT_EQ(d.health->playerHealth, last);
}
