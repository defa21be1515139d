/*
 * Pins the robot's hands to their grip targets during the animator's IK pass while
 * PlayerController is in shooting mode, and releases them otherwise. Start looks up both
 * neighbours on the same object; without an animator the pass does nothing, and without a
 * controller the hands stay released.
 */
#include "combat/IKControl.h"

#include "combat/PlayerController.h"

using namespace engine;

void IK::Describe(TypeBuilder<IK>& t) {
    t.Field("PositionWeight", &IK::PositionWeight)
        .Field("RotationWeight", &IK::RotationWeight)
        .Field("Target", &IK::Target);
}

void IKControl::Start() {
    animator = gameObject().GetComponent<Animator>();
    controller_ = gameObject().GetComponent<PlayerController>();
}

void IKControl::Hold(AvatarIKGoal goal, const IK& ik) {
    animator->SetIKPositionWeight(goal, ik.PositionWeight);
    animator->SetIKRotationWeight(goal, ik.RotationWeight);
    // With no target the weights are still written, but the goal's position and rotation are left
    // as they were.
    if (!ik.Target) return;
    const Transform& t = ik.Target->transform();
    animator->SetIKPosition(goal, t.position());
    animator->SetIKRotation(goal, t.rotation());
}

void IKControl::OnAnimatorIK(int) {
    if (!animator) return;
    if (controller_ && controller_->shootingMode) {
        Hold(AvatarIKGoal::LeftHand, LeftHandIK);
        Hold(AvatarIKGoal::RightHand, RightHandIK);
        return;
    }
    // Both weights go to zero on every pass outside shooting mode, so a hand is let go on the
    // first pass after the mode ends.
    for (AvatarIKGoal goal : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand}) {
        animator->SetIKPositionWeight(goal, 0);
        animator->SetIKRotationWeight(goal, 0);
    }
}

void IKControl::Describe(TypeBuilder<IKControl>& t) {
    t.Field("LeftHandIK", &IKControl::LeftHandIK)
        .Field("RightHandIK", &IKControl::RightHandIK)
        .Field("animator", &IKControl::animator);
}
