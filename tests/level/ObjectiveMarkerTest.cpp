// Finish points of enemy objectives ride on their enemy, in the shipped gameplay scene.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "level/EnemyHealthManager.h"
#include "level/ObjectiveMarker.h"
#include "level/VLK_GameController.h"
#include "platform/physics/Rigidbody.h"

using namespace engine;

namespace {

// Runs the real gameplay scene at a chosen level and gives the tests short ways to reach its
// markers and measure distances.
struct MarkedLevel {
    GameFixture f;
    VLK_GameController* controller = nullptr;

    explicit MarkedLevel(int n) {
        // Set before the scene starts, because the controller chooses its level from this number.
        GameManager::Instance().CurrentLevel = n;
        EXPECT_TRUE(f.StartAt("GamePlay"));
        f.w.Step();
        controller = f.w.world.FindObjectOfType<VLK_GameController>();
    }
    SceneObject* Marker(std::size_t objective) {
        // Needs a running level: currentLevel counts from 1, so level 1 reads entry 0, and a value
        // of 0 would wrap to a huge index.
        return controller->Levels[static_cast<std::size_t>(controller->currentLevel - 1)].Objectives[objective].FinishPoint.Get();
    }
    static float FlatGap(const SceneObject& a, const SceneObject& b) {
        Vec3 d = a.transform().position() - b.transform().position();
        // Height is dropped because the marker stays on the ground whatever the height of the
        // enemy's origin.
        d.y = 0;
        return glm::length(d);
    }
    static void Move(SceneObject& o, Vec3 to) {
        o.transform().SetPosition(to);
        // The rigid body gets the same target as the transform, so physics and scene agree on
        // where the object is.
        if (auto* body = o.GetComponent<Rigidbody>()) body->MovePosition(to);
    }
};

} // namespace

TEST(ObjectiveMarker, TheCurrentMarkerFollowsItsEnemyAndMovesOnWhenItFalls) {
    MarkedLevel level(1);
    ASSERT_NE(level.controller, nullptr);
    SceneObject* first = level.Marker(0);
    ASSERT_TRUE(first && first->activeInHierarchy());
    auto* marker = first->GetComponent<ObjectiveMarker>();
    ASSERT_NE(marker, nullptr);
    SceneObject* enemy = marker->Target.Get();
    ASSERT_NE(enemy, nullptr);
    // Taken before the enemy moves, to compare with afterwards.
    const float ground = first->transform().position().y;

    // The enemy walks off (here: is carried off); the ring goes with it and stays on the ground.
    MarkedLevel::Move(*enemy, enemy->transform().position() + Vec3(6, 0, -3));
    // The move covers about 6.7 on the flat (the root of 36 + 9), so a marker left behind would
    // miss the 0.05 limit by far.
    level.f.w.Step(2);
    EXPECT_LT(MarkedLevel::FlatGap(*first, *enemy), 0.05f);
    EXPECT_FLOAT_EQ(first->transform().position().y, ground);

    // Another enemy falls first: the next objective is current, and its marker leaves its fallen
    // enemy for a live one.
    SceneObject* second = level.Marker(1);
    SceneObject* secondEnemy = second->GetComponent<ObjectiveMarker>()->Target.Get();
    // The two must differ, or the kill below would hit the first marker's own enemy and not show
    // that another enemy's fall also counts.
    ASSERT_NE(secondEnemy, enemy);
    // Far more than an enemy's health, so one hit is enough.
    secondEnemy->GetComponent<EnemyHealthManager>()->ReceiveDamage(1e6f);
    level.f.w.Step(2);
    // The first marker goes off even though its own enemy is still alive.
    ASSERT_FALSE(first->activeInHierarchy());
    ASSERT_TRUE(second->activeInHierarchy());
    // Read again, because the marker is expected to have changed its target since secondEnemy was
    // taken.
    SceneObject* now = second->GetComponent<ObjectiveMarker>()->Target.Get();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, secondEnemy);
    EXPECT_FALSE(now->GetComponent<EnemyHealthManager>()->dead);
    EXPECT_LT(MarkedLevel::FlatGap(*second, *now), 0.05f);
    level.f.w.Step(90); // the fallen enemy is removed; the marker keeps to the live one
    EXPECT_LT(MarkedLevel::FlatGap(*second, *now), 0.05f);
}

TEST(ObjectiveMarker, EveryEnemyObjectiveOfTheCareerIsMarkedOnItsEnemy) {
    // Each pass builds a new fixture and loads the scene again for that level.
    for (int n = 1; n <= 6; ++n) {
        MarkedLevel level(n);
        ASSERT_NE(level.controller, nullptr);
        const auto& objectives = level.controller->Levels[static_cast<std::size_t>(n - 1)].Objectives;
        for (std::size_t i = 0; i < objectives.size(); ++i) {
            SceneObject* finish = objectives[i].FinishPoint.Get();
            ASSERT_NE(finish, nullptr) << n << "/" << i;
            const auto* marker = finish->GetComponent<ObjectiveMarker>();
            ASSERT_NE(marker, nullptr) << n << "/" << i;
            // Stops the test here when a reference is empty, since the next two lines go through
            // it.
            ASSERT_TRUE(marker->Target && marker->Enemies) << n << "/" << i;
            EXPECT_TRUE(marker->Target->GetComponent<EnemyHealthManager>()) << n << "/" << i;
            // Compares addresses: Enemies must be the target's direct parent, not just some object
            // further up.
            EXPECT_EQ(&marker->Target->transform().parent()->gameObject(), marker->Enemies.Get()) << n << "/" << i;
        }
    }
}
