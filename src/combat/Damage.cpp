/*
 * Ends a projectile's flight exactly once. Contacts, the sweep and direct strikes all pass through
 * Hit, which filters the target, while the timer in Update goes straight to Active. Active places
 * the effect, sets off any blast and hands the object to the pool. The ended_ flag closes the
 * flight, and OnEnable opens it again for the next use.
 */
#include "combat/Damage.h"

#include "combat/ObjectPoolManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {
const Message kApplyDamage{"ApplyDamage"};
const Message kReceiveDamage{"ReceiveDamage"};
const NameId kEnemy = InternName("Enemy");
const NameId kEnemyCar = InternName("EnemyCar");
} // namespace

void Damage::Describe(TypeBuilder<Damage>& t) {
    t.Field("Explosive", &Damage::Explosive)
        .Field("ExplosionRadius", &Damage::ExplosionRadius)
        .Field("ExplosionForce", &Damage::ExplosionForce)
        .Field("HitedActive", &Damage::HitedActive)
        .Field("TimeActive", &Damage::TimeActive)
        .Method("Active", &Damage::Active);
}

// A pooled copy comes back with its old state, so the clock and the ended_ flag are both reset
// here.
void Damage::OnEnable() {
    timetemp = static_cast<float>(Time::Now());
    ended_ = false;
}

void Damage::Start() { timetemp = static_cast<float>(Time::Now()); }

void Damage::Update() {
    // With HitedActive set, a TimeActive of 0 means no timed end; with it clear, 0 bursts on the
    // first update.
    if (HitedActive && TimeActive <= 0) return;
    if (Time::Now() >= timetemp + TimeActive) Active();
}

void Damage::OnCollisionEnter(const Collision& collision) {
    if (collision.gameObject) Hit(*collision.gameObject);
}

// Trigger volumes (pickups, water, checkpoints) are passed through, not hit.
void Damage::OnTriggerEnter(Collider& other) {
    if (!other.isTrigger) Hit(other.gameObject());
}

void Damage::Hit(SceneObject& other) {
    // A refused target leaves the projectile flying; sharing its tag is enough to be refused.
    if (ended_ || !HitedActive || !MayDamage(other) || other.tagId() == gameObject().tagId()) return;
    // Qualified because plain Damage names this class here. An explosive round sends nothing now,
    // as its blast does the harm.
    if (!Explosive) other.SendMessage(kApplyDamage, Arg::Float(static_cast<float>(DamageBase::Damage)));
    Active();
}

void Damage::SweepAhead(const Vec3& velocity, float dt) {
    const float length = glm::length(velocity) * dt;
    if (ended_ || !HitedActive || length <= 1e-6f) return;
    RaycastHit hit;
    // Scaling by dt / length gives a unit direction: speed 200 and dt 0.02 make length 4, and 200
    // * 0.005 = 1.
    if (Sweep(transform().position(), velocity * (dt / length), length, hit)) Hit(hit.collider->gameObject());
}

void Damage::Active() {
    // One end per flight: a hit and a timed burst in the same frame count once.
    if (ended_) return;
    ended_ = true;
    if (Effect) ObjectPoolManager::Spawn(Effect, transform().position(), transform().rotation(), nullptr, kEffectLifeTime);
    if (Explosive) ExplosionDamage();
    ObjectPoolManager::End(gameObject());
}

void Damage::ExplosionDamage() {
    const Vec3 centre = transform().position();
    for (Collider* c : Physics::OverlapSphere(centre, ExplosionRadius)) {
        SceneObject& o = c->gameObject();
        if (!MayDamage(o) || !(o.CompareTag(kEnemy) || o.CompareTag(kEnemyCar))) continue;
        o.SendMessage(kReceiveDamage, Arg::Float(static_cast<float>(DamageBase::Damage)));
        if (Rigidbody* body = c->attachedRigidbody())
            body->AddExplosionForce(ExplosionForce, centre, ExplosionRadius, kUpwardsModifier);
    }
}
