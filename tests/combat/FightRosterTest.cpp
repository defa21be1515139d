#include "combat/FightRoster.h"

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "combat/EnemyMelee.h"
#include "level/EnemyHealthManager.h"
#include "platform/scene/Template.h"

using namespace engine;

namespace {

// Three bots down the yard in front of the player, as the training yard has them.
struct Yard {
    GameFixture f;
    SceneObject* player = nullptr;
    std::vector<EnemyMelee*> bots;

    explicit Yard(int maxEngaged) {
        EXPECT_TRUE(f.StartAt("LocomotionTest"));
        player = f.w.world.Find("Player");
        for (float z : {6.0f, 9.0f, 13.0f}) {
            SceneObject* bot = f.w.world.CreateObject("Bot" + std::to_string(bots.size() + 1));
            bot->SetTag("Enemy");
            bot->SetLayer(10);
            bot->transform().SetPosition(player->transform().position() + Vec3(0, 0, z));
            bot->AddComponent<Animator>()->SetController(AnimAssets::LoadController("anim/robot/enemy_melee.controller.json"));
            auto* hp = bot->AddComponent<EnemyHealthManager>();
            hp->Health = hp->TotalHealth = 1000;
            auto* melee = bot->AddComponent<EnemyMelee>();
            melee->MaxEngaged = maxEngaged;
            melee->MaxAttackers = 1;
            melee->Damage = 0; // the player stays up however long the test runs
            bots.push_back(melee);
        }
    }
    float Gap(const EnemyMelee* e) const {
        Vec3 d = e->transform().position() - player->transform().position();
        d.y = 0;
        return glm::length(d);
    }
    void Kill(EnemyMelee* e) { e->gameObject().SendMessage("ReceiveDamage", Arg::Float(5000.0f)); }
};

} // namespace

// One bot at a time comes for the player, the nearest first; the others hold their posts, and the
// next nearest steps in when the one fighting falls.
TEST(FightRoster, BotsComeOneAtATimeNearestFirstAndTheNextStepsInWhenOneFalls) {
    Yard y(1);
    std::vector<float> posts;
    for (EnemyMelee* b : y.bots) posts.push_back(y.Gap(b));
    y.f.w.Step(180);
    EXPECT_TRUE(FightRoster::Engaged(*y.bots[0]));
    EXPECT_LT(y.Gap(y.bots[0]), y.bots[0]->CircleRadius + 0.5f) << "the nearest came to fight";
    for (std::size_t i : {1u, 2u}) {
        EXPECT_FALSE(FightRoster::Engaged(*y.bots[i])) << i;
        EXPECT_NEAR(y.Gap(y.bots[i]), posts[i], 0.05f) << "bot " << i << " holds its post";
        EXPECT_EQ(y.bots[i]->phase(), EnemyMelee::Phase::Waiting) << i;
    }

    y.Kill(y.bots[0]);
    y.f.w.Step(180);
    EXPECT_TRUE(FightRoster::Engaged(*y.bots[1])) << "the next nearest steps in";
    EXPECT_LT(y.Gap(y.bots[1]), y.bots[1]->CircleRadius + 0.5f);
    EXPECT_FALSE(FightRoster::Engaged(*y.bots[2]));
    EXPECT_NEAR(y.Gap(y.bots[2]), posts[2], 0.05f);

    // The fallen one is removed in a second; its place stays given up, and the last bot steps in
    // past a removed one and a fallen one.
    y.f.w.Step(90);
    EXPECT_EQ(y.f.w.world.Find("Bot1"), nullptr);
    EXPECT_FALSE(FightRoster::Engaged(*y.bots[2]));
    y.Kill(y.bots[1]);
    y.f.w.Step(300); // 13 m to walk
    EXPECT_TRUE(FightRoster::Engaged(*y.bots[2]));
    EXPECT_LT(y.Gap(y.bots[2]), y.bots[2]->CircleRadius + 0.5f);
}

// A player who walks up to a bot that holds is fought by it, whatever the limit; with no limit
// every bot in range comes at once, as before.
TEST(FightRoster, APlayerWalkingUpToAHoldingBotIsFoughtAndNoLimitLetsAllIn) {
    {
        Yard y(1);
        y.f.w.Step(60);
        EnemyMelee* far = y.bots[2];
        ASSERT_FALSE(FightRoster::Engaged(*far));
        const Vec3 beside = far->transform().position() + Vec3(far->CircleRadius - 0.3f, 0, 0);
        y.player->transform().SetPosition({beside.x, y.player->transform().position().y, beside.z});
        y.f.w.Step(2);
        EXPECT_TRUE(FightRoster::Engaged(*far));
        EXPECT_NE(far->phase(), EnemyMelee::Phase::Waiting);
    }
    {
        Yard y(0);
        std::vector<float> posts;
        for (EnemyMelee* b : y.bots) posts.push_back(y.Gap(b));
        y.f.w.Step(120);
        for (std::size_t i = 0; i < y.bots.size(); ++i)
            EXPECT_LT(y.Gap(y.bots[i]), posts[i] - 1.0f) << "bot " << i << " comes in";
    }
}
