/*
 * Drives the robot's combat in a running game world, from the attack button to the damage that
 * arrives, and checks what the player's components do along the way. All tests but one build an
 * Arena, which loads a scene, finds the robot and lets it settle. A test then presses the button
 * or calls PlayerController, steps the world so that animation and physics act, and reads animator
 * states, hit lists or health. Opponents come in two kinds: DamageTaken keeps the amounts it is
 * sent, while EnemyHealthManager subtracts them from real health.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <set>

#include "GameFixture.h"
#include "combat/BulletScript.h"
#include "combat/CollisionCheck.h"
#include "combat/EnemyMelee.h"
#include "combat/HealthManager.h"
#include "combat/HitBoxDamage.h"
#include "combat/PlayerController.h"
#include "combat/ThirdPersonUserControl.h"
#include "level/EnemyHealthManager.h"
#include "platform/addons/CameraShake.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Template.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {

// Stands in for an enemy's health: records every "ReceiveDamage".
class DamageTaken : public Component {
    TRIFORM_COMPONENT(DamageTaken, Component)
public:
    // One entry per message, so the size counts contacts and the values show which damage figure
    // was used.
    std::vector<float> hits;
    void ReceiveDamage(float amount) { hits.push_back(amount); }
    // Damage arrives as a message looked up by name; without this entry the method would not be
    // found and hits would stay empty.
    static void Describe(TypeBuilder<DamageTaken>& t) { t.Method("ReceiveDamage", &DamageTaken::ReceiveDamage); }
};

// The pointers refer to objects owned by the world inside f, so they are good for as long as the
// Arena lives and nothing destroys the robot.
struct Arena {
    GameFixture f;
    SceneObject* player = nullptr;
    PlayerController* pc = nullptr;
    Animator* anim = nullptr;

    Arena() {
        TypeRegistry::Register<DamageTaken>();
        EXPECT_TRUE(f.StartAt("LocomotionTest"));
        player = f.w.world.Find("Player");
        pc = player->GetComponent<PlayerController>();
        anim = player->GetComponent<Animator>();
        f.w.Step(20); // settle on the ground
    }
    // A trigger volume on the enemy layer around the robot, so any armed hit box touches it.
    DamageTaken* EnemyAround(const char* name = "Enemy", int layer = 10, Vec3 size = {3, 3, 3}) {
        SceneObject* e = f.w.world.CreateObject(name);
        e->SetTag("Enemy");
        e->SetLayer(layer);
        // Raised by 1, the default cube of 3 reaches from 0.5 below the robot's position to 2.5
        // above it, and 1.5 to each side.
        e->transform().SetPosition(player->transform().position() + Vec3(0, 1, 0));
        auto* box = e->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(true);
        auto* animator = e->AddComponent<Animator>();
        // The flinch is an animator state, so this enemy needs a real enemy controller for Hit to
        // be seen.
        animator->SetController(AnimAssets::LoadController("anim/robot/enemy_melee.controller.json"));
        return e->AddComponent<DamageTaken>();
    }
    std::string State() const { return std::string(NameOf(anim->GetCurrentAnimatorStateInfo(0).name)); }
    // Holds the attack button until `state` plays, at most `frames` frames.
    bool HoldUntil(std::string_view state, int frames = 120) {
        // The button stays down on return, also after a timeout, so the combo goes on until the
        // caller lets go. A state that already plays returns at once, without a step.
        f.input.SetButton("FireBullets", true);
        for (int i = 0; i < frames && State() != state; ++i) f.w.Step();
        return State() == state;
    }
    void Release(int frames = 90) {
        f.input.SetButton("FireBullets", false);
        f.w.Step(frames);
    }
    HitBoxDamage* Box(ColliderType type) const {
        return pc->HitBoxDamageCache[static_cast<std::size_t>(pc->GiveIndex(type))].Get();
    }
};

SceneObject* MakeUi(TestWorld& w, const char* name, bool active) {
    SceneObject* o = w.world.CreateObject(name);
    o->SetActive(active);
    return o;
}

} // namespace

TEST(Combat, RobotCollectsItsHitBoxesDisarmedAndAligned) {
    Arena a;
    ASSERT_EQ(a.pc->HitBox.size(), 6u);
    ASSERT_EQ(a.pc->HitBoxDamageCache.size(), 6u);
    std::set<ColliderType> kinds;
    for (std::size_t i = 0; i < a.pc->HitBox.size(); ++i) {
        EXPECT_FALSE(a.pc->HitBox[i]->enabled());
        EXPECT_EQ(&a.pc->HitBox[i]->gameObject(), &a.pc->HitBoxDamageCache[i]->gameObject());
        EXPECT_EQ(a.pc->HitBoxDamageCache[i]->Control.Get(), a.pc);
        kinds.insert(a.pc->HitBoxDamageCache[i]->Type);
    }
    // A set drops duplicates, so six kinds among six boxes means that no type occurs twice and
    // GiveIndex has one answer for each.
    EXPECT_EQ(kinds.size(), 6u);
    // The sword model is hidden in melee, its hit box stays collected; a form change back
    // collects the same list again.
    a.player->SetActive(false);
    a.player->SetActive(true);
    EXPECT_EQ(a.pc->HitBox.size(), 6u);
    EXPECT_EQ(a.pc->GiveIndex(ColliderType::Sword), a.pc->GiveIndex(ColliderType::Sword));
    EXPECT_EQ(a.Box(ColliderType::Sword)->Type, ColliderType::Sword);
}

TEST(Combat, UpdateEnumSwitchesAttackTypeAndItsControls) {
    Arena a;
    SceneObject* punch = MakeUi(a.f.w, "PunchButton", false);
    SceneObject* fire = MakeUi(a.f.w, "FireButton", false);
    SceneObject* sword = a.pc->Sword.Get();
    ASSERT_NE(sword, nullptr);
    a.pc->PunchButton = punch;
    a.pc->FireBulletButton = fire;

    struct Case {
        int value;
        AttackType attack;
        bool punchShown, fireShown, swordShown;
    };
    // The rows run in order on one Arena, so each starts from what the row before left. 7 keeps
    // Shoot from the row with 1, and 0 finds the fire button shown by that same row and leaves it
    // shown. -1 then keeps Melee from the row with 0.
    const Case cases[] = {
        {2, AttackType::Sword, true, false, true},  {1, AttackType::Shoot, false, true, false},
        {7, AttackType::Shoot, false, true, false}, // out of range: unchanged
        {0, AttackType::Melee, true, true, false},  // melee leaves the fire button as it was
        {-1, AttackType::Melee, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        a.pc->UpdateEnum(c.value);
        EXPECT_EQ(a.pc->Attack, c.attack);
        EXPECT_EQ(punch->activeSelf(), c.punchShown);
        EXPECT_EQ(fire->activeSelf(), c.fireShown);
        EXPECT_EQ(sword->activeSelf(), c.swordShown);
    }

    // Picking a type while in shooting mode leaves shooting mode, in melee.
    SceneObject* cross = MakeUi(a.f.w, "CrossHair", true);
    a.pc->crossHair = cross;
    a.pc->shootingMode = true;
    a.pc->tpu->takeHorizontalInput = false;
    // 2 asks for the sword, but in shooting mode the number is not applied: the call ends that
    // mode, goes to Melee, hides the crosshair and the fire button and gives the stick its
    // horizontal input back.
    a.pc->UpdateEnum(2);
    EXPECT_EQ(a.pc->Attack, AttackType::Melee);
    EXPECT_FALSE(a.pc->shootingMode);
    EXPECT_TRUE(a.pc->tpu->takeHorizontalInput);
    EXPECT_FALSE(cross->activeSelf());
    EXPECT_FALSE(fire->activeSelf());
    EXPECT_TRUE(punch->activeSelf());
    EXPECT_FALSE(sword->activeSelf());
}

TEST(Combat, HoldingAttackChainsTheComboAndReleaseEndsIt) {
    struct Case {
        AttackType type;
        const char* first;
        const char* second;
        const char* finisher;
    };
    for (const Case& c : {Case{AttackType::Melee, "Melee1", "Melee2", "MeleeSpecial"},
                          Case{AttackType::Sword, "Sword1", "Sword2", "SwordSpecial"}}) {
        SCOPED_TRACE(c.first);
        Arena a;
        a.pc->UpdateEnum(static_cast<int>(c.type));
        ASSERT_TRUE(a.HoldUntil(c.first, 5));
        // Held on, the chain goes on to the second swing or the finisher.
        std::set<std::string> seen;
        for (int i = 0; i < 150; ++i) {
            a.f.w.Step();
            seen.insert(a.State());
        }
        // Either follow-up will do, since the test does not fix which one the combo picks. No
        // Grounded in the set shows that the chain had no gap.
        EXPECT_TRUE(seen.count(c.second) || seen.count(c.finisher));
        EXPECT_EQ(seen.count("Grounded"), 0u);
        a.Release(80);
        EXPECT_EQ(a.State(), "Grounded");
    }
}

TEST(Combat, ShootHoldsOnlyDrawTheSpecialNumber) {
    Arena a;
    a.pc->Attack = AttackType::Shoot;
    a.f.input.SetButton("FireBullets", true);
    a.f.w.Step(30);
    EXPECT_EQ(a.State(), "Grounded");
    EXPECT_FALSE(a.anim->GetBool("Melee"));
    EXPECT_FALSE(a.anim->GetBool("Sword"));
    // The number is drawn at random, so the range 0 to 9 is checked and not a value.
    const int special = a.anim->GetInteger("Special");
    EXPECT_GE(special, 0);
    EXPECT_LE(special, 9);
}

TEST(Combat, ArmedHitBoxDamagesTheFirstEnemyOncePerSwing) {
    Arena a;
    // Both volumes share one place and one layer, so a swing touches both and it is left open
    // which contact comes first.
    DamageTaken* one = a.EnemyAround("Enemy", 10);
    DamageTaken* two = a.EnemyAround("Enemy2", 10);
    const auto total = [&] { return one->hits.size() + two->hits.size(); };
    a.f.w.Step(10);
    EXPECT_EQ(total(), 0u); // nothing armed, nothing hurt

    // Two enemies in reach of one swing: the first contact spends the arming.
    ASSERT_TRUE(a.HoldUntil("Melee1", 5));
    // Letting go here keeps the combo from a second swing, which would arm a box again and add a
    // hit of its own.
    a.f.input.SetButton("FireBullets", false);
    for (int i = 0; i < 30 && total() == 0; ++i) a.f.w.Step();
    ASSERT_EQ(total(), 1u);
    DamageTaken* struck = one->hits.empty() ? two : one;
    EXPECT_EQ(struck->hits, std::vector<float>{20.0f}); // Melee1's table damage
    EXPECT_EQ(a.pc->Target.Get(), &struck->gameObject());
    a.f.w.Step(2);
    EXPECT_EQ(NameOf(struck->gameObject().GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).name), "Hit");
    // Well after the swing the total is still 1 and the boxes are off, so neither the second enemy
    // nor a lasting overlap adds damage.
    a.f.w.Step(60);
    EXPECT_EQ(total(), 1u);
    for (const auto& box : a.pc->HitBox) EXPECT_FALSE(box->enabled());

    // The next swing arms again.
    a.HoldUntil("Melee1", 120);
    a.Release(60);
    EXPECT_EQ(total(), 2u);
}

TEST(Combat, HitBoxesIgnoreOtherLayersAndTheRobotsGunGoesToTheLastTarget) {
    Arena a;
    // Layer 11 is one a punch does not hit, though the landing blast further down does.
    DamageTaken* blastOnly = a.EnemyAround("Tank", 11);
    ASSERT_TRUE(a.HoldUntil("Melee1", 5));
    a.Release(60);
    EXPECT_TRUE(blastOnly->hits.empty());
    EXPECT_EQ(a.pc->Target.Get(), nullptr);

    a.pc->ShootBullet(); // no target yet: nothing is sent
    EXPECT_TRUE(blastOnly->hits.empty());
    // Set by hand because the punch above made no target. ShootBullet sends its damage straight to
    // Target, so no particle has to touch anything.
    a.pc->Target = &blastOnly->gameObject();
    auto* bullets = a.f.w.world.CreateObject("Bullets")->AddComponent<ParticleSystem>();
    bullets->playOnAwake = false;
    bullets->Stop();
    a.pc->bullets = bullets;
    a.pc->Attack = AttackType::Shoot;
    a.pc->ShootBullet();
    EXPECT_EQ(blastOnly->hits, std::vector<float>{30.0f});
    EXPECT_TRUE(a.pc->groundShooting);
    EXPECT_TRUE(bullets->isEmitting());
    a.f.w.Step(); // button up: firing stops
    EXPECT_FALSE(a.pc->groundShooting);
    EXPECT_FALSE(bullets->isEmitting());
    EXPECT_FALSE(a.anim->GetBool("Shoot"));

    World::Current().Destroy(&blastOnly->gameObject());
    a.pc->GiveDamage(10); // a destroyed target takes nothing, and nothing breaks
}

TEST(Combat, SpecialAttackArmsItsHitBoxWithItsOwnDamageAndNoFlinch) {
    Arena a;
    DamageTaken* enemy = a.EnemyAround();
    HitBoxDamage* base = a.Box(ColliderType::Base);
    // The shake is looked for on mainCam, so the camera needs a CameraShake before the attack is
    // called.
    a.pc->mainCam = a.f.w.world.Find("CameraRig");
    auto* shake = a.pc->mainCam->AddComponent<CameraShake>();
    a.pc->SpecialAttack(2); // Special2 arms the base
    EXPECT_TRUE(shake->shaking());
    EXPECT_EQ(a.pc->chacheIndexforSpecial, 2);
    // Arming a special adds a listener to the box; the count of 1 here and 0 at the end shows that
    // the swing removes what it added.
    EXPECT_EQ(base->TriggerEnterListenerCount(), 1u);
    EXPECT_EQ(a.anim->GetInteger("SpecialBase"), 2);
    a.f.w.Step(3);
    EXPECT_EQ(a.State(), "Special2");
    EXPECT_EQ(a.anim->GetInteger("SpecialBase"), 0); // not started again
    a.f.w.Step(90);
    ASSERT_EQ(enemy->hits, std::vector<float>{40.0f}); // the base's own amount, not the table's 60
    EXPECT_NE(NameOf(enemy->gameObject().GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).name), "Hit");
    EXPECT_EQ(a.State(), "Grounded");
    EXPECT_EQ(base->TriggerEnterListenerCount(), 0u);
    EXPECT_FALSE(base->IsSpecial);
    EXPECT_FALSE(a.pc->HitBox[static_cast<std::size_t>(a.pc->GiveIndex(ColliderType::Base))]->enabled());
}

TEST(Combat, RandomSpecialDrawsWithinTheCountAndBadNumbersAreRefused) {
    Arena a;
    std::set<int> drawn;
    // With three equally likely numbers, the chance that 200 draws miss one is about 2 in 10 to
    // the power 35, so the exact set can be expected.
    for (int i = 0; i < 200; ++i) {
        a.pc->SpecialAttack();
        drawn.insert(a.pc->chacheIndexforSpecial);
    }
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3}));
    // The world was not stepped, so no swing ended and the listeners of the 200 calls are still
    // attached.
    for (const auto& box : a.pc->HitBoxDamageCache) box->RemoveAllTriggerEnterListeners();

    a.pc->chacheIndexforSpecial = 1;
    a.pc->SpecialAttack(4); // the table has three entries
    EXPECT_EQ(a.pc->chacheIndexforSpecial, 1);
    EXPECT_TRUE(a.f.w.log.Contains(LogLevel::Warning, "special attack 4"));
}

TEST(Combat, TrailHooksSetAndRestoreTheTimeScale) {
    Arena a;
    WeaponTrail* trail = a.pc->Trail.Get();
    ASSERT_NE(trail, nullptr); // on the sword
    a.pc->ShowTrail(0.4f);
    EXPECT_TRUE(trail->emit);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.4f);
    a.pc->HideTrail();
    EXPECT_FALSE(trail->emit);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);

    // The slow finisher cut short by death: the slow motion ends with the swing.
    a.pc->UpdateEnum(static_cast<int>(AttackType::Sword));
    // Played directly, so no button is needed; 12 frames later the clip has switched the trail on
    // and slowed time to 0.75.
    a.anim->Play("SwordSpecial");
    a.f.w.Step(12);
    ASSERT_TRUE(trail->emit);
    ASSERT_FLOAT_EQ(Time::TimeScale(), 0.75f);
    a.player->SendMessage("ApplyDamage", Arg::Float(5000));
    a.f.w.Step(3);
    EXPECT_EQ(a.State(), "Dead");
    EXPECT_FALSE(trail->emit);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
}

TEST(Combat, RobotDeathStopsItsCombatAndPlaysDead) {
    Arena a;
    auto* health = a.player->GetComponent<HealthManager>();
    ASSERT_NE(health, nullptr);
    // Damage equal to the remaining health must already kill. The two components are off at once,
    // before a step.
    a.player->SendMessage("ApplyDamage", Arg::Float(health->playerHealth));
    EXPECT_TRUE(health->PlayerDead);
    EXPECT_FALSE(a.pc->enabled());
    EXPECT_FALSE(a.pc->tpu->enabled());
    a.f.w.Step(10);
    EXPECT_EQ(a.State(), "Dead");
    a.f.input.SetButton("FireBullets", true);
    a.f.w.Step(30);
    EXPECT_EQ(a.State(), "Dead");
}

TEST(Combat, AttackTableClipsReplaceTheirSlotsOnce) {
    GameFixture f;
    // Two rows name the slot Melee1: the first puts special3 there, the second melee2.
    const char* scene = R"({ "scene": "T", "objects": [ { "template": "robot", "name": "Player",
        "components": [ { "type": "PlayerController", "BaseAttackAnimationOverrideController": [
            { "ClipName": "Melee1", "Type": "RightHand", "Clip": "anim/robot/special3.clip.json", "Damage": 5 },
            { "ClipName": "Melee1", "Type": "LeftHand", "Clip": "anim/robot/melee2.clip.json", "Damage": 7 } ] } ] } ] })";
    ASSERT_TRUE(f.w.Load(scene));
    f.w.Step();
    auto* anim = f.w.world.Find("Player")->GetComponent<Animator>();
    const auto& ctrl = *anim->controller.asset;
    const int layer = 0;
    const int state = ctrl.State(layer, InternName("Melee1"));
    ASSERT_GE(state, 0);
    const auto& motion = ctrl.layers[layer].states[static_cast<std::size_t>(state)].motion;
    // The later entry for the same slot wins.
    EXPECT_EQ(ctrl.clips[static_cast<std::size_t>(motion.clip)]->file, "anim/robot/melee2.clip.json");
    // The shared controller asset is left as it was.
    std::string why;
    auto shared = AnimAssets::Controller("anim/robot/robot.controller.json", &why);
    ASSERT_TRUE(shared);
    EXPECT_NE(shared.get(), &ctrl);
    // The same clip index in the shared asset still leads to melee1, so the robot's override went
    // into a copy.
    EXPECT_EQ(shared->clips[static_cast<std::size_t>(motion.clip)]->file, "anim/robot/melee1.clip.json");
    EXPECT_FALSE(f.w.log.Contains(LogLevel::Warning, "plays no clip"));
}

TEST(Combat, LandingBlastHurtsBothEnemyLayersOnceAndBlowsPropsAway) {
    Arena a;
    auto enemyOn = [&](const char* name, int layer, Vec3 at) {
        SceneObject* e = a.f.w.world.CreateObject(name);
        e->SetLayer(layer);
        e->transform().SetPosition(at);
        e->AddComponent<BoxCollider>();
        auto* h = e->AddComponent<EnemyHealthManager>();
        h->Health = h->TotalHealth = 2000;
        return h;
    };
    // All three stand within the blast's radius of 3, at distances 0, 1 and 1, so the layer alone
    // decides: 10 and 11 are hurt, 0 is not.
    EnemyHealthManager* soldier = enemyOn("Soldier", 10, {10, 0.5f, 10});
    EnemyHealthManager* tank = enemyOn("Tank", 11, {11, 0.5f, 10});
    EnemyHealthManager* bystander = enemyOn("Bystander", 0, {9, 0.5f, 10});
    SceneObject* prop = a.f.w.world.CreateObject("Barrel");
    prop->SetLayer(8);
    prop->transform().SetPosition({10, 0.5f, 12});
    auto* propBody = prop->AddComponent<Rigidbody>();
    propBody->useGravity = false;
    prop->AddComponent<BoxCollider>();

    SceneObject* blast = a.f.w.world.CreateObject("LandingBlast");
    blast->SetActive(false); // switched on at the landing
    blast->transform().SetPosition({10, 0.5f, 10});
    blast->AddComponent<Rigidbody>()->isKinematic = true;
    auto* volume = blast->AddComponent<SphereCollider>();
    volume->radius = 3;
    volume->isTrigger = true;
    blast->AddComponent<CollisionCheck>();
    blast->SetActive(true);
    a.f.w.Step(5);
    // 500 off 2000 leaves 1500; a second hit within the five frames would show as 1000.
    EXPECT_FLOAT_EQ(soldier->Health, 1500);
    EXPECT_FLOAT_EQ(tank->Health, 1500);
    EXPECT_FLOAT_EQ(bystander->Health, 2000);
    EXPECT_GT(propBody->velocity().z, 0.1f); // pushed away from the blast's centre
}

TEST(Combat, BulletStrikePlacesTheHitEffect) {
    Arena a;
    SceneObject* wall = a.f.w.world.CreateObject("Wall");
    wall->transform().SetPosition({0, 1, 30});
    // The wall is 1 thick around z 30, so its near face, where the effect must appear, is at 29.5.
    wall->AddComponent<BoxCollider>()->SetSize({10, 10, 1});
    SceneObject* effect = a.f.w.world.CreateObject("Sparks");
    effect->AddComponent<ParticleSystem>()->playOnAwake = false;

    SceneObject* gun = a.f.w.world.CreateObject("Bullets");
    gun->transform().SetPosition({0, 1, 25});
    auto* bullets = gun->AddComponent<ParticleSystem>();
    bullets->collision = true;
    // No spread and no start radius: the particles fly straight at the wall, 4.5 away, which takes
    // 0.225 s at speed 20.
    bullets->angle = 0;
    bullets->radius = 0;
    bullets->startSpeed = 20;
    bullets->rateOverTime = 30;
    auto* script = gun->AddComponent<BulletScript>();
    script->hitEffect = effect;
    a.f.w.Step(30);
    EXPECT_NEAR(effect->transform().position().z, 29.5f, 0.05f);
    EXPECT_TRUE(effect->GetComponent<ParticleSystem>()->isPlaying());
}

namespace {

// A close-combat enemy from the game's template, standing where it stops to swing at the robot
// (its AttackRange from the robot's body plus the arrival slack), `degrees` to the right of the robot's facing. Its AI
// is off: the test is about the robot's reach, not the enemy's moves.
EnemyHealthManager* EnemyAtStoppingDistance(Arena& a, float degrees) {
    SceneObject* e = Instantiate("enemy", {0, 0, 50}, QuatIdentity());
    auto* ai = e->GetComponent<EnemyMelee>();
    ai->SetEnabled(false);
    const float r = glm::radians(degrees);
    // A unit vector measured from world +z: 0 degrees gives (0, 0, 1), 30 gives (0.5, 0, 0.87).
    // This takes the robot to face +z, as in a fresh Arena.
    const Vec3 out(std::sin(r), 0, std::cos(r));
    e->transform().SetPosition(a.player->transform().position() + out * (ai->AttackRange + 0.02f));
    // The reach is to the robot's body: out by its width to where the enemy really stops.
    const float short_ = ai->AttackRange + 0.02f - ai->GapTo(*a.player);
    e->transform().SetPosition(e->transform().position() + out * short_);
    e->transform().SetEulerAngles({0, 180 + degrees, 0});
    auto* health = e->GetComponent<EnemyHealthManager>();
    health->Health = health->TotalHealth = 10000;
    return health;
}

} // namespace

TEST(Combat, EveryAttackLandsOnAnEnemyAtItsStoppingDistanceAheadOrToTheSide) {
    struct Case {
        const char* state;
        int special; // 0: a combo step played directly
    };
    const Case cases[] = {{"Melee1", 0}, {"Melee2", 0}, {"MeleeSpecial", 0}, {"Sword1", 0}, {"Sword2", 0},
                          {"SwordSpecial", 0}, {"Special1", 1}, {"Special2", 2}, {"Special3", 3}};
    // Three angles by nine attacks make 27 runs, each in a fresh Arena so that no turn or damage
    // carries over.
    for (const float degrees : {0.0f, 30.0f, -30.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(degrees));
            Arena a;
            EnemyHealthManager* enemy = EnemyAtStoppingDistance(a, degrees);
            a.f.w.Step();
            // The sword is inactive in melee, so its swings need the switch first.
            if (std::string_view(c.state).starts_with("Sword")) a.pc->UpdateEnum(static_cast<int>(AttackType::Sword));
            if (c.special) a.pc->SpecialAttack(c.special);
            else a.anim->Play(c.state);
            a.f.w.Step(3);
            ASSERT_EQ(a.State(), c.state);
            a.f.w.Step(60);
            // Any loss counts, as the amount differs from attack to attack. The turn check below
            // wraps the angle: a yaw of 330 for -30 gives a difference of 360, which remainder
            // makes 0.
            EXPECT_LT(enemy->Health, 10000.0f);
            // The swing turned the robot to face it.
            EXPECT_NEAR(std::remainder(a.player->transform().eulerAngles().y - degrees, 360.0f), 0.0f, 1.0f);
        }
    }
}

TEST(Combat, TheSoftLockPicksTheNearestLiveEnemyInItsConeOnly) {
    Arena a;
    auto enemyAt = [&](Vec3 offset, float health) {
        SceneObject* e = Instantiate("enemy", a.player->transform().position() + offset, QuatIdentity());
        e->GetComponent<EnemyMelee>()->SetEnabled(false);
        auto* h = e->GetComponent<EnemyHealthManager>();
        h->Health = health;
        return e;
    };
    const float c65 = std::cos(glm::radians(65.0f)), s65 = std::sin(glm::radians(65.0f));
    // These four each fail one condition: angle, distance, health, and again angle for the one
    // behind.
    enemyAt({s65 * 1.0f, 0, c65 * 1.0f}, 80); // nearest, but 65 degrees off
    enemyAt({0, 0, 2.7f}, 80);                // ahead, beyond 2.5 m
    enemyAt({-0.3f, 0, 1.2f}, 0);             // in the cone, no health left
    enemyAt({0, 0, -1.0f}, 80);               // behind
    SceneObject* target = enemyAt({-1.2f, 0, 1.6f}, 80); // 37 degrees left, 2 m
    a.f.w.Step(2);
    a.pc->LockOnNearestEnemy();
    EXPECT_EQ(a.pc->LockTarget(), target);
    a.f.w.Step(10);
    const Vec3 facing = a.player->transform().eulerAngles();
    // The offset of -1.2 across and 1.6 ahead lies atan(1.2 / 1.6) = 36.87 degrees to the left, at
    // distance 2, so the yaw is read as 323.13.
    EXPECT_NEAR(facing.y, 360.0f - 36.87f, 1.0f);
    EXPECT_NEAR(std::remainder(facing.x, 360.0f), 0.0f, 1e-3f); // turned about the vertical only
    EXPECT_NEAR(std::remainder(facing.z, 360.0f), 0.0f, 1e-3f);
    EXPECT_EQ(a.pc->LockTarget(), nullptr); // facing it: the stick steers again

    // Nothing in the cone: no turn.
    World::Current().Destroy(target);
    a.player->transform().SetEulerAngles({0, 0, 0});
    a.f.w.Step(2);
    a.pc->LockOnNearestEnemy();
    EXPECT_EQ(a.pc->LockTarget(), nullptr);

    // One that dies while the robot turns to it lets go at once.
    const float s50 = std::sin(glm::radians(50.0f)), c50 = std::cos(glm::radians(50.0f));
    // 50 degrees is inside the cone, where 65 was not, and far enough round that the turn is still
    // going on when the enemy dies.
    SceneObject* dying = enemyAt({s50 * 1.5f, 0, c50 * 1.5f}, 80);
    a.f.w.Step(2);
    a.pc->LockOnNearestEnemy();
    ASSERT_EQ(a.pc->LockTarget(), dying);
    a.f.w.Step(2);
    dying->GetComponent<EnemyHealthManager>()->Health = 0;
    a.f.w.Step();
    const float yaw = a.player->transform().eulerAngles().y;
    EXPECT_EQ(a.pc->LockTarget(), nullptr);
    // The turn has begun but not reached 50. Five more steps must leave the yaw as it is, so
    // letting go also stops the turn.
    EXPECT_GT(yaw, 5.0f);
    EXPECT_LT(yaw, 45.0f);
    a.f.w.Step(5);
    EXPECT_FLOAT_EQ(a.player->transform().eulerAngles().y, yaw);
}
