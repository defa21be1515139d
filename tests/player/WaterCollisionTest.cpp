/*
 * Checks what happens when a form with a WaterCollision meets tagged triggers: coins are counted,
 * health packs heal and are used up, and water loses the level. Some tests let the physics steps
 * find the contacts, others call OnTriggerEnter themselves to control the exact moment and health.
 * Coins and the outcome are read from the GameManager singleton, except in the pond test, where a
 * small level controller counts the losses. That last test puts the handler on a fighting robot to
 * tell its body from its strikes.
 */
#include "player/WaterCollision.h"

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "combat/HealthManager.h"
#include "combat/PlayerController.h"
#include "core/LevelControllerBase.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Image.h"
#include "platform/physics/Collider.h"

using namespace engine;

namespace {

// The robot form on a kinematic body, touching two coins and a health pack from the start; water
// and more pickups wait off to the side.
constexpr const char* kPickupScene = R"({"scene": "GamePlay", "objects": [
  {"name": "GameController", "tag": "GameController", "components": [
    {"type": "VLK_GameController", "Levels": [{"Objectives": [{"Instruction": "Collect"}, {"Instruction": "Escape"}]}]}]},
  {"name": "Robot", "tag": "Player", "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "SphereCollider", "radius": 0.5},
    {"type": "AudioSource"},
    {"type": "HealthManager", "playerHealth": 400, "MaxHealth": 1000, "playerHealthSlider": "@HealthBar"},
    {"type": "WaterCollision", "coin": "gen:coin", "hp": "gen:heal"}]},
  {"name": "HealthBar", "components": [{"type": "Image"}]},
  {"name": "Coin1", "tag": "Coin", "position": [0.3, 0, 0], "components": [{"type": "SphereCollider", "isTrigger": true}]},
  {"name": "Coin2", "tag": "Coin", "position": [-0.3, 0, 0], "components": [{"type": "SphereCollider", "isTrigger": true}]},
  {"name": "Pack", "tag": "HealthPack", "position": [0, 0.3, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]},
  {"name": "Crate", "tag": "Untagged", "position": [0, -0.3, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]},
  {"name": "Lake", "tag": "Water", "position": [50, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 1, 4]}]},
  {"name": "Pack2", "tag": "HealthPack", "position": [-50, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]}]})";

// The save data and the initialized flag are put in place before Load, so whatever starts with the
// scene finds them ready.
struct PickupFixture {
    GameFixture f;
    PickupFixture() {
        SaveData::Instance = std::make_shared<SaveData>();
        GameManager::Instance().Initialized = true;
        EXPECT_TRUE(f.w.Load(kPickupScene));
        f.w.Step();
    }
    SceneObject* Robot() const { return f.w.world.Find("Robot"); }
    HealthManager* Health() const { return Robot()->GetComponent<HealthManager>(); }
    WaterCollision* Handler() const { return Robot()->GetComponent<WaterCollision>(); }
    // Gives a reference, so the object has to be in the scene still and have a collider.
    Collider& ColliderOf(std::string_view name) const { return *f.w.world.Find(name)->GetComponent<Collider>(); }
};

} // namespace

TEST(Pickups, CoinsCountAndPacksHealThroughTriggerContacts) {
    PickupFixture p;
    // Several steps give the physics time to report the contacts that exist from the start and the
    // world time to remove what was picked up.
    p.f.w.Step(5);
    EXPECT_EQ(GameManager::Instance().CoinsCount, 2); // both in the same step
    // 400 plus one pack of 50; the second pack is far away and plays no part.
    EXPECT_FLOAT_EQ(p.Health()->playerHealth, 450.0f);
    EXPECT_EQ(p.f.w.world.Find("Coin1"), nullptr);
    EXPECT_EQ(p.f.w.world.Find("Pack"), nullptr);
    // The crate is a trigger touching the robot as well, but its tag means nothing to the handler.
    EXPECT_NE(p.f.w.world.Find("Crate"), nullptr);
    // Two coins and one pack, each with a sound of its own.
    EXPECT_EQ(p.Robot()->GetComponent<AudioSource>()->playCount(), 3);
    EXPECT_FALSE(GameManager::Instance().GameStatus.has_value());
}

TEST(Pickups, APackHealsFiftyOnlyAtOrBelow450AndIsAlwaysUsedUp) {
    struct Case {
        float before, after;
    };
    // The limit is inclusive: 450 is healed to 500 and 450.5 is not. A negative value is healed
    // from where it is, -20 to 30, and 980 is not topped up to the maximum.
    for (const Case c : {Case{450, 500}, Case{450.5f, 450.5f}, Case{-20, 30}, Case{980, 980}}) {
        SCOPED_TRACE(c.before);
        PickupFixture p;
        p.Health()->playerHealth = c.before;
        // Draws the bar for the starting value, so the fill is also right in the rows where no
        // healing redraws it.
        p.Health()->UpdateSlider();
        AudioSource& sound = *p.Robot()->GetComponent<AudioSource>();
        // Silences the source first, so a sound heard afterwards was started by the call below.
        sound.Stop();
        p.Handler()->OnTriggerEnter(p.ColliderOf("Pack2"));
        EXPECT_FLOAT_EQ(p.Health()->playerHealth, c.after);
        EXPECT_FLOAT_EQ(p.f.w.world.Find("HealthBar")->GetComponent<Image>()->fillAmount(), c.after / 1000);
        EXPECT_TRUE(p.f.Sounding("gen:heal")); // its own sound, healed or not
        EXPECT_EQ(p.f.w.world.Find("Pack2"), nullptr);
    }
}

TEST(Pickups, ACoinTouchedByTwoCollidersOfTheFormCountsOnce) {
    PickupFixture p;
    Collider& coin = p.ColliderOf("Coin1");
    // Starts from zero so that only the two calls below are measured.
    GameManager::Instance().CoinsCount = 0;
    // Both calls come with no step between them, as when two colliders of one form meet the coin
    // in the same frame, so the coin has to be marked as taken by the first call already.
    p.Handler()->OnTriggerEnter(coin);
    p.Handler()->OnTriggerEnter(coin);
    EXPECT_EQ(GameManager::Instance().CoinsCount, 1);
}

TEST(Pickups, WaterLosesTheLevelWhateverTheHealth) {
    PickupFixture p;
    p.Health()->playerHealth = 1000;
    // Moves the robot into the lake at x 50, away from the coins and packs it began on.
    p.Robot()->transform().SetPosition({50, 0, 0});
    p.f.w.Step(5);
    EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
    EXPECT_NE(p.f.w.world.Find("Lake"), nullptr);
    // Health stays full, so the loss does not come from damage, and the water is not used up like
    // a pickup.
    EXPECT_FLOAT_EQ(p.Health()->playerHealth, 1000.0f);
    // Touching it again is a repeated loss report.
    p.Handler()->OnTriggerEnter(p.ColliderOf("Lake"));
    EXPECT_TRUE(p.f.w.log.Contains(LogLevel::Warning, "Game loose being called multiple times !"));
}

namespace {

// Stands in for the level controller and adds both ways of ending a level to one count.
// OutcomeBegun keeps answering false, so it never signals that a loss is already under way and a
// repeated report would be counted.
class LossCounter : public LevelControllerBase {
    TRIFORM_COMPONENT(LossCounter, LevelControllerBase)
public:
    int losses = 0;
    void OnLevelCheck(int) override { ++losses; }
    void GameFail() override { ++losses; }
    bool OutcomeBegun() const override { return false; }
};

// The robot with its pickup and water handler, facing a pond whose edge is 0.6 m ahead.
struct Pond {
    GameFixture f;
    SceneObject* robot = nullptr;
    PlayerController* pc = nullptr;
    LossCounter* level = nullptr;

    Pond() {
        // The type is made known to the registry before a component of it is added to an object.
        TypeRegistry::Register<LossCounter>();
        EXPECT_TRUE(f.StartAt("LocomotionTest"));
        SceneObject* controller = f.w.world.CreateObject("GameController");
        controller->SetTag("GameController");
        level = controller->AddComponent<LossCounter>();
        robot = f.w.world.Find("Player");
        robot->AddComponent<WaterCollision>();
        pc = robot->GetComponent<PlayerController>();
        SceneObject* water = f.w.world.CreateObject("Pond");
        water->SetTag("Water");
        // The box is 6 deep and centred at 3.6, so its near edge lies at 0.6. With the centre
        // raised by 0.4 and a height of 1.2, it reaches from -0.2 to 1.0.
        water->transform().SetPosition({0, 0, 0.6f + 3});
        auto* volume = water->AddComponent<BoxCollider>();
        volume->SetSize({8, 1.2f, 6});
        volume->SetCenter({0, 0.4f, 0});
        volume->SetTrigger(true);
        // Lets the robot settle on the ground before a test begins to count.
        f.w.Step(20);
    }
};

} // namespace

TEST(Water, OnlyTheFormsBodyTouchingWaterLosesTheLevel) {
    Pond p;
    // Both combos held through, then every special: the fists, feet, sword and the base's wide
    // sphere all reach into the water, the robot's body does not.
    for (int type : {0, 2}) {
        p.pc->UpdateEnum(type);
        p.f.input.SetButton("FireBullets", true);
        // Holds the button long enough for a combo to run on to its later strikes; the 60 frames
        // after the release let the last one finish.
        p.f.w.Step(240);
        p.f.input.SetButton("FireBullets", false);
        p.f.w.Step(60);
    }
    p.pc->UpdateEnum(0);
    // Goes through the specials up to the controller's own limit, so one added later is covered
    // too.
    for (int special = 1; special <= p.pc->maxSpecialState; ++special) {
        p.pc->SpecialAttack(special);
        p.f.w.Step(90);
    }
    EXPECT_EQ(p.level->losses, 0);
    // The robot is still well short of the edge at 0.6, so the zero above was not won by a strike
    // that drove it backwards or sideways alone: its body had no reason to touch the water.
    EXPECT_LT(p.robot->transform().position().z, 0.25f); // it stood its ground

    // The same pond then has to cost the level once the robot walks in. This also shows that the
    // water was live during the strikes, and that staying in it counts once.
    p.f.input.SetAxis("Vertical", 1);
    p.f.w.Step(60);
    EXPECT_EQ(p.level->losses, 1);
}
