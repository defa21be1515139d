/*
 * Flies a bullet forward in physics steps and ends it through the pool when its lifetime runs out.
 * Awake keeps the designed speed and OnEnable restores it with a fresh end time, so a reused copy
 * starts like a new one. Each step sweeps for hits before it moves.
 */
#include "combat/MoverBullet.h"

#include "combat/Damage.h"
#include "combat/ObjectPoolManager.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Clock.h"

using namespace engine;

void MoverBullet::Describe(TypeBuilder<MoverBullet>& t) {
    t.Field("Lifetime", &MoverBullet::Lifetime)
        .Field("Speed", &MoverBullet::Speed)
        .Field("SpeedMax", &MoverBullet::SpeedMax)
        .Field("SpeedMult", &MoverBullet::SpeedMult);
}

void MoverBullet::Awake() { speedTemp = Speed; }

void MoverBullet::OnEnable() {
    Speed = speedTemp;
    endAt_ = Time::Now() + Lifetime;
}

void MoverBullet::Update() {
    if (Time::Now() >= endAt_) ObjectPoolManager::End(gameObject());
}

void MoverBullet::FixedUpdate() {
    const float dt = Time::FixedDeltaTime();
    auto* body = gameObject().GetComponent<Rigidbody>();
    Vec3 velocity = transform().forward() * Speed;
    // A RigidbodyProjectile keeps the velocity physics gave it; the bullet only turns to face that
    // way, and Speed has no effect on it.
    if (body && RigidbodyProjectile) velocity = body->velocity();
    // A fast round crosses more than a body's width in one step: look along the way first.
    if (auto* damage = gameObject().GetComponent<Damage>()) {
        damage->SweepAhead(velocity, dt);
        // The sweep can end the bullet, and an ended one must not be moved.
        if (!gameObject().activeInHierarchy() || gameObject().IsDestroyed()) return;
    }
    if (body) {
        if (!RigidbodyProjectile) body->SetVelocity(velocity);
        else if (glm::dot(velocity, velocity) > 0) transform().SetRotation(LookRotation(velocity));
    } else {
        // Without a body the bullet moves itself.
        transform().SetPosition(transform().position() + velocity * dt);
    }
    // With the defaults Speed and SpeedMax are both 80, so the bullet does not accelerate.
    if (Speed < SpeedMax) Speed += SpeedMult * dt;
}
