#pragma once
#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Reflect.h"

class ThirdPersonUserControl;

// The robot's body on its feet: turns a wanted movement into animation parameters, and the
// animation's root motion back into the body's velocity. Root-motion driven on the ground; in the
// air the body flies under boosted gravity.
class ThirdPersonCharacter : public engine::Component {
    TRIFORM_COMPONENT(ThirdPersonCharacter, engine::Component)
public:
    float m_MovingTurnSpeed = 360;
    float m_StationaryTurnSpeed = 180;
    float m_JumpPower = 12;
    float m_GravityMultiplier = 2;
    float m_RunCycleLegOffset = 0.2f;
    float m_MoveSpeedMultiplier = 1;
    float m_AnimSpeedMultiplier = 1;
    float m_GroundCheckDistance = 0.1f;
    engine::LayerMask Mask{engine::kAllLayers};

    engine::Ref<engine::Rigidbody> m_Rigidbody;
    engine::Ref<engine::Animator> m_Animator;
    bool m_IsGrounded = true;
    float m_OrigGroundCheckDistance = 0;
    static constexpr float k_Half = 0.5f;
    float m_TurnAmount = 0;
    float m_ForwardAmount = 0;
    engine::Vec3 m_GroundNormal{0, 1, 0};
    float m_CapsuleHeight = 0;
    engine::Vec3 m_CapsuleCenter{0, 0, 0};
    engine::Ref<engine::CapsuleCollider> m_Capsule;
    bool m_Crouching = false;
    bool m_HeadroomClearThisStep = false; // the sphere cast already ran this step and hit nothing
    engine::Ref<ThirdPersonUserControl> tpu;
    // Jump and landing: the facing as the last step ended (the jump button's lunge goes along it),
    // and the ground speed a landing carries on with for the time left.
    engine::Vec3 m_FacingBeforeStep{0, 0, 1};
    engine::Vec3 m_LandingVelocity{0, 0, 0};
    float m_LandingCarryLeft = 0;

    void Start() override;
    void OnAnimatorMove() override;
    void Move(engine::Vec3 move, bool crouch, bool jump);

    static void Describe(engine::TypeBuilder<ThirdPersonCharacter>& t);

private:
    void CheckGroundStatus();
    void ApplyExtraTurnRotation();
    void HandleGroundedMovement(bool crouch, bool jump);
    void HandleAirborneMovement();
    void CarryLandingSpeed();
    void ScaleCapsuleForCrouching(bool crouch);
    void PreventStandingInLowHeadroom();
    void UpdateAnimator(const engine::Vec3& move);
    bool HeadroomBlocked() const;
    void SetRootMotion(bool on);
};
