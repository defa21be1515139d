/*
 * Plays out melee fights in a running game world and judges the enemy by what the player would
 * notice: position, heading, animator state, health lost and who holds the turn to attack. A
 * fixture loads the scene, finds the player and adds enemies. Tests then tune the enemies' public
 * fields, step the world frame by frame, and read the results back. Steps last a sixtieth of a
 * second, so 60 * 4 means four seconds. The distance tests instead switch the enemy off and call
 * its gap measurement directly, so nothing moves between checks.
 */
#include "combat/EnemyMelee.h"

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "combat/HealthManager.h"
#include "level/EnemyHealthManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Template.h"
#include "platform/math/Math.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {

// One scene with its player and the enemies added so far. The pointers are borrowed from the world
// inside the fixture, so they hold only while that world keeps the objects.
struct Fight {
    GameFixture f;
    SceneObject* player = nullptr;
    HealthManager* health = nullptr;
    std::vector<EnemyMelee*> enemies;

    Fight() {
        EXPECT_TRUE(f.StartAt("LocomotionTest"));
        player = f.w.world.Find("Player");
        health = player->GetComponent<HealthManager>();
    }
    // Builds an enemy by hand with no collider or rigidbody of its own, so what it does in these
    // tests comes from its components and not from bumping into things. Names count up from
    // Brawler1 with the size of the list. Fields are set before the next step, and callers may
    // change more of them on the returned pointer until then.
    EnemyMelee* Add(Vec3 at, float cooldown = 1.0f) {
        SceneObject* enemy = f.w.world.CreateObject("Brawler" + std::to_string(enemies.size() + 1));
        enemy->SetTag("Enemy");
        enemy->SetLayer(10);
        enemy->transform().SetPosition(at);
        enemy->AddComponent<Animator>()->SetController(AnimAssets::LoadController("anim/robot/enemy_melee.controller.json"));
        auto* hp = enemy->AddComponent<EnemyHealthManager>();
        hp->Health = hp->TotalHealth = 1000;
        auto* melee = enemy->AddComponent<EnemyMelee>();
        melee->AttackCooldown = cooldown;
        melee->Damage = 25;
        enemies.push_back(melee);
        return melee;
    }
    static Animator& Anim(EnemyMelee* e) { return *e->gameObject().GetComponent<Animator>(); }
    static std::string State(EnemyMelee* e) { return std::string(NameOf(Anim(e).GetCurrentAnimatorStateInfo(0).name)); }
    // Level distance from pivot to pivot, ignoring height. This differs from EnemyMelee::GapTo,
    // which stops at the target's collider: a car whose nose is 2 m ahead of its pivot reads 2 m
    // further here.
    float Gap(const EnemyMelee* e) const {
        Vec3 d = e->transform().position() - player->transform().position();
        d.y = 0;
        return glm::length(d);
    }
    // Steps until `done` or `frames` run out; true when done.
    template <class F>
    bool Until(F done, int frames) {
        // Asks before each step, so a condition that already holds costs no frame, and the last
        // question comes after the last step. With 240 frames that is up to 240 steps and 241
        // checks, so `done` should have no side effects.
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            f.w.Step();
        }
        return done();
    }
};

} // namespace

TEST(EnemyMelee, ClosesInAndWindsUpInViewBeforeEachBlow) {
    Fight d;
    EnemyMelee* e = d.Add({0, 0, 6});
    d.f.w.Step();
    // Read after the first step, so that anything the player's components set up on that step is
    // already in the number.
    const float start = d.health->playerHealth;
    d.f.w.Step(30);
    EXPECT_LT(d.Gap(e), 6.0f);
    EXPECT_GT(Fight::Anim(e).GetFloat("Forward"), 0.5f);
    // A heading of half a turn may read as 180 or -180, hence the absolute value.
    EXPECT_NEAR(std::fabs(e->transform().eulerAngles().y), 180.0f, 5.0f); // turned toward -z

    // Every blow comes WindUpTime + HitDelay after the wind-up pose began, and none without one.
    std::vector<double> windUps, blows;
    // A blow is seen as a drop in health from one frame to the next. `last` must follow every
    // frame, or one blow would be counted again on each later frame.
    float last = d.health->playerHealth;
    bool winding = false;
    for (int frame = 0; frame < 60 * 7; ++frame) {
        d.f.w.Step();
        const bool now = Fight::State(e) == "WindUp";
        // Only the frame that enters the pose is noted. A pose held for 30 frames still adds one
        // time, which keeps the list in step with the blows.
        if (now && !winding) windUps.push_back(Time::Now());
        winding = now;
        if (d.health->playerHealth < last) blows.push_back(Time::Now());
        last = d.health->playerHealth;
    }
    EXPECT_NEAR(e->GapTo(*d.player), e->AttackRange, 0.1f);
    ASSERT_GE(blows.size(), 2u);
    // One wind-up more than the blows is fine, since the run may end in the middle of one. Fewer
    // would mean a blow without warning, and the loop below would read past the end.
    ASSERT_GE(windUps.size(), blows.size());
    for (std::size_t i = 0; i < blows.size(); ++i)
        EXPECT_NEAR(blows[i] - windUps[i], e->WindUpTime + e->HitDelay, 0.1) << "blow " << i;
    // With Damage at 25, the total lost must be whole blows: 50 or 75 leaves no remainder, while a
    // partial hit or damage from elsewhere would.
    EXPECT_EQ(std::fmod(start - d.health->playerHealth, 25.0f), 0.0f);
    // Turns come no faster than wind-up, swing, recovery and cooldown.
    for (std::size_t i = 1; i < blows.size(); ++i)
        EXPECT_GT(blows[i] - blows[i - 1], e->WindUpTime + e->HitDelay + e->AttackCooldown) << i;
}

// The reach is measured to the form's body: a car's length keeps no enemy off it, and every form
// is hit from the same gap, from the front and from the side.
TEST(EnemyMelee, HitsWhicheverFormIsActiveFromAttackRangeOfItsBody) {
    // One form to be attacked and the side the enemy comes from. Starting on the z axis meets the
    // form's length, starting on the x axis its width.
    struct Case {
        const char* form; // a template, or empty for the robot
        Vec3 from;        // where the enemy starts, the form facing +z
    };
    const Case cases[] = {{"", {0, 0, 6}}, {"forms/car", {0, 0, 7}}, {"forms/car", {6, 0, 0}},
                          {"forms/formula_car", {0, 0, -7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(*c.form ? c.form : "robot") + " from " + std::to_string(c.from.x) + "," +
                     std::to_string(c.from.z));
        Fight d;
        SceneObject* form = d.player;
        if (*c.form) {
            form = Instantiate(c.form, {0, 0, 0}, QuatIdentity());
            ASSERT_NE(form, nullptr);
            // The robot is switched off so that the new form is the only one active, which is the
            // one the enemy has to pick. Health is then read from that form and not from the
            // robot.
            d.player->SetActive(false);
        }
        auto* health = form->GetComponent<HealthManager>();
        ASSERT_NE(health, nullptr);
        d.f.w.Step();
        // The game's own enemy: a solid body that the car's body stops.
        EnemyMelee* e = Instantiate("enemy", c.from, QuatIdentity())->GetComponent<EnemyMelee>();
        const float start = health->playerHealth;
        // Stops on the very frame the first blow lands, so the distances below are those the blow
        // was struck from and not where the enemy moved to afterwards.
        ASSERT_TRUE(d.Until([&] { return health->playerHealth < start; }, 60 * 8)) << "never hit";
        EXPECT_NEAR(e->GapTo(*form), e->AttackRange, 0.15f);
        // From the pivot that is the form's half-extent further on.
        Vec3 pivot = e->transform().position() - form->transform().position();
        pivot.y = 0;
        const auto* box = form->GetComponent<BoxCollider>();
        // Picks the half-extent on the side of approach. From {6, 0, 0} z is zero, so the box's x
        // size counts; from {0, 0, 7} its z size does. The robot has no box and gets 0.3 as its
        // radius.
        const float half = box ? (std::fabs(c.from.z) > 0 ? box->size.z : box->size.x) * 0.5f : 0.3f;
        EXPECT_NEAR(glm::length(pivot), e->AttackRange + half, 0.3f);
    }
}

// The gap to a body, seen from above, for the shapes a form may stand in.
TEST(EnemyMelee, GapIsToTheNearestSolidColliderOfTheTargetItself) {
    Fight d;
    EnemyMelee* e = d.Add({0, 0, 0});
    // Switched off so it stays at the origin. The expected gaps are then just the distance to the
    // target less what its body takes up.
    e->SetEnabled(false);
    struct Case {
        const char* shape;
        Vec3 at;
        float yaw;
        float gap;
    };
    const Case cases[] = {
        {"box", {0, 0, 5}, 0, 3.0f},        // 4 m long: its near end is 2 m short of the pivot
        {"box", {5, 0, 0}, 0, 4.0f},        // 2 m wide
        {"box", {5, 0, 0}, 90, 3.0f},       // turned: the long side faces the enemy
        {"box", {0, 0, 0.5f}, 0, 0.0f},     // standing in it
        {"capsule", {0, 0, 5}, 0, 4.5f},
        {"tall capsule", {0, 0, 5}, 0, 4.5f}, // stretched 3x upright: its radius is as wide as before
        {"sphere", {3, 0, 4}, 0, 4.2f},
        {"trigger", {0, 0, 5}, 0, 5.0f},    // a hit box is not a body
        {"disabled", {0, 0, 5}, 0, 5.0f},
        {"none", {0, 0, 5}, 0, 5.0f},
        {"child", {0, 0, 5}, 0, 5.0f},      // only the object's own colliders
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " yaw " + std::to_string(c.yaw));
        // Targets of earlier cases stay in the world, some at the same spot and with the same
        // name. The check goes by pointer, so they must have no influence on the result.
        SceneObject* t = d.f.w.world.CreateObject(std::string("Target_") + c.shape);
        t->transform().SetPosition(c.at);
        t->transform().SetEulerAngles({0, c.yaw, 0});
        const std::string shape = c.shape;
        if (shape == "box" || shape == "trigger" || shape == "disabled") {
            auto* box = t->AddComponent<BoxCollider>();
            box->size = {2, 1, 4};
            box->center = {0, 0.5f, 0};
            box->isTrigger = shape == "trigger";
            if (shape == "disabled") box->SetEnabled(false);
        } else if (shape == "capsule" || shape == "tall capsule") {
            t->AddComponent<CapsuleCollider>()->radius = 0.5f;
            // The scale comes after the radius is set. Only the height grows, so seen from above
            // the gap stays 5 - 0.5 = 4.5; taking the largest scale for the radius would give 5 -
            // 1.5 = 3.5.
            if (shape == "tall capsule") t->transform().SetLocalScale({1, 3, 1});
        } else if (shape == "sphere") {
            // The target at (3, 0, 4) is 5 m away on the diagonal, so the radius of 0.8 leaves
            // 4.2.
            t->AddComponent<SphereCollider>()->radius = 0.8f;
        } else if (shape == "child") {
            SceneObject* part = d.f.w.world.CreateObject("Part");
            part->transform().SetParent(&t->transform(), false);
            // The same box as in the first case. Were the child's collider counted, the gap would
            // be 3 and not the 5 m to the pivot.
            part->AddComponent<BoxCollider>()->size = {2, 1, 4};
        }
        EXPECT_NEAR(e->GapTo(*t), c.gap, 1e-3f);
    }
}

// Changes one target's colliders in place and measures again without a step in between, except at
// the end. Any list of colliders kept between calls would have to notice each change at once. With
// both present the nearer surface counts: 3.0 from the box beats 4.5 from the capsule.
TEST(EnemyMelee, GapFollowsTheTargetsCollidersAsTheyComeGoAndSwitch) {
    Fight d;
    EnemyMelee* e = d.Add({0, 0, 0});
    e->SetEnabled(false);
    SceneObject* t = d.f.w.world.CreateObject("Target");
    t->transform().SetPosition({0, 0, 5});
    EXPECT_NEAR(e->GapTo(*t), 5.0f, 1e-3f); // no collider yet: the pivot
    auto* capsule = t->AddComponent<CapsuleCollider>();
    capsule->radius = 0.5f;
    EXPECT_NEAR(e->GapTo(*t), 4.5f, 1e-3f);
    auto* box = t->AddComponent<BoxCollider>();
    box->size = {2, 1, 4};
    EXPECT_NEAR(e->GapTo(*t), 3.0f, 1e-3f);
    box->SetEnabled(false);
    EXPECT_NEAR(e->GapTo(*t), 4.5f, 1e-3f);
    box->SetEnabled(true);
    box->isTrigger = true;
    EXPECT_NEAR(e->GapTo(*t), 4.5f, 1e-3f);
    box->isTrigger = false;
    EXPECT_NEAR(e->GapTo(*t), 3.0f, 1e-3f);
    d.f.w.world.Destroy(box);
    EXPECT_NEAR(e->GapTo(*t), 4.5f, 1e-3f);
    d.f.w.world.Destroy(capsule);
    // The step lets the frame after the removal run, so the gap is also checked once the world has
    // moved on with no collider left.
    d.f.w.Step();
    EXPECT_NEAR(e->GapTo(*t), 5.0f, 1e-3f);
}

TEST(EnemyMelee, TurnsFromTheHeadingItHasAfterATeleportOrAParentTurn) {
    // Facing the player it writes the same heading every step; a rotation set from outside must
    // be the one it turns on from, at its turn speed.
    for (const bool teleport : {true, false}) {
        SCOPED_TRACE(teleport ? "teleport" : "parent turn");
        Fight d;
        SceneObject* group = d.f.w.world.CreateObject("Group");
        // The enemy sits right on the group's pivot, 8 m up the z axis from the player. Turning
        // the group therefore changes its heading but not its place, and facing the player stays
        // 180 degrees.
        group->transform().SetPosition(d.player->transform().position() + Vec3(0, 0, 8));
        SceneObject* enemy = d.f.w.world.CreateObject("Brawler");
        enemy->transform().SetParent(&group->transform(), false);
        auto* melee = enemy->AddComponent<EnemyMelee>();
        melee->TurnSpeed = 60;
        melee->MoveSpeed = 0; // turns where it stands
        melee->CircleSpeed = 0;
        // Four seconds at 60 degrees a second allow 240 degrees, enough for the half turn it
        // starts with.
        d.f.w.Step(240);
        const auto heading = [&] { return enemy->transform().eulerAngles().y; };
        ASSERT_NEAR(heading(), 180.0f, 0.01f);
        if (teleport)
            enemy->transform().SetRotation(QuatFromEuler({0, 90, 0}));
        else
            group->transform().SetRotation(QuatFromEuler({0, -90, 0}));
        // Both ways end at the same heading: set directly to 90, or 180 of its own less the 90 its
        // parent turned. The checks after this can then be shared.
        ASSERT_NEAR(heading(), 90.0f, 0.01f);
        d.f.w.Step(6); // 0.1 s: 6 degrees
        EXPECT_NEAR(heading(), 96.0f, 1.3f);
        d.f.w.Step(60);
        EXPECT_NEAR(heading(), 156.0f, 1.3f);
        // From 156 only 24 degrees remain, 0.4 s of turning. The rest of the three seconds shows
        // that it stops at 180 and does not swing past.
        d.f.w.Step(180);
        EXPECT_NEAR(heading(), 180.0f, 0.01f);
    }
}

TEST(EnemyMelee, AFlinchDuringTheWindUpCostsTheSwing) {
    Fight d;
    EnemyMelee* e = d.Add({0, 0, 2});
    ASSERT_TRUE(d.Until([&] { return e->WindingUp(); }, 240));
    EXPECT_TRUE(e->Threatening());
    EXPECT_TRUE(e->HasToken());
    const float before = d.health->playerHealth;
    // Goes through the animator and not through damage, so the enemy has to notice the flinch from
    // its animation.
    Fight::Anim(e).SetTrigger("Hit"); // what the robot's blow does
    d.f.w.Step(10);
    EXPECT_FALSE(e->WindingUp());
    EXPECT_FALSE(e->HasToken()) << "the turn passes on";
    d.f.w.Step(45); // past when the blow would have landed
    EXPECT_FLOAT_EQ(d.health->playerHealth, before);

    // Flinched after the swing began, before its blow: that blow is lost too, not held over.
    ASSERT_TRUE(d.Until([&] { return e->phase() == EnemyMelee::Phase::Striking && e->Threatening(); }, 300));
    const float swung = d.health->playerHealth;
    Fight::Anim(e).SetTrigger("Hit");
    d.f.w.Step(60);
    EXPECT_FLOAT_EQ(d.health->playerHealth, swung);
}

TEST(EnemyMelee, AtMostMaxAttackersSwingAtOnceAndEveryoneGetsATurn) {
    Fight d;
    for (int i = 0; i < 5; ++i) {
        // Five enemies evenly round a circle of 4 m: the second stands at 72 degrees, about (3.8,
        // 0, 1.2). None has a head start by distance.
        const float a = glm::radians(72.0f * static_cast<float>(i));
        d.Add({4 * std::sin(a), 0, 4 * std::cos(a)}, 0.5f)->MaxAttackers = 2;
    }
    std::vector<bool> hadTurn(d.enemies.size(), false);
    int mostAtOnce = 0, mostClose = 0;
    for (int frame = 0; frame < 60 * 14; ++frame) {
        d.f.w.Step();
        int attacking = 0, close = 0;
        for (std::size_t i = 0; i < d.enemies.size(); ++i) {
            EnemyMelee* e = d.enemies[i];
            // Both counts hang on the `if` through the comma: the number attacking in this frame,
            // and a mark that lasts for the whole run.
            if (e->HasToken()) ++attacking, hadTurn[i] = true;
            if (e->GapTo(*d.player) < e->AttackRange + 0.3f) ++close;
        }
        mostAtOnce = std::max(mostAtOnce, attacking);

        mostClose = std::max(mostClose, close);
    }
    // Equality checks both sides: the limit is never passed, and two do attack together at some
    // point.
    EXPECT_EQ(mostAtOnce, 2);
    EXPECT_LE(mostClose, 2) << "the others wait their turn on the ring";
    for (std::size_t i = 0; i < hadTurn.size(); ++i) EXPECT_TRUE(hadTurn[i]) << "enemy " << i;
}

TEST(EnemyMelee, WaitingEnemiesSpreadOutRatherThanQueue) {
    Fight d;
    EnemyMelee* first = d.Add({0, 0, 4}, 30);
    // The two start 0.6 m apart, half of what is asked for at the end, so they must have moved
    // away from each other to pass.
    for (float x : {0.3f, -0.3f}) d.Add({x, 0, 4.2f}, 30);
    for (EnemyMelee* e : d.enemies) {
        e->MaxAttackers = 1;
        e->CircleSpeed = 0; // only keeping apart moves them
    }
    d.f.w.Step(60 * 4);
    for (std::size_t i = 0; i < d.enemies.size(); ++i)
        for (std::size_t j = i + 1; j < d.enemies.size(); ++j) {
            // The first enemy is left out, as it may be at the player for its turn. That leaves
            // the single pair 1 and 2.
            if (d.enemies[i] == first || d.enemies[j] == first) continue;
            Vec3 gap = d.enemies[i]->transform().position() - d.enemies[j]->transform().position();
            gap.y = 0;
            EXPECT_GT(glm::length(gap), 1.2f) << i << " and " << j;
        }
}

TEST(EnemyMelee, WaitingEnemiesCircleAndFlankersWorkRoundBehindThePlayer) {
    Fight d;
    EnemyMelee* first = d.Add({0, 0, 3});
    first->MaxAttackers = 1;
    first->AttackCooldown = 30; // holds the turn's cooldown long, so the other only circles
    EnemyMelee* flanker = d.Add({1, 0, 5});
    flanker->MaxAttackers = 1;
    flanker->Flank = 1;
    flanker->AttackCooldown = 30;
    d.f.w.Step(60 * 6);
    // Straight behind the player, flattened to the ground. A dot product above 0.8 allows about 37
    // degrees to either side of it.
    const Vec3 back = -Vec3(d.player->transform().forward().x, 0, d.player->transform().forward().z);
    const Vec3 out = flanker->transform().position() - d.player->transform().position();
    EXPECT_NEAR(d.Gap(flanker), flanker->CircleRadius, 0.6f);
    EXPECT_GT(glm::dot(glm::normalize(Vec3(out.x, 0, out.z)), glm::normalize(back)), 0.8f) << "behind the player";
}

TEST(EnemyMelee, ARaisedGuardSoftensBlowsAndShrugsOffTheFlinch) {
    Fight d;
    d.f.w.Step(20);
    EnemyMelee* busy = d.Add({-3, 0, 0}); // holds the one turn
    busy->MaxAttackers = 1;
    busy->AttackCooldown = 0.2f;
    // This step comes before the second enemy exists, so the first can take the only turn and the
    // second is left free to guard.
    d.f.w.Step();
    EnemyMelee* guard = d.Add({0, 0, 1.9f}, 30);
    guard->MaxAttackers = 1;
    guard->BlockChance = 1;
    guard->CircleSpeed = 0;
    d.f.input.SetButton("FireBullets", true); // the player swings
    ASSERT_TRUE(d.Until([&] { return guard->phase() == EnemyMelee::Phase::Blocking; }, 120));
    // The phase changes before the animation does; these frames let the animator blend into Block.
    d.f.w.Step(8);
    EXPECT_EQ(Fight::State(guard), "Block");
    auto* hp = guard->gameObject().GetComponent<EnemyHealthManager>();
    const float before = hp->Health;
    hp->ReceiveDamage(40);
    EXPECT_FLOAT_EQ(before - hp->Health, 40 * (1 - guard->BlockShare));
    Fight::Anim(guard).SetTrigger("Hit");
    d.f.w.Step(3);
    EXPECT_EQ(Fight::State(guard), "Block") << "no flinch behind the guard";
    d.f.input.SetButton("FireBullets", false);
    ASSERT_TRUE(d.Until([&] { return guard->phase() != EnemyMelee::Phase::Blocking; }, 90));
    // A Hit trigger left waiting while the guard was up would fire now, so the state is checked
    // again once it is down.
    d.f.w.Step(20);
    EXPECT_NE(Fight::State(guard), "Hit") << "a blow taken on the guard flinches nothing later";
    const float open = hp->Health;
    hp->ReceiveDamage(40);
    EXPECT_FLOAT_EQ(open - hp->Health, 40);

    // A guard cut short comes down.
    const auto raise = [&] {
        d.f.input.SetButton("FireBullets", true);
        const bool up = d.Until([&] { return guard->phase() == EnemyMelee::Phase::Blocking; }, 200);
        d.f.input.SetButton("FireBullets", false);
        return up;
    };
    ASSERT_TRUE(raise());
    // No step follows, so the guard and the animator flag must be reset by the act of disabling
    // itself.
    guard->SetEnabled(false);
    EXPECT_FLOAT_EQ(hp->Guard, 0.0f) << "disabled";
    EXPECT_FALSE(Fight::Anim(guard).GetBool("Block"));
}

TEST(EnemyMelee, KeepsOutOfWater) {
    Fight d;
    SceneObject* pool = d.f.w.world.CreateObject("Pool");
    pool->SetTag("Water");
    pool->transform().SetPosition({0, 0, 3});
    auto* box = pool->AddComponent<BoxCollider>();
    box->SetSize({8, 1.2f, 2});
    // A trigger blocks nothing, so the enemy has to keep out by its own choice. The pool covers z
    // from 2 to 4 and x from -4 to 4, right across the straight way to the player.
    box->SetTrigger(true);
    EnemyMelee* e = d.Add({0, 0, 6});
    const auto inPool = [&] {
        const Vec3 p = e->transform().position();
        return std::fabs(p.x) < 4 && std::fabs(p.z - 3) < 1;
    };
    bool wet = false;
    for (int frame = 0; frame < 60 * 6; ++frame) {
        d.f.w.Step();
        // Gathered over every frame, since the last position alone would not show that it had
        // waded through.
        wet = wet || inPool();
    }
    EXPECT_FALSE(wet);
    EXPECT_GT(e->transform().position().z, 3.5f) << "it waits on its own side";
}

TEST(EnemyMelee, StaysPutOutOfRangeAndStopsForGoodWhenDead) {
    Fight far;
    EnemyMelee* idle = far.Add({0, 0, 40});
    far.f.w.Step(60);
    EXPECT_NEAR(far.Gap(idle), 40.0f, 0.01f);

    Fight d;
    EnemyMelee* e = d.Add({0, 0, 6});
    d.f.w.Step(240);
    const float hurt = d.health->playerHealth;
    ASSERT_LT(hurt, 1000.0f);
    Fight::Anim(e).SetBool("Dead", true); // what the enemy's health does at zero
    // Taken before the next step, so even a single frame of walking after death would show.
    const Vec3 at = e->transform().position();
    d.player->transform().SetPosition({0, 0, -4}); // walk away: a live enemy would follow
    d.f.w.Step(180);
    EXPECT_TRUE(e->dead);
    EXPECT_FALSE(e->HasToken());
    EXPECT_FLOAT_EQ(d.health->playerHealth, hurt);
    EXPECT_NEAR(glm::length(e->transform().position() - at), 0.0f, 1e-4f);
    EXPECT_EQ(Fight::State(e), "Dead");
}

TEST(EnemyMelee, LeavesADeadPlayerAlone) {
    Fight d;
    d.Add({0, 0, 2});
    // With 25 a blow, the first leaves 5 and the second -20, so the player dies on the second and
    // six seconds leave time for both.
    d.health->playerHealth = 30;
    d.f.w.Step(60 * 6);
    ASSERT_TRUE(d.health->PlayerDead);
    const float last = d.health->playerHealth;
    d.f.w.Step(150);
    EXPECT_FLOAT_EQ(d.health->playerHealth, last);
}
