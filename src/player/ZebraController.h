#pragma once
#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Reflect.h"

// The zebra form: the joystick's forward axis picks the clip, the clip's root motion carries the
// body over the ground, the sideways axis turns the body directly. Running and jumping are
// triggers fired by buttons. Active only while the zebra is the shown form.
class HealthManager;

class ZebraController : public engine::Component {
    TRIFORM_COMPONENT(ZebraController, engine::Component)
public:
    float m_GroundCheckDistance = 0.1f;
    engine::LayerMask Mask{engine::kAllLayers};
    bool m_IsGrounded = true;
    float speedforward = 1;
    float speedTurn = 10; // radians per second at full sideways input
    engine::Ref<engine::Rigidbody> m_Rigidbody;
    engine::Vec3 m_GroundNormal{0, 1, 0};
    engine::Ref<engine::Animator> m_Animator;

    // The copy of "In Air" that goes to standard error comes at most this often; the log file and
    // captures get every line.
    static constexpr double kInAirEchoSeconds = 1.0;

    void Start() override;
    void FixedUpdate() override;
    void OnAnimatorMove() override;
    void LateUpdate() override;
    void Move(float x, float y);
    void CheckGroundStatus();
    void Run();
    void Jump();

    static void Describe(engine::TypeBuilder<ZebraController>& t);

private:
    void SetRootMotion(bool on);
    void LogInAir();

    engine::Ref<HealthManager> health_; // a dead zebra takes no more input
    long long rootMotionFrame_ = -1; // the frame the animation system last handed over root motion
    double lastInAirEcho_ = -1e9;
};
