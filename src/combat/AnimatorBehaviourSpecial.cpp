/*
 * Arms the hit box of a special attack when its state is entered and switches the collider off
 * when it is left. The controller is looked up at creation, or on entry if there was none yet. The
 * damage component is found through the special table on the first entry that succeeds, then
 * reused.
 */
#include "combat/AnimatorBehaviourSpecial.h"

#include "combat/AttackBehaviour.h"
#include "combat/HitBoxDamage.h"
#include "combat/PlayerController.h"
#include "platform/anim/Animator.h"

using namespace engine;

namespace {
const NameId kSpecialBase = InternName("SpecialBase");
}

void AnimatorBehaviourSpecial::OnCreated(Animator& animator) {
    Controller = FindAttackController(animator);
    if (Controller) EnemyLayer = Controller->EnemyLayer;
}

void AnimatorBehaviourSpecial::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    // Cleared ahead of the early returns below, so the parameter is reset even when nothing can be
    // armed.
    animator.SetInteger(kSpecialBase, 0);
    if (!Controller) {
        Controller = FindAttackController(animator);
        if (!Controller) return;
        EnemyLayer = Controller->EnemyLayer;
    }
    Controller->LockOnNearestEnemy();
    if (!Damage) {
        const auto& table = Controller->SpecialAnimationOverrideController;
        // The cached index counts from 1: a value of 1 picks row 0, while 0 gives -1 and arms
        // nothing.
        const int entry = Controller->chacheIndexforSpecial - 1;
        if (entry < 0 || entry >= static_cast<int>(table.size())) return;
        HitBoxNumber = Controller->GiveIndex(table[static_cast<std::size_t>(entry)].Type);
        if (HitBoxNumber >= static_cast<int>(Controller->HitBoxDamageCache.size())) return;
        Damage = Controller->HitBoxDamageCache[static_cast<std::size_t>(HitBoxNumber)];
        if (!Damage) return;
    }
    // HitBox and HitBoxDamageCache share one numbering, but each is checked against its own size.
    if (HitBoxNumber < static_cast<int>(Controller->HitBox.size()))
        if (Collider* box = Controller->HitBox[static_cast<std::size_t>(HitBoxNumber)].Get()) box->SetEnabled(true);
    Damage->Attack = true;
    Damage->LayerNumber = EnemyLayer;
    Damage->IsSpecial = true;
}

void AnimatorBehaviourSpecial::OnStateExit(Animator&, const AnimatorStateInfo&, int) {
    if (!Controller) return;
    // Done before the Damage test, so listeners are removed even if entry armed nothing.
    Controller->RemoveAllListenerForSpecial();
    if (!Damage) return;
    Damage->IsSpecial = false;
    if (HitBoxNumber < static_cast<int>(Controller->HitBox.size()))
        if (Collider* box = Controller->HitBox[static_cast<std::size_t>(HitBoxNumber)].Get()) box->SetEnabled(false);
}

void AnimatorBehaviourSpecial::Describe(TypeBuilder<AnimatorBehaviourSpecial>& t) {
    t.Field("EnemyLayer", &AnimatorBehaviourSpecial::EnemyLayer);
}
