/*
 * Moves a physics body by its animation. Each fixed step reads the axes, checks the ground, feeds
 * the animator and sets the spin; the ground check also switches root motion on or off. The
 * root-motion step then turns the clip's displacement into a velocity, and the late update runs
 * that step itself on frames where it has not run yet.
 */
#include "player/ZebraController.h"

#include "combat/HealthManager.h"
#include "platform/input/VirtualInput.h"
#include "platform/services/Log.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {
const NameId kForwardParam = InternName("Forward");
const NameId kRunTrigger = InternName("Run");
const NameId kJumpTrigger = InternName("Jump");
const NameId kHorizontal = InternName("Horizontal");
const NameId kVertical = InternName("Vertical");
constexpr float kRayLift = 0.1f;
} // namespace

void ZebraController::Start() {
    m_Animator = gameObject().GetComponent<Animator>();
    m_Rigidbody = gameObject().GetComponent<Rigidbody>();
    health_ = gameObject().GetComponent<HealthManager>();
}

void ZebraController::FixedUpdate() {
    // Its death plays on the animator; the stick must not walk or spin the body any more.
    const VirtualInput* input = health_ && health_->PlayerDead ? nullptr : VirtualInput::Current();
    // Without input both axes read 0 and Move still runs, so the forward parameter and the spin
    // are set to 0 instead of keeping their last values.
    const float h = input ? input->GetAxis(kHorizontal) : 0.0f;
    const float v = input ? input->GetAxis(kVertical) : 0.0f;
    Move(v, h);
}

void ZebraController::Move(float x, float y) {
    CheckGroundStatus();
    if (m_Animator) m_Animator->SetFloat(kForwardParam, x);
    // At speedTurn 10, half sideways input gives 5 radians per second about the vertical axis.
    if (m_Rigidbody) m_Rigidbody->SetAngularVelocity(Vec3(0, 1, 0) * y * speedTurn);
}

void ZebraController::SetRootMotion(bool on) {
    if (m_Animator) m_Animator->applyRootMotion = on;
}

void ZebraController::CheckGroundStatus() {
    RaycastHit hit;
    // The lift keeps the ray from starting in the surface the body stands on, and it uses up part
    // of the check distance: a distance of 0.3 reaches 0.2 below the position.
    const Vec3 origin = transform().position() + Vec3(0, kRayLift, 0);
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

void ZebraController::LogInAir() {
    // Every airborne frame reports; at 300 frames a second that would bury standard error.
    const double now = Time::RealNow();
    if (now - lastInAirEcho_ >= kInAirEchoSeconds) {
        lastInAirEcho_ = now;
        Log::Info("In Air");
    } else {
        Log::InfoOffStderr("In Air");
    }
}

void ZebraController::OnAnimatorMove() {
    // Stamped before the early return, so LateUpdate does not run the step again on an airborne
    // frame.
    rootMotionFrame_ = Time::FrameCount();
    const float dt = Time::DeltaTime();
    // A zero time step must stop here, because the displacement is divided by it below.
    if (!m_IsGrounded || !(dt > 0)) {
        LogInAir();
        return;
    }
    const Vec3 v = m_Animator ? m_Animator->deltaPosition() * speedforward / dt : Vec3(0);
    // Only the horizontal speed comes from the clip; keeping the body's own y leaves falling to
    // physics.
    if (m_Rigidbody) m_Rigidbody->SetVelocity({v.x, m_Rigidbody->velocity().y, v.z});
}

void ZebraController::LateUpdate() {
    // The animation system hands root motion over only while it is switched on; airborne frames
    // still take the root-motion step, which reports them and leaves the body to physics.
    if (m_Animator && m_Animator->isActiveAndEnabled() && rootMotionFrame_ != Time::FrameCount()) OnAnimatorMove();
}

void ZebraController::Run() {
    if (m_Animator) m_Animator->SetTrigger(kRunTrigger);
}

void ZebraController::Jump() {
    if (m_Animator) m_Animator->SetTrigger(kJumpTrigger);
}

void ZebraController::Describe(TypeBuilder<ZebraController>& t) {
    t.Field("m_GroundCheckDistance", &ZebraController::m_GroundCheckDistance)
        .Field("Mask", &ZebraController::Mask)
        .Field("m_IsGrounded", &ZebraController::m_IsGrounded)
        .Field("speedforward", &ZebraController::speedforward)
        .Field("speedTurn", &ZebraController::speedTurn)
        .Field("m_GroundNormal", &ZebraController::m_GroundNormal)
        .Method("Run", &ZebraController::Run)
        .Method("Jump", &ZebraController::Jump);
}
