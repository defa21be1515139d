/*
 * Keeps a Bullet vehicle of ray-cast wheels matched to whatever Bullet body a Rigidbody has at the
 * moment. Attach stores the body, wheels and mask and calls Sync, which tears down with Remove and
 * rebuilds with Build when the Bullet body or its centre of mass is no longer the one built for.
 * Setters and getters work on the built vehicle and do nothing or return defaults without one.
 * Engine force, brake, steering and changed slip live in that vehicle, so a rebuild drops them and
 * they must be set after Sync.
 */
#include "platform/physics/RaycastVehicle.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletMath.h"
#include "platform/physics/BulletTags.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelRaycaster.h"

namespace engine {
using bt::ToBt;
using bt::ToQuat;
using bt::ToVec;
using namespace bt::tags;

struct RaycastVehicle::Raycaster final : WheelRaycaster {
    using WheelRaycaster::WheelRaycaster;
};

RaycastVehicle::RaycastVehicle() = default;
// Defined here, where Bullet's vehicle and Raycaster are complete types, as the unique_ptr members
// need to delete them.
RaycastVehicle::~RaycastVehicle() { Remove(); }

void RaycastVehicle::Attach(Rigidbody& body, const std::vector<WheelSetup>& wheels, LayerMask groundMask) {
    // First, while body_ still names the old body, which Remove looks at.
    Detach();
    body_ = Ref<Rigidbody>(&body);
    setup_ = wheels;
    mask_ = groundMask;
    Sync();
}

void RaycastVehicle::Detach() {
    Remove();
    body_ = {};
}

void RaycastVehicle::Remove() {
    // The world holds a plain pointer to the action, so it has to leave the world before the
    // vehicle is freed.
    if (vehicle_ && system_) system_->bulletWorld().removeAction(vehicle_.get());
    if (chassis_ && body_ && body_->bulletBody() == chassis_) chassis_->setActivationState(ACTIVE_TAG);
    vehicle_.reset();
    raycaster_.reset();
    chassis_ = nullptr;
    system_ = nullptr;
}

// The offset from pivot to centre of mass, turned back into the object's axes: moving or turning
// the body leaves it the same, a change of shape does not. Needs body_ to be set.
Vec3 RaycastVehicle::CenterOfMassInObject() const {
    return glm::inverse(body_->rotation()) * (body_->worldCenterOfMass() - body_->position());
}

bool RaycastVehicle::Sync() {
    btRigidBody* now = body_ ? body_->bulletBody() : nullptr;
    // A collider added or reshaped moves the centre of mass, and the hubs with it in Bullet's frame.
    if (now == chassis_ && vehicle_ && glm::length(CenterOfMassInObject() - builtCenterOfMass_) < 1e-4f) return true;
    Remove();
    if (now) Build(*now);
    return attached();
}

void RaycastVehicle::Build(btRigidBody& chassis) {
    system_ = &body_->gameObject().world().System<PhysicsSystem>();
    chassis_ = &chassis;
    builtCenterOfMass_ = CenterOfMassInObject();
    // An inverse mass of 0 (static or kinematic) would divide by zero, so 1 stands in; 0.001 gives
    // 1000 kg.
    mass_ = chassis.getInvMass() > 0 ? 1.0f / chassis.getInvMass() : 1.0f;
    raycaster_ = std::make_unique<Raycaster>(*system_, chassis, mask_);
    btRaycastVehicle::btVehicleTuning tuning;
    vehicle_ = std::make_unique<btRaycastVehicle>(tuning, &chassis, raycaster_.get());
    vehicle_->setCoordinateSystem(0, 1, 2); // right x, up y, forward z
    // Bullet's chassis frame is the object's frame moved to the centre of mass. (Not through the
    // transform: code may have moved that since the last step.)
    for (const WheelSetup& w : setup_) {
        // With a hub at height 0.4 and the centre of mass at 0.5, the hub is at -0.1 for Bullet.
        const Vec3 hub = w.hub - builtCenterOfMass_;
        tuning.m_suspensionStiffness = w.stiffness;
        tuning.m_suspensionCompression = w.compression;
        tuning.m_suspensionDamping = w.relaxation;
        tuning.m_frictionSlip = w.frictionSlip;
        tuning.m_maxSuspensionTravelCm = w.restLength * 100;
        tuning.m_maxSuspensionForce = mass_ * 9.81f * 3; // a hard landing, not just the car's weight
        // The ray starts one rest length above the hub and points down, so a spring at rest length
        // puts the wheel's centre on the hub: -0.1 + 0.3 = 0.2 is the start for a hub at -0.1.
        btWheelInfo& info = vehicle_->addWheel(ToBt(hub + Vec3(0, w.restLength, 0)), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                               w.restLength, w.radius, tuning, w.front);
        info.m_rollInfluence = w.rollInfluence;
        info.m_wheelsDampingCompression = w.compression;
        info.m_wheelsDampingRelaxation = w.relaxation;
    }
    // A car at rest still has to answer its pedals: it may not fall asleep.
    chassis.setActivationState(DISABLE_DEACTIVATION);
    system_->bulletWorld().addAction(vehicle_.get());
}

void RaycastVehicle::SetEngineForce(int wheel, float newtons) {
    if (vehicle_ && wheel >= 0 && wheel < vehicle_->getNumWheels()) vehicle_->applyEngineForce(newtons, wheel);
}

// Shares the car's momentum change among the wheels: 0.5 m/s on 1000 kg with four wheels is 125 N
// s each, 500 N s together. Negative input brakes nothing.
void RaycastVehicle::SetBrake(int wheel, float deltaVelocity) {
    // Bullet's brake is the largest rolling-friction impulse a wheel may give in one step.
    if (vehicle_ && wheel >= 0 && wheel < vehicle_->getNumWheels())
        vehicle_->setBrake(std::max(0.0f, deltaVelocity) * mass_ / static_cast<float>(vehicle_->getNumWheels()), wheel);
}

void RaycastVehicle::SetSteering(int wheel, float radians) {
    if (vehicle_ && wheel >= 0 && wheel < vehicle_->getNumWheels()) vehicle_->setSteeringValue(radians, wheel);
}

void RaycastVehicle::SetFrictionSlip(int wheel, float slip) {
    if (vehicle_ && wheel >= 0 && wheel < vehicle_->getNumWheels()) vehicle_->getWheelInfo(wheel).m_frictionSlip = slip;
}

WheelState RaycastVehicle::Wheel(int wheel) const {
    WheelState s;
    if (!vehicle_ || wheel < 0 || wheel >= vehicle_->getNumWheels()) return s;
    const btWheelInfo& w = vehicle_->getWheelInfo(wheel);
    s.onGround = w.m_raycastInfo.m_isInContact;
    s.suspensionLength = w.m_raycastInfo.m_suspensionLength;
    // Bullet counts the other way, 1 for full grip, so 0.25 becomes a skid of 0.75. A wheel in the
    // air reports none.
    s.skid = s.onGround ? std::clamp(1.0f - w.m_skidInfo, 0.0f, 1.0f) : 0.0f;
    return s;
}

float RaycastVehicle::ForwardSpeed() const {
    if (!chassis_ || !vehicle_) return 0;
    // The third column of the basis is the chassis' own z axis in world space, the forward axis
    // given to setCoordinateSystem.
    const btVector3 forward = chassis_->getWorldTransform().getBasis().getColumn(2);
    return chassis_->getLinearVelocity().dot(forward);
}

} // namespace engine
