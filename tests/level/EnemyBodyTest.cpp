// The career's enemies on foot are turned by their AI alone: a blow off their centre must not
// leave their bodies spinning in place (they would never rest, and drift off their heading).
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/World.h"

using namespace engine;

TEST(EnemyBody, AnEnemyOnFootTakesNoSpinFromATwist) {
    for (int level : {1, 6}) { // the sparring bots, and the soldiers among the melee enemies
        SCOPED_TRACE(level);
        GameFixture f;
        GameManager::Instance().CurrentLevel = level;
        ASSERT_TRUE(f.StartAt("GamePlay"));
        f.w.Step(2);
        std::vector<Rigidbody*> bodies;
        for (SceneObject* enemy : f.w.world.FindGameObjectsWithTag("Enemy"))
            if (auto* rb = enemy->GetComponent<Rigidbody>(); rb && !rb->isKinematic && enemy->activeInHierarchy())
                bodies.push_back(rb);
        ASSERT_GE(bodies.size(), 3u);
        for (Rigidbody* rb : bodies) rb->AddTorque({0, 40, 0}, ForceMode::Impulse);
        f.w.Step(3);
        for (Rigidbody* rb : bodies) EXPECT_NEAR(rb->angularVelocity().y, 0.0f, 1e-4f) << rb->gameObject().name();
    }
}
