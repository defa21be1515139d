#include "combat/ThirdPersonCharacter.h"

#include <algorithm>
#include <cmath>

#include "combat/ThirdPersonUserControl.h"
#include "platform/input/VirtualInput.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {
const NameId kForwardParam = InternName("Forward");
const NameId kTurnParam = InternName("Turn");
const NameId kOnGroundParam = InternName("OnGround");
const NameId kJumpParam = InternName("Jump");
const NameId kJumpLegParam = InternName("JumpLeg");
const NameId kVertical = InternName("Vertical");
const NameId kGroundedState = InternName("Grounded");
// Clearly moving up. A body resting on the ground, or being pushed out of it after a hard landing,
// shows a small upward speed; taken for rising, it kept the probe short and the robot airborne
// (no root motion, no jump) for over a second after every landing.
constexpr float kRisingSpeed = 0.5f;
// The jump button's forward push (ThirdPersonUserControl: 500 as acceleration, in the step the
// jump takes off). A jump keeps it only in the share the robot runs forward: from a standstill
// it goes straight up.
constexpr float kButtonLunge = 500.0f;
// A landing carries this share of the flight's ground speed and hands over to the clips' root
// motion over kLandingCarryTime, instead of stopping dead.
constexpr float kLandingKeep = 0.5f;
constexpr float kLandingCarryTime = 0.3f;

Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal) {
    const float n2 = glm::dot(normal, normal);
    return n2 < 1e-12f ? v : v - normal * (glm::dot(v, normal) / n2);
}
} // namespace

void ThirdPersonCharacter::Start() {
    m_Animator = gameObject().GetComponent<Animator>();
    m_Rigidbody = gameObject().GetComponent<Rigidbody>();
    m_Capsule = gameObject().GetComponent<CapsuleCollider>();
    tpu = gameObject().GetComponent<ThirdPersonUserControl>();
    if (m_Capsule) {
        m_CapsuleHeight = m_Capsule->height;
        m_CapsuleCenter = m_Capsule->center;
    }
    if (m_Rigidbody) m_Rigidbody->FreezeRotation(true, true, true);
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
}

void ThirdPersonCharacter::SetRootMotion(bool on) {
    if (m_Animator) m_Animator->applyRootMotion = on;
}

void ThirdPersonCharacter::Move(Vec3 move, bool crouch, bool jump) {
    if (glm::length(move) > 1.0f) move = glm::normalize(move);
    move = transform().InverseTransformDirection(move);
    CheckGroundStatus();
    move = ProjectOnPlane(move, m_GroundNormal);
    m_TurnAmount = std::atan2(move.x, move.z);
    m_ForwardAmount = move.z;
    ApplyExtraTurnRotation();
    if (m_IsGrounded) HandleGroundedMovement(crouch, jump);
    else HandleAirborneMovement();
    ScaleCapsuleForCrouching(crouch);
    PreventStandingInLowHeadroom();
    UpdateAnimator(move);
}

void ThirdPersonCharacter::CheckGroundStatus() {
    RaycastHit hit;
    const Vec3 origin = transform().position() + Vec3(0, 0.1f, 0);
    if (Physics::Raycast(origin, Vec3(0, -1, 0), hit, m_GroundCheckDistance, Mask)) {
        m_GroundNormal = hit.normal;
        m_IsGrounded = true;
        SetRootMotion(true);
    } else {
        m_IsGrounded = false;
        m_GroundNormal = kUp;
        SetRootMotion(false);
    }
}

void ThirdPersonCharacter::ApplyExtraTurnRotation() {
    // Clamped: with the stick pulled back the forward amount is negative, and an unclamped blend
    // gave a turn rate of 0 at -1, so the robot never turned round.
    const float turnSpeed = Lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, m_ForwardAmount);
    transform().Rotate({0, m_TurnAmount * turnSpeed * Time::DeltaTime(), 0});
}

void ThirdPersonCharacter::HandleGroundedMovement(bool crouch, bool jump) {
    CarryLandingSpeed();
    if (!jump || crouch || !m_Animator || !m_Animator->GetCurrentAnimatorStateInfo(0).IsName(kGroundedState)) {
        m_FacingBeforeStep = transform().forward();
        return;
    }
    if (m_Rigidbody) {
        const Vec3 v = m_Rigidbody->velocity();
        m_Rigidbody->SetVelocity({v.x, m_JumpPower, v.z});
        // Take back the part of the button's lunge the run does not earn. The lunge went along
        // the facing the robot had when the button was pressed, before this step's turn.
        const float running = std::clamp(m_ForwardAmount, 0.0f, 1.0f);
        m_Rigidbody->AddForce(-m_FacingBeforeStep * kButtonLunge * (1.0f - running), ForceMode::Acceleration);
    }
    m_IsGrounded = false;
    SetRootMotion(false);
    m_GroundCheckDistance = 0.1f;
    m_LandingCarryLeft = 0;
    m_FacingBeforeStep = transform().forward();
}

void ThirdPersonCharacter::HandleAirborneMovement() {
    m_FacingBeforeStep = transform().forward();
    if (!m_Rigidbody) return;
    const Vec3 g = Physics::gravity();
    m_Rigidbody->AddForce(g * m_GravityMultiplier * m_Rigidbody->mass - g, ForceMode::Force);
    // Rising: a probe this short cannot ground the robot again before it comes down.
    m_GroundCheckDistance = m_Rigidbody->velocity().y < kRisingSpeed ? m_OrigGroundCheckDistance : 0.01f;
    // The ground speed the landing will carry on with.
    const Vec3 v = m_Rigidbody->velocity();
    m_LandingVelocity = Vec3(v.x, 0, v.z) * kLandingKeep;
    m_LandingCarryLeft = kLandingCarryTime;
}

void ThirdPersonCharacter::CarryLandingSpeed() {
    if (m_LandingCarryLeft <= 0 || !m_Rigidbody) return;
    // The clips' root motion set the velocity since the last step; blend from the flight's
    // speed into it, fully the clips' once the carry has run out.
    const float carry = m_LandingCarryLeft / kLandingCarryTime;
    const Vec3 v = m_Rigidbody->velocity();
    const Vec3 ground(v.x, 0, v.z);
    const Vec3 blended = ground + (m_LandingVelocity - ground) * carry;
    m_Rigidbody->SetVelocity({blended.x, v.y, blended.z});
    m_LandingCarryLeft -= Time::DeltaTime();
}

bool ThirdPersonCharacter::HeadroomBlocked() const {
    if (!m_Capsule || !m_Rigidbody) return false;
    const float r = m_Capsule->radius * 0.5f;
    RaycastHit hit;
    return Physics::SphereCast(m_Rigidbody->position() + kUp * r, r, kUp, hit, m_CapsuleHeight - r, kAllLayers,
                               QueryTriggerInteraction::Ignore);
}

void ThirdPersonCharacter::ScaleCapsuleForCrouching(bool crouch) {
    m_HeadroomClearThisStep = false;
    if (!m_Capsule) return;
    if (m_IsGrounded && crouch) {
        if (m_Crouching) return;
        m_Capsule->SetHeight(m_Capsule->height * 0.5f);
        m_Capsule->SetCenter(m_Capsule->center / 2.0f);
        m_Crouching = true;
        return;
    }
    if (HeadroomBlocked()) {
        m_Crouching = true;
        return;
    }
    m_HeadroomClearThisStep = true;
    m_Capsule->SetHeight(m_CapsuleHeight);
    m_Capsule->SetCenter(m_CapsuleCenter);
    m_Crouching = false;
}

void ThirdPersonCharacter::PreventStandingInLowHeadroom() {
    // Right after standing up the same cast has just found the headroom clear; nothing moved since.
    if (m_HeadroomClearThisStep) return;
    if (!m_Crouching && HeadroomBlocked()) m_Crouching = true;
}

void ThirdPersonCharacter::UpdateAnimator(const Vec3& move) {
    if (!m_Animator) return;
    const float dt = Time::DeltaTime();
    Animator& a = *m_Animator;
    a.SetFloat(kForwardParam, m_ForwardAmount, 0.1f, dt);
    a.SetFloat(kTurnParam, m_TurnAmount, 0.1f, dt);
    a.SetBool(kOnGroundParam, m_IsGrounded);
    a.SetFloat(kJumpParam, m_IsGrounded || !m_Rigidbody ? 0.0f : m_Rigidbody->velocity().y);

    const float t = a.GetCurrentAnimatorStateInfo(0).normalizedTime + m_RunCycleLegOffset;
    const float runCycle = t - std::floor(t);
    const float jumpLeg = (runCycle < k_Half ? 1.0f : -1.0f) * m_ForwardAmount;
    if (m_IsGrounded) a.SetFloat(kJumpLegParam, jumpLeg);

    const bool shooting = tpu && !tpu->takeHorizontalInput;
    a.speed = m_IsGrounded && glm::length(move) > 0 ? (shooting ? 0.8f : m_AnimSpeedMultiplier) : 1.0f;
}

void ThirdPersonCharacter::OnAnimatorMove() {
    const float dt = Time::DeltaTime();
    if (!m_IsGrounded || dt <= 0 || !m_Animator || !m_Rigidbody) return;
    Vec3 v = m_Animator->deltaPosition() * m_MoveSpeedMultiplier / dt;
    if (tpu && !tpu->takeHorizontalInput) {
        // Shooting mode walks backwards with the stick pulled back: the clip runs forward regardless.
        const VirtualInput* input = VirtualInput::Current();
        const float a = input ? input->GetAxis(kVertical) : 0.0f;
        v = m_Animator->deltaPosition() * m_MoveSpeedMultiplier * (a > 0 ? 0.7f : -0.7f) / dt;
    }
    m_Rigidbody->SetVelocity({v.x, m_Rigidbody->velocity().y, v.z});
}

void ThirdPersonCharacter::Describe(TypeBuilder<ThirdPersonCharacter>& t) {
    t.Field("m_MovingTurnSpeed", &ThirdPersonCharacter::m_MovingTurnSpeed)
        .Field("m_StationaryTurnSpeed", &ThirdPersonCharacter::m_StationaryTurnSpeed)
        .Field("m_JumpPower", &ThirdPersonCharacter::m_JumpPower)
        .Field("m_GravityMultiplier", &ThirdPersonCharacter::m_GravityMultiplier)
        .Field("m_RunCycleLegOffset", &ThirdPersonCharacter::m_RunCycleLegOffset)
        .Field("m_MoveSpeedMultiplier", &ThirdPersonCharacter::m_MoveSpeedMultiplier)
        .Field("m_AnimSpeedMultiplier", &ThirdPersonCharacter::m_AnimSpeedMultiplier)
        .Field("m_GroundCheckDistance", &ThirdPersonCharacter::m_GroundCheckDistance)
        .Field("Mask", &ThirdPersonCharacter::Mask)
        .Field("m_IsGrounded", &ThirdPersonCharacter::m_IsGrounded)
        .Field("m_OrigGroundCheckDistance", &ThirdPersonCharacter::m_OrigGroundCheckDistance)
        .Field("m_TurnAmount", &ThirdPersonCharacter::m_TurnAmount)
        .Field("m_ForwardAmount", &ThirdPersonCharacter::m_ForwardAmount)
        .Field("m_GroundNormal", &ThirdPersonCharacter::m_GroundNormal)
        .Field("m_CapsuleHeight", &ThirdPersonCharacter::m_CapsuleHeight)
        .Field("m_CapsuleCenter", &ThirdPersonCharacter::m_CapsuleCenter)
        .Field("m_Crouching", &ThirdPersonCharacter::m_Crouching);
}
