/*
 * Turns a trigger contact of an armed hit box into one blow. The contact must be on the enemy
 * layer and a PlayerController must be found above the box; that controller then receives the
 * struck object as its Target and deals the damage.
 */
#include "combat/HitBoxDamage.h"

#include "combat/PlayerController.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"

using namespace engine;

namespace {
const NameId kHit = InternName("Hit");
}

void HitBoxDamage::Awake() { Control = gameObject().GetComponentInParent<PlayerController>(); }

void HitBoxDamage::OnTriggerEnter(Collider& other) {
    SceneObject& struck = other.gameObject();
    if (struck.layer() != LayerNumber || !Attack) return;
    if (!Control) Control = gameObject().GetComponentInParent<PlayerController>();
    // Returning here leaves Attack set, so the arming is not spent.
    if (!Control) return; // a hit box outside any robot has nobody to deal its damage
    // Target is set before the listeners and GiveDamage run, so both find the struck object there.
    Control->Target = &struck;
    Attack = false;
    // A special hit calls its listeners in place of the "Hit" trigger; GiveDamage follows in
    // either case.
    if (IsSpecial) {
        // Listeners may remove themselves: call over a copy.
        const auto listeners = TriggerEnter;
        for (const auto& listener : listeners) listener();
    } else if (auto* animator = struck.GetComponent<Animator>()) {
        animator->SetTrigger(kHit);
    }
    Control->GiveDamage(DamageAmount);
}

void HitBoxDamage::Describe(TypeBuilder<HitBoxDamage>& t) {
    t.Field("Attack", &HitBoxDamage::Attack)
        .Field("IsSpecial", &HitBoxDamage::IsSpecial)
        .Field("Type", &HitBoxDamage::Type)
        .Field("DamageAmount", &HitBoxDamage::DamageAmount)
        .Field("LayerNumber", &HitBoxDamage::LayerNumber)
        .Field("Control", &HitBoxDamage::Control);
}
