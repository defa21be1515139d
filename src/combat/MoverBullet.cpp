#include "combat/MoverBullet.h"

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
    if (auto* body = gameObject().GetComponent<Rigidbody>()) {
        if (!RigidbodyProjectile) {
            body->SetVelocity(transform().forward() * Speed);
        } else if (const Vec3 v = body->velocity(); glm::dot(v, v) > 0) {
            transform().SetRotation(LookRotation(v));
        }
    } else {
        // Without a body the bullet moves itself.
        transform().SetPosition(transform().position() + transform().forward() * Speed * Time::FixedDeltaTime());
    }
    if (Speed < SpeedMax) Speed += SpeedMult * Time::FixedDeltaTime();
}
