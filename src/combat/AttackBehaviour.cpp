/*
 * Arms a limb's hit box while a base attack state plays. The first entry goes from the animator
 * state to a table row, from the row's Type to a hit box number, and from that to the damage
 * component; later entries reuse the result. OnStateExit undoes the arming through the same
 * number, so entry and exit act on the same box.
 */
#include "combat/AttackBehaviour.h"

#include "combat/HitBoxDamage.h"
#include "combat/PlayerController.h"
#include "platform/anim/Animator.h"
#include "platform/scene/World.h"

using namespace engine;

PlayerController* FindAttackController(Animator& animator) {
    if (auto* own = animator.gameObject().GetComponent<PlayerController>()) return own;
    return animator.gameObject().world().FindObjectOfType<PlayerController>();
}

void AttackBehaviour::OnCreated(Animator& animator) {
    Controller = FindAttackController(animator);
    if (Controller) EnemyLayer = Controller->EnemyLayer;
}

void AttackBehaviour::OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int) {
    if (!Controller) {
        // Created before the robot's controller existed (an animator added in code).
        Controller = FindAttackController(animator);
        if (!Controller) return;
        EnemyLayer = Controller->EnemyLayer;
    }
    Controller->LockOnNearestEnemy();
    if (!Damage) {
        // GiveIndex is used twice with different arguments: here the state gives the table row,
        // and below the row's Type gives the hit box number.
        animationIndex = Controller->GiveIndex(state);
        const auto& table = Controller->BaseAttackAnimationOverrideController;
        if (animationIndex >= static_cast<int>(table.size())) return; // an empty table arms nothing
        HitBoxNumber = Controller->GiveIndex(table[static_cast<std::size_t>(animationIndex)].Type);
        if (HitBoxNumber >= static_cast<int>(Controller->HitBoxDamageCache.size())) return; // no hit boxes
        Damage = Controller->HitBoxDamageCache[static_cast<std::size_t>(HitBoxNumber)];
        // The table's figure replaces whatever DamageAmount held before, including a value set
        // through the described field.
        DamageAmount = table[static_cast<std::size_t>(animationIndex)].Damage;
        if (!Damage) return;
    }
    if (HitBoxNumber < static_cast<int>(Controller->HitBox.size()))
        if (Collider* box = Controller->HitBox[static_cast<std::size_t>(HitBoxNumber)].Get()) box->SetEnabled(true);
    // Written on every entry, not just the first: the component comes from the controller's cache,
    // which AnimatorBehaviourSpecial also draws on and writes to.
    Damage->Attack = true;
    Damage->DamageAmount = DamageAmount;
    Damage->LayerNumber = EnemyLayer;
}

void AttackBehaviour::OnStateExit(Animator&, const AnimatorStateInfo&, int) {
    if (!Controller) return;
    // The swing is ended even when no hit box was found on entry.
    Controller->EndSwing();
    if (!Damage) return;
    if (HitBoxNumber < static_cast<int>(Controller->HitBox.size()))
        if (Collider* box = Controller->HitBox[static_cast<std::size_t>(HitBoxNumber)].Get()) box->SetEnabled(false);
    Damage->Attack = false;
}

void AttackBehaviour::Describe(TypeBuilder<AttackBehaviour>& t) {
    t.Field("EnemyLayer", &AttackBehaviour::EnemyLayer).Field("DamageAmount", &AttackBehaviour::DamageAmount);
}
