/*
 * Polls the jump button each frame and the stick and crouch key each physics step, then passes one
 * movement vector to the character. Update stores a press in m_Jump and FixedUpdate hands it to
 * Move and clears it, so a press seen between two physics steps still counts.
 */
#include "combat/ThirdPersonUserControl.h"

#include <algorithm>
#include <cmath>

#include "combat/ThirdPersonCharacter.h"
#include "platform/input/VirtualInput.h"
#include "platform/physics/Rigidbody.h"

using namespace engine;

namespace {
const NameId kHorizontal = InternName("Horizontal");
const NameId kVertical = InternName("Vertical");
const NameId kJump = InternName("Jump");
const NameId kCrouchKey = InternName("C");

// Below this the stick counts as centred (devices apply their own dead zone before this).
constexpr float kStickCentre = 0.05f;

const VirtualInput* CurrentInput() { return VirtualInput::Current(); }
} // namespace

void ThirdPersonUserControl::Start() { m_Character = gameObject().GetComponent<ThirdPersonCharacter>(); }

void ThirdPersonUserControl::Update() {
    // A press still waiting for the physics step blocks polling, so the lunge is given once per
    // stored jump.
    if (m_Jump) return;
    const VirtualInput* input = CurrentInput();
    m_Jump = input && input->GetButtonDown(kJump);
    if (!m_Jump) return;
    // The press also lunges the robot forward, on the ground or not.
    if (auto* body = gameObject().GetComponent<Rigidbody>()) body->AddForce(transform().forward() * 500.0f, ForceMode::Acceleration);
}

void ThirdPersonUserControl::FixedUpdate() {
    const VirtualInput* input = CurrentInput();
    const float h = input && takeHorizontalInput ? input->GetAxis(kHorizontal) : 0.0f;
    const float v = input ? input->GetAxis(kVertical) : 0.0f;
    const bool crouch = input && input->GetKey(kCrouchKey);

    // Shooting mode walks along the aiming camera as it turns, so it never latches.
    const bool held = takeHorizontalInput && std::sqrt(h * h + v * v) > kStickCentre;
    if (m_Cam) {
        // On the step the stick leaves the centre m_StickHeld is still false, so the heading is
        // taken once more and then stays fixed.
        if (!held || !m_StickHeld) {
            const Transform& cam = m_Cam->transform();
            Vec3 flat = cam.forward();
            flat.y = 0;
            // A camera looking straight up or down has no flat heading; zero avoids dividing by a
            // zero length.
            m_CamForward = glm::length(flat) > 1e-6f ? glm::normalize(flat) : Vec3(0, 0, 0);
            m_CamRight = cam.right();
        }
        // With takeHorizontalInput off, h is 0 and v loses its sign: v = -1 gives 0.6 forward, v =
        // 0.3 gives 0.3.
        if (takeHorizontalInput) m_Move = v * m_CamForward + h * m_CamRight;
        else m_Move = std::clamp(std::fabs(v), 0.0f, 0.6f) * m_CamForward + h * m_CamRight;
    } else {
        m_Move = v * kForward + h * kRight;
    }
    m_StickHeld = held;
    if (m_Character) m_Character->Move(m_Move, crouch, m_Jump);
    m_Jump = false;
}

void ThirdPersonUserControl::Describe(TypeBuilder<ThirdPersonUserControl>& t) {
    t.Field("takeHorizontalInput", &ThirdPersonUserControl::takeHorizontalInput)
        .Field("m_Character", &ThirdPersonUserControl::m_Character)
        .Field("m_Cam", &ThirdPersonUserControl::m_Cam)
        .Field("m_CamForward", &ThirdPersonUserControl::m_CamForward)
        .Field("m_CamRight", &ThirdPersonUserControl::m_CamRight)
        .Field("m_StickHeld", &ThirdPersonUserControl::m_StickHeld)
        .Field("m_Move", &ThirdPersonUserControl::m_Move)
        .Field("m_Jump", &ThirdPersonUserControl::m_Jump);
}
