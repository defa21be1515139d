/*
 * Flies a missile that turns toward its target and bursts shortly before its life ends.
 * FixedUpdate sweeps ahead and moves it along its facing with random noise, while Update handles
 * the end of life, steering and the search for a target. The two meet in the transform's rotation:
 * Update turns it, and the next physics step flies along it. OnEnable resets the state of the last
 * flight, so a pooled copy starts without an old target.
 */
#include "combat/MoverMissile.h"

#include "combat/AimPoint.h"
#include "combat/Damage.h"
#include "combat/ObjectPoolManager.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/World.h"
#include "platform/time/Clock.h"

using namespace engine;

void MoverMissile::Describe(TypeBuilder<MoverMissile>& t) {
    t.Field("Damping", &MoverMissile::Damping)
        .Field("Speed", &MoverMissile::Speed)
        .Field("SpeedMax", &MoverMissile::SpeedMax)
        .Field("SpeedMult", &MoverMissile::SpeedMult)
        .Field("Noise", &MoverMissile::Noise)
        .Field("TargetLockDirection", &MoverMissile::TargetLockDirection)
        .Field("DistanceLock", &MoverMissile::DistanceLock)
        .Field("DurationLock", &MoverMissile::DurationLock)
        .Field("Seeker", &MoverMissile::Seeker)
        .Field("LifeTime", &MoverMissile::LifeTime);
}

void MoverMissile::Awake() { speedTemp = Speed; }

void MoverMissile::OnEnable() {
    Target = nullptr;
    locked = false;
    timetorock = 0;
    Speed = speedTemp;
    timeCount = static_cast<float>(Time::Now());
    endAt_ = Time::Now() + LifeTime;
}

void MoverMissile::FixedUpdate() {
    const float dt = Time::FixedDeltaTime();
    Vec3 velocity = transform().forward() * Speed * dt;
    Random& random = TheWorld().random();
    velocity += Vec3(random.Range(-Noise.x, Noise.x), random.Range(-Noise.y, Noise.y), random.Range(-Noise.z, Noise.z));
    if (auto* damage = gameObject().GetComponent<Damage>()) {
        damage->SweepAhead(velocity, dt);
        // A hit found by the sweep may have ended the missile, so it is not moved any further.
        if (!gameObject().activeInHierarchy() || gameObject().IsDestroyed()) return;
    }
    if (auto* body = gameObject().GetComponent<Rigidbody>()) body->SetVelocity(velocity);
    else transform().SetPosition(transform().position() + velocity * dt);
    if (Speed < SpeedMax) Speed += SpeedMult * dt;
}

void MoverMissile::Update() {
    const float now = static_cast<float>(Time::Now());
    // The burst comes half a second before the full LifeTime: a life of 5 bursts at 4.5 seconds.
    // Moving timeCount forward keeps the next Update from bursting again. Without a Damage
    // component the missile flies on to endAt_ and just ends.
    if (now >= timeCount + LifeTime - 0.5f) {
        if (auto* damage = gameObject().GetComponent<Damage>()) {
            timeCount = now;
            damage->Active();
            return; // the burst ended the missile
        }
    }
    if (Time::Now() >= endAt_) {
        ObjectPoolManager::End(gameObject());
        return;
    }
    if (SceneObject* target = Target.Get(); target && target->activeInHierarchy()) {
        const Vec3 toTarget = AimPointOf(*target) - transform().position();
        const Quat look = LookRotation(toTarget);
        // The turn covers a share of the remaining angle: a frame of 0.02 s with Damping 3 turns 6
        // percent of it. The clamp keeps a long frame from turning past the target.
        transform().SetRotation(glm::slerp(transform().rotation(), look, std::clamp(Time::DeltaTime() * Damping, 0.0f, 1.0f)));
        const float length = glm::length(toTarget);
        // TargetLockDirection is compared with the cosine of the angle off the nose, measured
        // after this frame's turn. At 0.5 a target more than 60 degrees off is dropped. The length
        // check avoids dividing by zero.
        if (length > 1e-6f && glm::dot(toTarget / length, transform().forward()) < TargetLockDirection) Target = nullptr;
    } else {
        Target = nullptr;
    }
    if (Seeker) {
        // timetorock counts Updates, not seconds. With DurationLock 3 it climbs to 4 over four
        // Updates and the fifth one searches, if no target is held, then counts from zero again.
        if (timetorock > DurationLock) {
            if (!locked && !Target) Search();
            timetorock = 0;
        } else {
            ++timetorock;
        }
    }
    // Losing the target for whatever reason clears the lock here, which lets a later search run.
    if (!Target) locked = false;
}

// Picks the nearest active object with a target tag that lies inside the same cone that steering
// uses and closer than DistanceLock. Distances run to the object's pivot, while steering heads for
// its aim point. Of two equally near objects the first found stays; if none fits, Target and
// locked are left alone.
void MoverMissile::Search() {
    const Vec3 position = transform().position();
    const Vec3 forward = transform().forward();
    SceneObject* nearest = nullptr;
    float nearestDistance = 0;
    for (NameId tag : TargetTagIds())
        for (SceneObject* o : TheWorld().TaggedObjects(tag)) {
            if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
            const Vec3 d = o->transform().position() - position;
            const float distance = glm::length(d);
            if (distance < 1e-6f || glm::dot(d / distance, forward) < TargetLockDirection) continue;
            if (distance >= static_cast<float>(DistanceLock)) continue;
            if (!nearest || distance < nearestDistance) {
                nearest = o;
                nearestDistance = distance;
            }
        }
    if (nearest) {
        Target = nearest;
        locked = true;
    }
}
