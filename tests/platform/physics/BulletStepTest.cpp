// The work our world leaves out of Bullet's step must not change what it does: a tumbling body
// still feels its gyroscopic term after a still start, and a body given a CCD threshold through
// Bullet still gets its predictive contacts.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

#include "PhysicsProbe.h"

using namespace engine;
using namespace physics_test;

namespace {

struct Registered {
    Registered() { RegisterOnce(); }
} registered;

// World angular momentum of a body of one box whose principal axes are its own.
Vec3 AngularMomentum(const Rigidbody& body, const Transform& t) {
    const btRigidBody& r = *body.bulletBody();
    const btVector3 inertia = r.getLocalInertia();
    const glm::mat3 rotation = glm::mat3_cast(t.rotation());
    const Vec3 local = glm::transpose(rotation) * body.angularVelocity();
    return rotation * (Vec3(inertia.x(), inertia.y(), inertia.z()) * local);
}

} // namespace

TEST(BulletStep, ATumblingBodyKeepsItsAngularMomentumAfterAStillStart) {
    TestWorld w(0.02f);
    ASSERT_TRUE(w.Load(SceneText(
        R"({"name": "Plank", "position": [0, 5, 0], "components": [{"type": "Rigidbody", "useGravity": false, "angularDrag": 0}, {"type": "BoxCollider", "size": [0.2, 1, 3]}]})")));
    auto* body = Get<Rigidbody>(w, "Plank");
    Transform& t = w.world.Find("Plank")->transform();
    w.Step(5); // still: no spin, no gyroscopic term
    body->SetAngularVelocity(Vec3(0.2f, 4, 0.3f)); // about the middle axis: it flips over
    w.Step(1);
    const Vec3 start = AngularMomentum(*body, t), spinAtStart = body->angularVelocity();
    float drift = 0, leastAlike = 1;
    for (int i = 0; i < 100; ++i) {
        w.Step(1);
        drift = std::max(drift, glm::length(AngularMomentum(*body, t) - start) / glm::length(start));
        leastAlike = std::min(leastAlike, glm::dot(glm::normalize(body->angularVelocity()), glm::normalize(spinAtStart)));
    }
    // Bullet's implicit step loses a little; without the term the spin would stay as it was
    // and the momentum would turn with the body.
    EXPECT_LT(drift, 0.1f) << "the momentum must stay";
    EXPECT_LT(leastAlike, 0.9f) << "the spin must wander";
}

TEST(BulletStep, ABodyWithACcdThresholdStillGetsPredictiveContacts) {
    for (const bool ccd : {true, false}) {
        SCOPED_TRACE(ccd ? "with a CCD threshold" : "without");
        TestWorld w(0.02f);
        ASSERT_TRUE(w.Load(SceneText(
            R"({"name": "Wall", "position": [1, 0, 0], "components": [{"type": "BoxCollider", "size": [0.02, 4, 4]}]},)"
            R"({"name": "Shot", "position": [0, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.05}]})")));
        auto* shot = Get<Rigidbody>(w, "Shot");
        w.Step(1);
        if (ccd) {
            shot->bulletBody()->setCcdMotionThreshold(0.01f);
            shot->bulletBody()->setCcdSweptSphereRadius(0.04f);
        }
        shot->SetVelocity(Vec3(100, 0, 0)); // two metres a step: through the wall in one
        w.Step(1);
        // The predictive contact lets the shot close the gap and no more.
        if (ccd) EXPECT_LT(shot->velocity().x, 60.0f);
        else EXPECT_GT(shot->velocity().x, 99.0f);
    }
}
