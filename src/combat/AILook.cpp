/*
 * On each Update this either searches for a target or works on the one it holds. Start turns the
 * tag strings into ids, which Acquire scans for the nearest active object. Update drops a target
 * that went inactive, turns toward a live one, fires when facing it and releases it once the hold
 * time is over. The search then starts again on the following Update.
 */
#include "combat/AILook.h"

#include "combat/AimPoint.h"
#include "combat/WeaponController.h"
#include "level/EnemyHealthManager.h"
#include "platform/anim/Animator.h"
#include "platform/scene/World.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {
const NameId kIdle = InternName("Idle");
const NameId kShoot = InternName("Shoot");
} // namespace

void AILook::Describe(TypeBuilder<AILook>& t) {
    t.Field("TargetTag", &AILook::TargetTag)
        .Field("Distance", &AILook::Distance)
        .Field("EnemyObject", &AILook::EnemyObject)
        .Field("EnemyCar", &AILook::EnemyCar);
}

void AILook::Start() {
    weapon = gameObject().GetComponent<WeaponController>();
    tagIds_.clear();
    for (const std::string& tag : TargetTag) tagIds_.push_back(InternName(tag));
}

void AILook::Update() {
    Animator* anim = EnemyObject ? gameObject().GetComponent<Animator>() : nullptr;
    SceneObject* aim = target.Get();
    if (aim && !aim->activeInHierarchy()) {
        // A player form put away for another is nothing to shoot at.
        target = nullptr;
        aim = nullptr;
    }
    if (!aim) {
        if (anim) {
            anim->SetBool(kIdle, true);
            anim->SetBool(kShoot, false);
        }
        Acquire();
        return;
    }
    // Aimed at the body, not its feet. A character stays upright (its gun is held level at
    // chest height); a turret or a vehicle's gun tilts to its target.
    Vec3 toTarget = AimPointOf(*aim) - transform().position();
    if (EnemyObject) toTarget.y = 0;
    // At 60 frames a second t is 3/60 = 0.05, so a frame closes about a twentieth of the remaining
    // turn. The clamp below keeps a long frame from overshooting.
    const float t = Time::DeltaTime() * kTurnRate;
    if (glm::length(toTarget) > 1e-6f)
        transform().SetRotation(glm::normalize(glm::lerp(transform().rotation(), LookRotation(toTarget), std::clamp(t, 0.0f, 1.0f))));
    if (anim) {
        anim->SetBool(kShoot, true);
        anim->SetBool(kIdle, false);
    }
    const float length = glm::length(toTarget);
    // For unit vectors a dot product above 0.9 means within about 26 degrees of forward, measured
    // after this frame's turn. The length test avoids dividing by zero.
    if (length > 1e-6f && glm::dot(toTarget / length, transform().forward()) > kFacingDot) {
        if (WeaponController* w = weapon.Get()) {
            bool mayFire = true;
            if (!EnemyCar) {
                const auto* health = gameObject().GetComponent<EnemyHealthManager>();
                // Without a health component the answer is also no.
                mayFire = health && !health->dead;
            }
            if (mayFire) w->LaunchWeapon(indexWeapon);
        }
    }
    // The clock runs from acquisition, not from the last shot: a target taken at 10 s is released
    // on the first Update after 13 s.
    if (timeAIattack + kHoldTime < static_cast<float>(Time::Now())) target = nullptr;
}

void AILook::Acquire() {
    const Vec3 position = transform().position();
    // Starts as the range limit and shrinks with each hit, so an object at exactly Distance is
    // skipped and a tie keeps the earlier one.
    float nearest = Distance;
    for (NameId tag : tagIds_)
        for (SceneObject* o : TheWorld().TaggedObjects(tag)) {
            if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
            const float d = glm::length(o->transform().position() - position);
            if (d >= nearest) continue;
            nearest = d;
            target = o;
            if (WeaponController* w = weapon.Get())
                indexWeapon = TheWorld().random().Range(0, static_cast<int>(w->WeaponLists.size()));
            timeAIattack = static_cast<float>(Time::Now());
        }
}
