#pragma once
#include "platform/anim/Animator.h"
#include "platform/scene/Reflect.h"

class PlayerController;

// One hand's goal on the gun: how strongly the hand is pulled to the target's position and turned
// to its rotation.
struct IK {
    float PositionWeight = 1;
    float RotationWeight = 1;
    engine::Ref<engine::SceneObject> Target;
    static void Describe(engine::TypeBuilder<IK>& t);
};

// Beside PlayerController on the robot: while shooting mode is on, both hands hold the gun
// (their IK goals on the grips); otherwise the hands follow the clips.
class IKControl : public engine::Component {
    TRIFORM_COMPONENT(IKControl, engine::Component)
public:
    IK LeftHandIK;
    IK RightHandIK;
    engine::Ref<engine::Animator> animator;

    void Start() override;
    void OnAnimatorIK(int layer) override;

    static void Describe(engine::TypeBuilder<IKControl>& t);

private:
    void Hold(engine::AvatarIKGoal goal, const IK& ik);
    engine::Ref<PlayerController> controller_;
};
