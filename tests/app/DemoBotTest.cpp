// The demo player inside a level: it goes round water on its way, reads an enemy's wind-up, and
// leaves free mode only once it has pressed LEAVE.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "app/DemoBot.h"
#include "combat/AILook.h"
#include "combat/EnemyMelee.h"
#include "combat/HealthManager.h"
#include "combat/ThirdPersonUserControl.h"
#include "level/EnemyHealthManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/anim/Animator.h"
#include "platform/time/Clock.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "player/Transformation.h"

using namespace engine;

namespace {

struct BotInLevel {
    GameFixture f;
    std::unique_ptr<app::DemoBot> bot;
    SceneObject* robot = nullptr;

    explicit BotInLevel(int level) {
        GameManager::Instance().CurrentLevel = level;
        EXPECT_TRUE(f.StartAt("GamePlay"));
        f.w.Step();
        robot = f.w.world.Find("Player");
        bot = std::make_unique<app::DemoBot>(f.w.world, f.input, 1);
    }
    void Frame() {
        bot->BeforeFrame();
        f.w.Step();
    }
    std::vector<EnemyMelee*> Enemies() { return f.w.world.FindObjectsOfType<EnemyMelee>(); }
    Vec3 At() const { return robot->transform().position(); }
};

// How far `p` lies outside the box (seen from above); negative inside.
float OutsideBy(const BoxCollider& box, Vec3 p) {
    const Vec3 local = box.transform().InverseTransformPoint(p) - box.center;
    const Vec3 half = box.size * 0.5f;
    const float dx = std::fabs(local.x) - half.x, dz = std::fabs(local.z) - half.z;
    return dx > 0 || dz > 0 ? std::sqrt(std::max(dx, 0.0f) * std::max(dx, 0.0f) + std::max(dz, 0.0f) * std::max(dz, 0.0f))
                            : std::max(dx, dz);
}

} // namespace

// Harbour: the slipway lies across the straight way from the spawn point to the first docker.
TEST(DemoBot, GoesRoundWaterOnTheWayToItsTarget) {
    BotInLevel b(2);
    for (EnemyMelee* e : b.Enemies()) e->SetEnabled(false); // they wait where they stand
    std::vector<BoxCollider*> water;
    for (SceneObject* w : b.f.w.world.FindGameObjectsWithTag("Water"))
        for (BoxCollider* box : w->GetComponents<BoxCollider>()) water.push_back(box);
    ASSERT_FALSE(water.empty());

    // The nearest enemy is the first target, and the water cuts the straight line to it.
    EnemyHealthManager* first = nullptr;
    for (auto* e : b.f.w.world.FindObjectsOfType<EnemyHealthManager>())
        if (!first || glm::length(e->transform().position() - b.At()) < glm::length(first->transform().position() - b.At()))
            first = e;
    ASSERT_NE(first, nullptr);
    const Vec3 from = b.At(), to = first->transform().position();
    bool crosses = false;
    for (int i = 0; i <= 100; ++i)
        for (BoxCollider* box : water) crosses = crosses || OutsideBy(*box, glm::mix(from, to, i / 100.0f)) < 0;
    ASSERT_TRUE(crosses) << "the layout no longer puts water on the way";

    float closest = 1e9f;
    const int objectives = GameManager::Instance().Objectives;
    for (int frame = 0; frame < 60 * 30 && GameManager::Instance().Objectives == objectives; ++frame) {
        b.Frame();
        for (BoxCollider* box : water) closest = std::min(closest, OutsideBy(*box, b.At()));
        ASSERT_FALSE(GameManager::Instance().GameStatus) << "lost at " << b.At().x << ", " << b.At().z;
    }
    EXPECT_LT(GameManager::Instance().Objectives, objectives) << "it got there and won the fight";
    EXPECT_GT(closest, 0.3f) << "kept clear of the edge";
}

// Highway: the robot stands behind the long crash barrier, the guards on the road beyond it. It
// walks round the barrier's nearer end (free mode brings it into a level from any side) instead
// of pushing against it.
TEST(DemoBot, GoesRoundAWallToAnEnemyBehindIt) {
    BotInLevel b(4);
    SceneObject* barrier = b.f.w.world.Find("Level4/Barrier1");
    ASSERT_NE(barrier, nullptr) << "the layout no longer has its barrier";
    for (EnemyMelee* e : b.Enemies()) e->SetEnabled(false); // they wait where they stand
    // The level's gunners are out of it: the guards beyond the barrier are the only ones left.
    for (Transform* e : b.f.w.world.Find("Level4/Enemies")->transform().children())
        if (!e->gameObject().GetComponent<EnemyMelee>() && e->gameObject().GetComponentInChildren<AILook>(true))
            e->gameObject().SetActive(false);
    const Vec3 start{-13.5f, 0.1f, 6.0f}; // the barrier runs along z at x = -11, the guards beyond it
    b.robot->transform().SetPosition(start);
    if (auto* body = b.robot->GetComponent<Rigidbody>()) body->MovePosition(start);
    bool past = false;
    for (int frame = 0; frame < 60 * 60 && !past; ++frame) {
        b.Frame();
        past = b.At().x > -9.0f;
    }
    EXPECT_TRUE(past) << "stuck at " << b.At().x << ", " << b.At().z;
}

// A wind-up is read as a blow coming. Behind or beside the robot, out of its fists' way, the bot
// lets go of the attack and pushes the stick away from the enemy while it winds up; in front and
// in reach it hits first (a blow flinches it); after the swing it goes back at it.
TEST(DemoBot, StepsClearOfAWindUpAndPunishesTheSwing) {
    BotInLevel b(1);
    std::vector<EnemyMelee*> enemies = b.Enemies();
    ASSERT_GE(enemies.size(), 2u);
    EnemyMelee* attacker = enemies[0];
    for (EnemyMelee* e : enemies)
        if (e != attacker) e->gameObject().SetActive(false);
    auto* hp = attacker->gameObject().GetComponent<EnemyHealthManager>();
    hp->Health = hp->TotalHealth = 1e6f; // a fight that lasts
    const Vec3 behind = b.At() - b.robot->transform().forward() * 2.0f;
    attacker->transform().SetPosition(behind);
    if (auto* body = attacker->gameObject().GetComponent<Rigidbody>()) body->MovePosition(behind);

    // The stick in world terms, through the camera the bot steers by.
    const auto stick = [&] {
        const Camera* view = nullptr;
        for (Camera* c : b.f.w.world.FindObjectsOfType<Camera>())
            if (c->isActiveAndEnabled() && (!view || c->depth > view->depth)) view = c;
        Vec3 forward = view->transform().forward(), right = view->transform().right();
        // A held stick is read against the camera heading taken when it left the centre.
        if (const auto* control = b.robot->GetComponent<ThirdPersonUserControl>(); control && control->m_StickHeld) {
            forward = control->m_CamForward;
            right = control->m_CamRight;
        }
        forward.y = right.y = 0;
        return glm::normalize(right) * b.f.input.GetAxis("Horizontal") + glm::normalize(forward) * b.f.input.GetAxis("Vertical");
    };
    int asideFrames = 0, awayFrames = 0, firingAside = 0, inFrontFrames = 0, firingInFront = 0, punishingFrames = 0;
    for (int frame = 0; frame < 60 * 10; ++frame) {
        b.Frame();
        Vec3 toEnemy = attacker->transform().position() - b.At(), facing = b.robot->transform().forward();
        toEnemy.y = facing.y = 0;
        const float gap = glm::length(toEnemy);
        const bool inFront = glm::dot(glm::normalize(facing), toEnemy / gap) > 0.7f && gap < 1.7f;
        const bool firing = b.f.input.GetButton("FireBullets");
        if (attacker->Threatening() && !inFront) {
            ++asideFrames;
            const Vec3 push = stick();
            const bool clear = glm::length(push) < 0.1f && gap > 2.3f; // far enough: it waits
            if (clear || (glm::length(push) > 0.5f && glm::dot(glm::normalize(push), toEnemy / gap) < -0.3f)) ++awayFrames;
            firingAside += firing;
        } else if (attacker->Threatening()) {
            ++inFrontFrames;
            firingInFront += firing;
        } else if (attacker->phase() == EnemyMelee::Phase::Striking && firing) {
            ++punishingFrames;
        }
    }
    ASSERT_GT(asideFrames + inFrontFrames, 60) << "the enemy swung a few times";
    ASSERT_GT(asideFrames, 10) << "the first wind-ups come from behind";
    EXPECT_LT(firingAside, asideFrames / 10) << "a frame or two as the pose begins, no more";
    EXPECT_GT(awayFrames, asideFrames * 3 / 4);
    EXPECT_GT(firingInFront, inFrontFrames / 2);
    EXPECT_GT(punishingFrames, 0) << "back in once the blow has gone by";
}

// An enemy at the water's edge: no fist, foot or special goes near the water; the bot takes the
// fight back to dry ground instead.
TEST(DemoBot, FightsNoneAtTheWatersEdge) {
    BotInLevel b(2);
    std::vector<EnemyMelee*> enemies = b.Enemies();
    ASSERT_FALSE(enemies.empty());
    EnemyMelee* foe = enemies[0];
    for (EnemyMelee* e : enemies) {
        e->SetEnabled(false);
        if (e != foe) e->gameObject().SetActive(false);
    }
    for (SceneObject* c : b.f.w.world.FindGameObjectsWithTag("Coin")) c->SetActive(false);
    // The quay's edge runs along x = -7 (water beyond): the robot and the enemy stand on it.
    const auto put = [](SceneObject& o, Vec3 at) {
        o.transform().SetPosition(at);
        if (auto* body = o.GetComponent<Rigidbody>()) body->MovePosition(at);
    };
    put(*b.robot, {-6.0f, 0, 4});
    put(foe->gameObject(), {-6.0f, 0, 5.4f});
    b.f.w.Step(2);
    int firingAtTheEdge = 0, firing = 0;
    for (int frame = 0; frame < 60 * 8 && !GameManager::Instance().GameStatus; ++frame) {
        b.Frame();
        const bool fire = b.f.input.GetButton("FireBullets");
        firing += fire;
        if (fire && b.At().x < -7 + 1.2f) ++firingAtTheEdge;
    }
    EXPECT_FALSE(GameManager::Instance().GameStatus);
    EXPECT_EQ(firingAtTheEdge, 0);
    EXPECT_GT(b.At().x, -7 + 1.2f) << "back on dry ground";
}

// Once a level it tries the other forms through the change button: the car down a long dry
// stretch (Canal Market: canals on both sides), the zebra running back, then the robot again.
TEST(DemoBot, DrivesTheCarAndRunsTheZebraThenFightsOnAsTheRobot) {
    BotInLevel b(5);
    for (EnemyMelee* e : b.Enemies()) e->SetEnabled(false);
    auto* forms = b.f.w.world.FindObjectOfType<Transformation>();
    ASSERT_NE(forms, nullptr);
    std::vector<Transformation::Form> seen{Transformation::Form::Robot};
    float drove = 0, ran = 0;
    Vec3 formStart{0.0f};
    bool carWet = false;
    for (int frame = 0; frame < 60 * 40 && !(seen.size() == 4 && !forms->InTransit()); ++frame) {
        b.Frame();
        if (forms->InTransit()) continue;
        const Transformation::Form form = forms->ActiveForm();
        SceneObject* body = forms->BodyOf(form);
        ASSERT_NE(body, nullptr);
        const Vec3 at = body->transform().position();
        if (form != seen.back()) {
            seen.push_back(form);
            formStart = at;
        }
        const float from = glm::length(Vec3(at.x - formStart.x, 0, at.z - formStart.z));
        if (form == Transformation::Form::Car) {
            drove = std::max(drove, from);
            for (SceneObject* w : b.f.w.world.FindGameObjectsWithTag("Water"))
                for (BoxCollider* box : w->GetComponents<BoxCollider>()) carWet |= OutsideBy(*box, at) < 1.0f;
        }
        if (form == Transformation::Form::Zebra) ran = std::max(ran, from);
    }
    const std::vector<Transformation::Form> order{Transformation::Form::Robot, Transformation::Form::Car,
                                                  Transformation::Form::Zebra, Transformation::Form::Robot};
    EXPECT_EQ(seen, order);
    EXPECT_GT(drove, 12.0f) << "a real drive, not a hop";
    EXPECT_GT(ran, 5.0f);
    EXPECT_FALSE(carWet) << "the car keeps off the canals";
    EXPECT_EQ(b.bot->summary().formChanges, 3);
    EXPECT_NE(b.bot->SummaryLine(1.0).find(", 3 form changes"), std::string::npos) << b.bot->SummaryLine(1.0);
    // And no second tour in the same level.
    for (int frame = 0; frame < 60 * 5; ++frame) b.Frame();
    EXPECT_EQ(b.bot->summary().formChanges, 3);
}

TEST(DemoBot, GivesUpOnASceneFrozenWithNothingToPress) {
    GameFixture f;
    ASSERT_TRUE(f.w.Load(R"({"scene": "Stuck", "objects": [{"name": "Nothing"}]})"));
    app::DemoBot bot(f.w.world, f.input, 1);
    Time::SetTimeScale(0); // game time stands still: only real time can tell it is stuck
    const int patience = static_cast<int>(2 * app::DemoBot::kPatienceSeconds * 60);
    int frame = 0;
    for (; frame < patience + 120 && !bot.finished(); ++frame) {
        bot.BeforeFrame();
        f.w.Step();
    }
    Time::SetTimeScale(1);
    EXPECT_TRUE(bot.gaveUp());
    EXPECT_GE(frame, patience - 2) << "not before its patience ran out";
    EXPECT_NE(bot.whyGaveUp().find("frozen"), std::string::npos) << bot.whyGaveUp();
}

// Leaving free mode with every round won: a LEAVE button it could not press (covered, here by a
// sheet over the dialog) does not count as left; it presses it once it can.
TEST(DemoBot, LeavesFreeModeOnlyOnceItHasPressedLeave) {
    GameFixture f(false);
    GameManager& gm = GameManager::Instance();
    gm.FreeMode = true;
    gm.Initialized = true;
    SaveData::Instance = std::make_shared<SaveData>();
    ASSERT_TRUE(f.StartAt("GamePlay"));
    f.w.Step();
    gm.levelPlayed = 1; // the one round asked for is won
    app::DemoBot bot(f.w.world, f.input, 0, 1);
    auto frame = [&] {
        bot.BeforeFrame();
        f.w.Step();
    };
    SceneObject* exit = &f.w.world.Find("Canvas")->transform().Find("GameExit")->gameObject();
    SceneObject* cover = f.w.world.CreateObject("Cover");
    cover->transform().SetParent(&exit->transform(), false);
    auto* sheet = cover->AddComponent<RectTransform>();
    sheet->anchorMin = {0, 0};
    sheet->anchorMax = {1, 1};
    sheet->sizeDelta = {0, 0};
    cover->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
    for (int i = 0; i < 600 && !exit->activeInHierarchy(); ++i) frame();
    ASSERT_TRUE(exit->activeInHierarchy()) << "pause, MAIN MENU: the leave dialog";
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_TRUE(gm.FreeMode) << "LEAVE is covered: it cannot have been pressed";
    cover->SetActive(false);
    for (int i = 0; i < 120 && gm.FreeMode; ++i) frame();
    EXPECT_FALSE(gm.FreeMode) << "LEAVE pressed once it could be";
}
