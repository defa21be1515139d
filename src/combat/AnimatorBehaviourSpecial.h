#pragma once
#include "platform/anim/StateMachineBehaviour.h"
#include "platform/scene/Reflect.h"

class HitBoxDamage;
class PlayerController;

// On each special attack state: arms the special's hit box, marks the arming special and clears
// "SpecialBase" so the special does not start again. The hit box keeps its own damage amount.
class AnimatorBehaviourSpecial : public engine::StateMachineBehaviour {
    TRIFORM_BEHAVIOUR(AnimatorBehaviourSpecial)
public:
    int EnemyLayer = 10;
    int HitBoxNumber = 0;
    engine::Ref<PlayerController> Controller;
    engine::Ref<HitBoxDamage> Damage;

    void OnCreated(engine::Animator& animator) override;
    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;

    static void Describe(engine::TypeBuilder<AnimatorBehaviourSpecial>& t);
};
