/*
 * Checks what happens when an enemy loses health and dies: its bar, the level's count of
 * objectives, the dropped pickup, its removal and the win. Damage goes in through ReceiveDamage,
 * by message or by direct call, and its effects are read from the enemy, the world and the
 * GameManager singleton. Pickups come from the templates of the GamePlayManager, which holds
 * copies prepared at the start. The GameManager outlives a single world, so the fixture sets the
 * values it depends on each time.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "level/EnemyHealthManager.h"
#include "level/VLK_GameController.h"
#include "platform/addons/MinimapMarker.h"
#include "platform/addons/PathMover.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Template.h"
#include "player/GamePlayManager.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {

// A running level with a hundred objectives, so that deaths count without ending it.
constexpr const char* kEnemyScene = R"({"scene": "GamePlay", "objects": [
  {"name": "GameController", "tag": "GameController", "components": [
    {"type": "VLK_GameController", "Levels": [{"Objectives": []}]},
    {"type": "GamePlayManager", "healthPack": "healthPack", "coinPack": "coinPack"}]},
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
  {"name": "Hud", "components": [{"type": "Canvas", "renderMode": "WorldSpace"}],
   "children": [{"name": "Bar", "components": [{"type": "Image"}]}]},
  {"name": "Grunt", "tag": "Enemy", "layer": 10, "position": [4, 0, 2], "components": [
    {"type": "Animator", "controller": "anim/robot/enemy_melee.controller.json"},
    {"type": "MinimapMarker"},
    {"type": "EnemyHealthManager", "Health": 100, "TotalHealth": 200, "HB": "@Hud/Bar"}]},
  {"name": "Truck", "tag": "EnemyCar", "position": [-3, 1, 0], "components": [
    {"type": "PathMover", "waypoints": ["@Truck/End"], "loop": false},
    {"type": "MinimapMarker"}, {"type": "BoxCollider", "size": [2, 1, 4]},
    {"type": "EnemyHealthManager", "Health": 50, "TotalHealth": 50, "EnemyCar": true, "explosion": "@Truck/Boom"}],
   "children": [{"name": "Boom", "active": false}, {"name": "End", "position": [0, 0, 50]}]}]})";

// Loads the scene above with fresh save data and a GameManager marked as initialised. Objectives
// is written after the first frame, so that it replaces whatever the scene's start has put there.
struct EnemyFixture {
    GameFixture f;
    explicit EnemyFixture(int objectives = 100) {
        SaveData::Instance = std::make_shared<SaveData>();
        GameManager::Instance().Initialized = true;
        EXPECT_TRUE(f.w.Load(kEnemyScene));
        f.w.Step();
        GameManager::Instance().Objectives = objectives;
    }
    // Gives null when the object cannot be found, as after its removal, or when it has no
    // EnemyHealthManager.
    EnemyHealthManager* Enemy(std::string_view name) const {
        SceneObject* o = f.w.world.Find(name);
        return o ? o->GetComponent<EnemyHealthManager>() : nullptr;
    }
    // Prepared copies that have not been dropped yet are not among the results.
    std::vector<SceneObject*> Pickups(std::string_view tag) const { return f.w.world.FindGameObjectsWithTag(tag); }
};

} // namespace

TEST(EnemyHealth, DamageFillsTheBarAndDeathCountsOnceThenRemovesTheEnemy) {
    EnemyFixture e;
    EnemyHealthManager* grunt = e.Enemy("Grunt");
    const Image* bar = e.f.w.world.Find("Hud/Bar")->GetComponent<Image>();
    // The bar shows Health over TotalHealth, 100 / 200, so it starts half full although the enemy
    // is unhurt.
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.5f);
    SceneObject* gruntObject = &grunt->gameObject();
    gruntObject->SendMessage("ReceiveDamage", Arg::Float(40.0f));
    EXPECT_FLOAT_EQ(grunt->Health, 60.0f);
    // 100 - 40 leaves 60, and 60 / 200 is 0.3.
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.3f);
    EXPECT_FALSE(grunt->dead);

    gruntObject->SendMessage("ReceiveDamage", Arg::Float(60.0f)); // exactly 0 kills
    EXPECT_TRUE(grunt->dead);
    EXPECT_EQ(e.f.w.world.Find("Hud"), nullptr); // the bar goes with the enemy's life
    EXPECT_EQ(GameManager::Instance().Objectives, 99);
    EXPECT_TRUE(gruntObject->GetComponent<Animator>()->GetBool("Dead"));
    EXPECT_FALSE(gruntObject->GetComponent<MinimapMarker>()->enabled());
    ASSERT_TRUE(grunt->reward);
    EXPECT_TRUE(grunt->RandReward == 0 || grunt->RandReward == 1);
    // RandReward is drawn at random, 0 for a health pack and 1 for a coin, so the test accepts
    // either and only asks that the tag agrees with the draw.
    EXPECT_EQ(grunt->reward->tag(), grunt->RandReward == 0 ? "HealthPack" : "Coin");
    const Vec3 at = grunt->reward->transform().position();
    // The drop takes x and z from the enemy at (4, 0, 2) and its height from the ground. The
    // ground box is 1 high and centred at -0.5, so its top is at 0 and the heights below are
    // measured from there.
    EXPECT_FLOAT_EQ(at.x, 4.0f);
    // On the ground as a placed pack is, or upright at a placed coin's height.
    EXPECT_NEAR(at.y, grunt->RandReward == 0 ? 0.3f : 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(at.z, 2.0f);

    // Later hits change nothing.
    gruntObject->SendMessage("ReceiveDamage", Arg::Float(10.0f));
    EXPECT_FLOAT_EQ(grunt->Health, 0.0f);
    EXPECT_EQ(GameManager::Instance().Objectives, 99);
    // Counted over both tags, since it is not known which kind fell; a second drop would make it
    // 2.
    EXPECT_EQ(e.Pickups("HealthPack").size() + e.Pickups("Coin").size(), 1u);

    // Removed after one second of real time, even with the game frozen.
    Time::SetTimeScale(0);
    // No frame has passed since the death, so 50 frames are about 0.83 s and the enemy is still
    // there; 12 more make about 1.03 s. With the time scale at 0, a delay in game time would never
    // run out.
    e.f.w.Step(50);
    EXPECT_NE(e.f.w.world.Find("Grunt"), nullptr);
    e.f.w.Step(12);
    EXPECT_EQ(e.f.w.world.Find("Grunt"), nullptr);
    Time::SetTimeScale(1);
}

TEST(EnemyHealth, AVehicleStopsExplodesAndAlwaysDropsAHealthPack) {
    EnemyFixture e;
    EnemyHealthManager* truck = e.Enemy("Truck");
    PathMover* mover = truck->gameObject().GetComponent<PathMover>();
    // Checked first, so that the stop below can only come from the hit.
    EXPECT_TRUE(mover->moving());
    // 80 is more than the truck's 50 health; damage beyond what is left kills just as an exact hit
    // does.
    truck->gameObject().SendMessage("ReceiveDamage", Arg::Float(80.0f));
    EXPECT_FALSE(mover->moving());
    // Boom starts inactive and Find passes over inactive objects, so finding it means the
    // explosion was switched on.
    EXPECT_NE(e.f.w.world.Find("Truck/Boom"), nullptr);
    // EnemyCar is set on the truck, which fixes the draw at 0.
    EXPECT_EQ(truck->RandReward, 0);
    ASSERT_TRUE(truck->reward);
    EXPECT_EQ(truck->reward->tag(), "HealthPack");
    // Under the wreck on the ground, so nothing is left in the air when the wreck is removed.
    EXPECT_NEAR(truck->reward->transform().position().y, 0.3f, 1e-3f);
    EXPECT_EQ(GameManager::Instance().Objectives, 99);
}

TEST(EnemyHealth, PickupsAreBuiltAtTheStartAndADroppedOneBehavesAsAFreshOne) {
    EnemyFixture e;
    const auto* gp = e.f.w.world.FindObjectOfType<GamePlayManager>();
    ASSERT_NE(gp, nullptr);
    // The character may drop either; the vehicle only its health pack.
    EXPECT_EQ(PreparedCopies(gp->healthPack), 2);
    EXPECT_EQ(PreparedCopies(gp->coinPack), 1);
    EXPECT_TRUE(e.Pickups("HealthPack").empty());

    EnemyHealthManager* truck = e.Enemy("Truck");
    truck->ReceiveDamage(truck->Health);
    ASSERT_TRUE(truck->reward);
    // The drop used up one of the two prepared packs instead of building a new one.
    EXPECT_EQ(PreparedCopies(gp->healthPack), 1);
    SceneObject* dropped = truck->reward.Get();
    const Vec3 at = dropped->transform().position();
    // A copy built now at the same place, once the prepared ones are used up.
    ASSERT_NE(Instantiate(gp->healthPack, at, QuatIdentity()), nullptr);
    SceneObject* fresh = Instantiate(gp->healthPack, at, QuatIdentity());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(PreparedCopies(gp->healthPack), 0);
    WriteContext ctx;
    // The clone root is changed to the object being written each time, so that both are written
    // from the same point of view and their text can be equal.
    ctx.cloneRoot = dropped;
    Json a = ObjectToJson(*dropped, ctx);
    ctx.cloneRoot = fresh;
    Json b = ObjectToJson(*fresh, ctx);
    EXPECT_EQ(a.dump(), b.dump());

    // In play as the fresh one is: its trigger is in the physics world and it spins.
    const auto touching = Physics::OverlapSphere(at, 0.1f, kAllLayers, QueryTriggerInteraction::Collide);
    const auto has = [&](const SceneObject* o) {
        return std::any_of(touching.begin(), touching.end(), [o](const Collider* c) { return &c->gameObject() == o; });
    };
    EXPECT_TRUE(has(dropped));
    EXPECT_TRUE(has(fresh));
    const Quat before = dropped->transform().rotation();
    e.f.w.Step(10);
    // The dot product of a unit quaternion with itself is 1 and drops as the rotation moves away.
    // The absolute value is taken because q and -q are the same rotation.
    EXPECT_GT(std::abs(glm::dot(before, before) - std::abs(glm::dot(before, dropped->transform().rotation()))), 1e-4f);
    // No frame passed between the drop and the fresh copy, so both have spun for the same 10
    // frames. A pack that had been turning while it waited would be ahead.
    EXPECT_NEAR(glm::dot(dropped->transform().rotation(), fresh->transform().rotation()), 1.0f, 1e-5f);
}

TEST(EnemyHealth, CharactersDropBothPickupsInRoughlyEqualNumbers) {
    EnemyFixture e;
    constexpr int kKills = 200;
    for (int i = 0; i < kKills; ++i) {
        SceneObject* o = e.f.w.world.CreateObject("Extra");
        auto* enemy = o->AddComponent<EnemyHealthManager>();
        // Damage equal to the enemy's own Health kills it whatever the default is.
        enemy->ReceiveDamage(enemy->Health);
    }
    const auto packs = static_cast<int>(e.Pickups("HealthPack").size());
    const auto coins = static_cast<int>(e.Pickups("Coin").size());
    EXPECT_EQ(packs + coins, kKills);
    // 200 / 3 is 66 in whole numbers, so each kind needs at least 67 of 200. An even draw gives
    // about 100 with a spread of about 7, so chance alone hardly ever fails this.
    EXPECT_GT(packs, kKills / 3);
    EXPECT_GT(coins, kKills / 3);

    // With no ground below, the drop stands on the enemy's feet, each kind at its own height.
    bool seen[2] = {false, false};
    // Kills enemies until both kinds have dropped. For an even draw, 40 tries without one of them
    // is practically impossible.
    for (int i = 0; i < 40 && !(seen[0] && seen[1]); ++i) {
        SceneObject* o = e.f.w.world.CreateObject("OffTheYard");
        // The ground is 40 wide and centred on the origin, so it ends at 20 and nothing lies below
        // x = 100, z = 100.
        o->transform().SetPosition({100, 5, 100});
        auto* enemy = o->AddComponent<EnemyHealthManager>();
        enemy->ReceiveDamage(enemy->Health);
        ASSERT_TRUE(enemy->reward);
        seen[enemy->RandReward] = true;
        const Vec3 at = enemy->reward->transform().position();
        EXPECT_NEAR(at.x, 100, 1e-3f);
        // With the feet at 5, a pack stands at 5 + 0.3 and a coin at 5 + 1, the same offsets as
        // above the ground.
        EXPECT_NEAR(at.y, enemy->RandReward == 0 ? 5.3f : 6.0f, 1e-3f);
        EXPECT_NEAR(at.z, 100, 1e-3f);
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST(EnemyHealth, TheLastEnemyWinsTheLevel) {
    // With one objective left, Grunt's death takes the count to 0. No frame is stepped after the
    // hit, so the outcome has to begin within the ReceiveDamage call itself.
    EnemyFixture e(1);
    e.Enemy("Grunt")->ReceiveDamage(500);
    EXPECT_EQ(GameManager::Instance().Objectives, 0);
    // The level has no objectives of its own here: the check logs that and still decides the win.
    EXPECT_TRUE(e.f.w.world.FindObjectOfType<VLK_GameController>()->OutcomeBegun());
}
