/*
 * Turns throttle, steering and handbrake into per-wheel force, brake, angle and grip on a physics
 * vehicle, and poses the visible wheels to match. SetInput just stores the input; FixedUpdate
 * attaches the vehicle on the first step that needs it, syncs it with the body, then runs Drive
 * and WatchUpright. LateUpdate reads the suspension back to place the wheel objects. Attach fills
 * wheels_ and the vehicle's own wheels in the same order, and the rest relies on one index fitting
 * both.
 */
#include "platform/addons/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Rigidbody.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

namespace engine {

namespace {
constexpr float kPedal = 0.02f;       // pedal travel below this is no pedal
constexpr float kTurnAround = 1.0f;   // m/s: slower than this the pedal against the motion drives
constexpr float kOnSideUp = 0.5f;     // the car's up this far from the sky (60 degrees) is on its side
constexpr float kStuckSpeed = 3.0f;   // m/s: a car still moving this fast is not lying still
constexpr float kResetLift = 0.15f;   // m above the ground under it
constexpr float kResetProbe = 6.0f;   // m above the car the search for that ground starts
} // namespace

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() = default;

void VehicleController::Describe(TypeBuilder<VehicleController>& t) {
    t.Field("frontWheels", &VehicleController::frontWheels)
        .Field("rearWheels", &VehicleController::rearWheels)
        .Field("frontDrive", &VehicleController::frontDrive)
        .Field("wheelRadius", &VehicleController::wheelRadius)
        .Field("suspensionRestLength", &VehicleController::suspensionRestLength)
        .Field("suspensionStiffness", &VehicleController::suspensionStiffness)
        .Field("suspensionCompression", &VehicleController::suspensionCompression)
        .Field("suspensionRelaxation", &VehicleController::suspensionRelaxation)
        .Field("frictionSlip", &VehicleController::frictionSlip)
        .Field("rollInfluence", &VehicleController::rollInfluence)
        .Field("engineForce", &VehicleController::engineForce)
        .Field("reverseForce", &VehicleController::reverseForce)
        .Field("maxSpeed", &VehicleController::maxSpeed)
        .Field("maxReverseSpeed", &VehicleController::maxReverseSpeed)
        .Field("brakeDeceleration", &VehicleController::brakeDeceleration)
        .Field("rollingDeceleration", &VehicleController::rollingDeceleration)
        .Field("handbrakeDeceleration", &VehicleController::handbrakeDeceleration)
        .Field("handbrakeGrip", &VehicleController::handbrakeGrip)
        .Field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .Field("highSpeedSteerAngle", &VehicleController::highSpeedSteerAngle)
        .Field("steerFadeSpeed", &VehicleController::steerFadeSpeed)
        .Field("steerRate", &VehicleController::steerRate)
        .Field("uprightDelay", &VehicleController::uprightDelay)
        .Field("groundMask", &VehicleController::groundMask)
        .Method("ResetUpright", &VehicleController::ResetUpright);
}

void VehicleController::SetInput(float throttle, float steer, bool handbrake) {
    // NaN from a broken source reads as no input.
    throttle_ = std::isfinite(throttle) ? std::clamp(throttle, -1.0f, 1.0f) : 0.0f;
    steerInput_ = std::isfinite(steer) ? std::clamp(steer, -1.0f, 1.0f) : 0.0f;
    handbrake_ = handbrake;
}

void VehicleController::OnEnable() {
    // The body joins the simulation in its own OnEnable, which may come after this one: the
    // vehicle is made at the first physics step.
    onSide_ = 0;
}

// Emptying body_ makes FixedUpdate attach again after the next enable, which reads the wheel and
// suspension fields afresh; until then changes to most of them do not reach the vehicle.
void VehicleController::OnDisable() {
    vehicle_.Detach();
    wheels_.clear();
    body_ = {};
}

void VehicleController::Attach() {
    body_ = gameObject().GetComponent<Rigidbody>();
    if (!body_) {
        Log::Error(gameObject().Path() + ": VehicleController needs a Rigidbody on the same object");
        // With body_ still empty, FixedUpdate would come back here and log the same error at each
        // step.
        SetEnabled(false);
        return;
    }
    if (frontWheels.empty() || rearWheels.empty())
        Log::Warning(gameObject().Path() + ": VehicleController wants front and rear wheels; it will not hold the road");
    const Transform& car = transform();
    // Each wheel's rotation relative to the car is kept as its rest rotation, so a model built
    // facing another way keeps its own orientation when LateUpdate poses it.
    const Quat toCar = glm::inverse(car.rotation());
    std::vector<WheelSetup> setup;
    wheels_.clear();
    auto add = [&](const Ref<SceneObject>& visual, bool front) {
        // A missing wheel is left out of both lists, so their indices still agree.
        if (!visual) return;
        const Transform& v = visual->transform();
        WheelSetup w;
        // The hub is taken from where the wheel object stands now, in the car's space, so the
        // wheels must be at their rest places when this runs.
        w.hub = car.InverseTransformPoint(v.position());
        w.front = front;
        w.radius = wheelRadius;
        w.restLength = suspensionRestLength;
        w.stiffness = suspensionStiffness;
        w.compression = suspensionCompression;
        w.relaxation = suspensionRelaxation;
        w.frictionSlip = frictionSlip;
        w.rollInfluence = rollInfluence;
        setup.push_back(w);
        wheels_.push_back({visual, w.hub, toCar * v.rotation(), front, 0});
    };
    for (const auto& w : frontWheels) add(w, true);
    for (const auto& w : rearWheels) add(w, false);
    vehicle_.Attach(*body_, setup, groundMask);
}

void VehicleController::FixedUpdate() {
    if (!body_) Attach(); // once per wake; Sync follows the body in and out of the simulation
    // The body test comes first because Attach may have just failed; when Sync returns false the
    // step is skipped, and the time spent on the side does not grow.
    if (!body_ || !vehicle_.Sync()) return;
    const float dt = gameObject().world().clock().deltaTime;
    if (!(dt > 0)) return;
    Drive(dt);
    WatchUpright(dt);
}

void VehicleController::Drive(float dt) {
    const float v = vehicle_.ForwardSpeed();
    float force = 0;
    float brake = 0; // m/s taken off per step
    // A pedal pressed against the motion brakes until the car is slower than 1 m/s, then drives it
    // the other way. With the pedal down at or above the top speed there is neither force nor
    // brake, and the rolling drag applies only with the pedal released.
    if (throttle_ > kPedal) {
        if (v < -kTurnAround) brake = brakeDeceleration * dt * throttle_; // rolling back: the pedal brakes first
        else if (v < maxSpeed) force = engineForce * throttle_;
    } else if (throttle_ < -kPedal) {
        // The sign is turned so that the brake is positive; the reverse force below keeps the
        // throttle's negative sign and so pushes backward.
        if (v > kTurnAround) brake = brakeDeceleration * dt * -throttle_;
        else if (v > -maxReverseSpeed) force = reverseForce * throttle_;
    } else {
        brake = rollingDeceleration * dt;
    }

    const float speed = std::abs(v);
    // The steering limit slides from maxSteerAngle to highSpeedSteerAngle as speed grows: with 30
    // and 10 degrees and a fade speed of 20, it is 20 degrees at 10 m/s. A fade speed of zero or
    // less uses the high-speed angle throughout.
    const float fade = steerFadeSpeed > 0 ? std::clamp(speed / steerFadeSpeed, 0.0f, 1.0f) : 1.0f;
    const float limit = maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * fade;
    const float target = steerInput_ * limit;
    const float step = steerRate * dt;
    // The wheels turn toward the target by at most one step: at 90 degrees per second and a dt of
    // 0.02, that is 1.8 degrees.
    steer_ += std::clamp(target - steer_, -step, step);

    int driven = 0;
    // Counted first so the engine force can be shared out: with four wheels and frontDrive on,
    // each gets a quarter, and the total does not depend on how many are driven.
    for (const Wheel& w : wheels_) driven += (!w.front || frontDrive) ? 1 : 0;
    for (int i = 0; i < static_cast<int>(wheels_.size()); ++i) {
        const Wheel& w = wheels_[static_cast<std::size_t>(i)];
        const bool drives = !w.front || frontDrive;
        vehicle_.SetEngineForce(i, drives && driven > 0 ? force / static_cast<float>(driven) : 0.0f);
        float b = brake;
        // Taking the larger of the two means the handbrake cannot weaken a harder foot brake.
        if (!w.front && handbrake_) b = std::max(b, handbrakeDeceleration * dt);
        vehicle_.SetBrake(i, b);
        vehicle_.SetSteering(i, w.front ? glm::radians(steer_) : 0.0f);
        // Set at every step, so full grip returns at the first step after the handbrake is let go.
        vehicle_.SetFrictionSlip(i, !w.front && handbrake_ ? frictionSlip * handbrakeGrip : frictionSlip);
    }
}

void VehicleController::WatchUpright(float dt) {
    // The y of the turned up vector is 1 for a level car, 0 on its side and -1 on its roof, so one
    // threshold covers both ways of lying. The time has to be unbroken: righting itself or moving
    // faster starts the count again.
    const Vec3 up = body_->rotation() * kUp;
    if (up.y < kOnSideUp && Speed() < kStuckSpeed) onSide_ += dt;
    else onSide_ = 0;
    // A negative delay turns the automatic reset off, while ResetUpright can still be called
    // directly.
    if (uprightDelay >= 0 && onSide_ >= uprightDelay) ResetUpright();
}

void VehicleController::ResetUpright() {
    // A reset by hand also restarts the count, so an automatic one cannot follow straight after
    // it.
    onSide_ = 0;
    Transform& t = transform();
    const Quat rot = body_ ? body_->rotation() : t.rotation();
    // Set down just above the ground under it (not the car itself), so it lands on its springs.
    Vec3 at = body_ ? body_->position() : t.position();
    // The ray starts 6 m above the car and runs 12 m, so it reaches ground up to 6 m below. If it
    // meets nothing but the car, the height stays as it was.
    for (const RaycastHit& hit : Physics::RaycastAll(at + kUp * kResetProbe, -kUp, 2 * kResetProbe, groundMask,
                                                     QueryTriggerInteraction::Ignore)) {
        // The car lies in the ray's path and may be in the mask; without this it could be set down
        // on its own roof.
        if (body_ && hit.rigidbody == body_.Get()) continue;
        at.y = hit.point.y + kResetLift;
        break;
    }
    t.SetPositionAndRotation(at, Upright(rot)); // nose straight up or down: the roof gives the heading
    // Speed and spin from the crash would otherwise carry on from the new pose.
    if (body_) {
        body_->SetVelocity(Vec3(0.0f));
        body_->SetAngularVelocity(Vec3(0.0f));
    }
}

float VehicleController::ForwardSpeed() const { return vehicle_.ForwardSpeed(); }

// Horizontal speed without a sign, so falling or bouncing in place does not count as moving;
// ForwardSpeed is the signed one.
float VehicleController::Speed() const {
    if (!body_) return 0;
    const Vec3 v = body_->velocity();
    return std::sqrt(v.x * v.x + v.z * v.z);
}

int VehicleController::WheelsOnGround() const {
    int n = 0;
    for (int i = 0; i < vehicle_.WheelCount(); ++i) n += vehicle_.Wheel(i).onGround ? 1 : 0;
    return n;
}

// The worst wheel decides, so one sliding wheel is enough to report a skid; with no wheels it is
// 0.
float VehicleController::Skid() const {
    float worst = 0;
    for (int i = 0; i < vehicle_.WheelCount(); ++i) worst = std::max(worst, vehicle_.Wheel(i).skid);
    return worst;
}

void VehicleController::LateUpdate() {
    // Before the vehicle is attached there are no suspension lengths to read, so the wheels stay
    // where they were placed.
    if (!vehicle_.attached()) return;
    const float dt = gameObject().world().clock().deltaTime;
    const Transform& car = transform();
    // Distance over radius gives the angle in radians: 10 m/s for 0.02 s on a 0.4 m wheel is 0.5.
    const float roll = wheelRadius > 0 ? ForwardSpeed() * dt / wheelRadius : 0.0f;
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        Wheel& w = wheels_[i];
        if (!w.visual) continue;
        // Wrapping at a full turn keeps the angle small, so float precision does not fade on a
        // long drive; fmod keeps the minus sign when reversing.
        w.spin = std::fmod(w.spin + roll, 6.2831853f);
        // The hub rides up as the spring shortens.
        const float lift = suspensionRestLength - vehicle_.Wheel(static_cast<int>(i)).suspensionLength;
        // The right-hand factor applies first: the wheel rolls about its axle, then steering turns
        // the rolled wheel. The other way round, the axle would not follow the steering.
        const Quat turn = glm::angleAxis(w.front ? glm::radians(steer_) : 0.0f, kUp) * glm::angleAxis(w.spin, kRight);
        // A spring with a rest length of 0.3 squeezed to 0.2 lifts the hub by 0.1 along the car's
        // own up. Both pose values are built from the rest pose each frame, so no error builds up
        // in them.
        w.visual->transform().SetPositionAndRotation(car.TransformPoint(w.restPosition + kUp * lift),
                                                     car.rotation() * turn * w.restRotation);
    }
}

} // namespace engine
