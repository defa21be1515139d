/*
 * Fires a hitscan shot and keeps the object alive while its trail shows. OnEnable only arms
 * pending_; the next Update calls ShootRay, which sweeps, places the effect, sends the damage and
 * draws the trail, and later Updates wait for endAt_ before giving the object to
 * ObjectPoolManager::End. Owner, Damage and TargetTag are inherited and must be set before that
 * first Update.
 */
#include "combat/RayShoot.h"

#include "combat/HealthManager.h"
#include "combat/ObjectPoolManager.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/LineRenderer.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {
const Message kApplyDamage{"ApplyDamage"};
const Message kReceiveDamage{"ReceiveDamage"};
const NameId kPlayerTag = InternName("Player");
const NameId kEnemyTag = InternName("Enemy");
const NameId kEnemyCarTag = InternName("EnemyCar");
const NameId kHit = InternName("Hit");

void Flinch(SceneObject& o) {
    if (auto* anim = o.GetComponent<Animator>()) anim->SetTrigger(kHit);
}
} // namespace

void RayShoot::Describe(TypeBuilder<RayShoot>& t) {
    t.Field("Range", &RayShoot::Range)
        .Field("Explosion", &RayShoot::Explosion)
        .Field("LifeTime", &RayShoot::LifeTime)
        .Field("Trail", &RayShoot::Trail)
        .Field("Enemy", &RayShoot::Enemy)
        .Field("Player", &RayShoot::Player)
        .Method("ShootRay", &RayShoot::ShootRay);
}

// The launcher fills in the owner and tags after the copy is enabled, so the shot goes off in
// the copy's first frame, fresh or from the pool alike.
void RayShoot::OnEnable() {
    pending_ = true;
    actived = false;
}

void RayShoot::Update() {
    if (pending_) {
        pending_ = false;
        ShootRay();
    }
    // Ended in both ways of running: without the pool destroyed, with it handed back.
    if (actived && Time::Now() >= endAt_) {
        actived = false;
        ObjectPoolManager::End(gameObject());
    }
}

void RayShoot::ShootRay() {
    IgnoreSelf(Owner.Get());
    const Vec3 origin = transform().position();
    const Vec3 forward = transform().forward();
    const float range = static_cast<float>(Range);
    RaycastHit hit;
    const bool struck = Sweep(origin, forward, range, hit);
    // A miss still yields a point: from origin (0, 1, 0) facing (0, 0, 1) with Range 10000 it is
    // (0, 1, 10000), and both the effect and the trail's far end go there.
    AimPoint = struck ? hit.point : origin + forward * range;
    if (Explosion)
        if (SceneObject* effect = ObjectPoolManager::Spawn(Explosion, AimPoint, LookRotation(forward), nullptr, kEffectLifeTime))
            if (auto* damage = effect->GetComponent<DamageBase>()) damage->TargetTag = TargetTag;
    if (struck) {
        SceneObject& o = hit.collider->gameObject();
        const float amount = static_cast<float>(Damage);
        // Enemy wins when both flags are set; with neither set the shot shows its effect and trail
        // but sends no damage itself.
        if (Enemy) {
            if (o.CompareTag(kPlayerTag)) {
                const auto* health = o.GetComponent<HealthManager>();
                // Only the flinch depends on the HealthManager; the damage message goes to
                // whatever carries the player tag.
                if (health && !health->robot && !health->Car) Flinch(o);
                o.SendMessage(kApplyDamage, Arg::Float(amount));
            }
        } else if (Player) {
            if (o.CompareTag(kEnemyTag)) {
                Flinch(o);
                o.SendMessage(kReceiveDamage, Arg::Float(amount));
            } else if (o.CompareTag(kEnemyCarTag)) {
                o.SendMessage(kReceiveDamage, Arg::Float(amount));
            }
        }
    }
    if (LineRenderer* line = Trail.Get()) {
        line->SetPositionCount(2);
        line->SetPosition(0, origin);
        line->SetPosition(1, AimPoint);
    }
    actived = true;
    // Shot at 12.0 with LifeTime 1, the object ends in the first Update at or after 13.0.
    endAt_ = Time::Now() + LifeTime;
}
