#pragma once
#include "platform/anim/StateMachineBehaviour.h"
#include "platform/scene/Reflect.h"

class HitBoxDamage;
class PlayerController;

// On each base attack state (Melee1 ... SwordSpecial): arms the hit box of that attack's limb
// with the attack's damage while the state plays. The lookup is made on the first entry and kept.
class AttackBehaviour : public engine::StateMachineBehaviour {
    TRIFORM_BEHAVIOUR(AttackBehaviour)
public:
    int EnemyLayer = 10;
    float DamageAmount = 20;
    int HitBoxNumber = 0;
    int animationIndex = 0;
    engine::Ref<PlayerController> Controller;
    engine::Ref<HitBoxDamage> Damage;

    void OnCreated(engine::Animator& animator) override;
    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;

    static void Describe(engine::TypeBuilder<AttackBehaviour>& t);
};

// The robot's controller for an attack state: the one on the animator's own object, else the
// one in the scene.
PlayerController* FindAttackController(engine::Animator& animator);
