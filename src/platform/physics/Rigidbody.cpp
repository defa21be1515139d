/*
 * Takes what game code asks of a body and hands it to Bullet, or keeps it until Bullet can take
 * it. Velocities and impulses reach an existing Bullet body at once and are otherwise stored in
 * members; steady forces and moves are stored in both cases, with flags that make NeedsSync report
 * them to the next step. OnEnable and OnDisable join and leave the PhysicsSystem. Poses are read
 * from the Bullet body when there is one, else from the transform, and converted by centerOfMass_
 * because Bullet places a body by its centre of mass.
 */
#include "platform/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"

namespace engine {
using bt::ToBt;
using bt::ToQuat;
using bt::ToVec;

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    // Covers a body destroyed while it still takes part in the simulation, which would otherwise
    // keep a dangling pointer.
    if (system_) system_->RemoveBody(*this);
}

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("interpolate", &Rigidbody::interpolate)
        .Field("freezePositionX", &Rigidbody::freezePositionX)
        .Field("freezePositionY", &Rigidbody::freezePositionY)
        .Field("freezePositionZ", &Rigidbody::freezePositionZ)
        .Field("freezeRotationX", &Rigidbody::freezeRotationX)
        .Field("freezeRotationY", &Rigidbody::freezeRotationY)
        .Field("freezeRotationZ", &Rigidbody::freezeRotationZ)
        .Method("WakeUp", &Rigidbody::WakeUp);
}

void Rigidbody::OnEnable() { gameObject().world().System<PhysicsSystem>().AddBody(*this); }

// Counts the colliders in the whole subtree, also below children with a Rigidbody of their own, so
// the count is an upper bound and may reserve more than the body uses.
void Rigidbody::PrepareAhead() {
    std::size_t colliders = 0;
    const TypeInfo& type = TypeOf<Collider>();
    // A lambda cannot name itself, so it is passed to itself to recurse.
    const auto count = [&](auto&& self, const SceneObject& o) -> void {
        for (const auto& c : o.components()) colliders += c->Type().IsA(type);
        for (const Transform* child : o.transform().children()) self(self, child->gameObject());
    };
    count(count, gameObject());
    // Solid or riding along, each collider lands in one of the two.
    solids_.reserve(colliders);
    followers_.reserve(colliders);
}

void Rigidbody::OnDisable() {
    if (system_) system_->RemoveBody(*this);
}

void Rigidbody::FreezeRotation(bool x, bool y, bool z) {
    freezeRotationX = x;
    freezeRotationY = y;
    freezeRotationZ = z;
}

Vec3 Rigidbody::velocity() const { return body_ ? ToVec(body_->getLinearVelocity()) : velocity_; }

void Rigidbody::SetVelocity(Vec3 v) {
    if (!body_) {
        velocity_ = v;
        return;
    }
    if (body_->isKinematicObject()) return;
    // Bullet's factors act on forces only; a velocity set directly must respect frozen axes too.
    const btVector3 next = ToBt(v) * body_->getLinearFactor();
    // The velocity it already has is no push: a body code holds still every step (an enemy
    // standing guard) may still fall asleep.
    if (next == body_->getLinearVelocity()) return;
    // Setting a velocity does not wake a sleeping Bullet body, hence the activate after it.
    body_->setLinearVelocity(next);
    body_->activate();
}

Vec3 Rigidbody::angularVelocity() const { return body_ ? ToVec(body_->getAngularVelocity()) : angularVelocity_; }

void Rigidbody::SetAngularVelocity(Vec3 w) {
    if (!body_) {
        angularVelocity_ = w;
        return;
    }
    if (body_->isKinematicObject()) return;
    // A frozen axis has factor 0: with factors (1, 0, 1), a request of (1, 2, 3) becomes (1, 0,
    // 3). Comparing after this keeps a request along a frozen axis alone from waking the body.
    const btVector3 next = ToBt(w) * body_->getAngularFactor();
    if (next == body_->getAngularVelocity()) return;
    body_->setAngularVelocity(next);
    body_->activate();
}

// Force and Acceleration add up until the next step, so several calls in between all count;
// Impulse and VelocityChange alter the velocity now. A kinematic Bullet body ignores all four, and
// any other is woken.
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    if (body_ && body_->isKinematicObject()) return;
    switch (mode) {
    case ForceMode::Force:
        pendingForce_ += force;
        pushed_ = true;
        break;
    case ForceMode::Acceleration:
        pendingAcceleration_ += force;
        pushed_ = true;
        break;
    case ForceMode::Impulse:
        // Without a body the mass is divided out here: an impulse of 10 on 2 kg adds 5 m/s.
        // SafeMass keeps a mass of 0 from dividing by zero.
        if (body_) body_->applyCentralImpulse(ToBt(force));
        else velocity_ += force / SafeMass();
        break;
    case ForceMode::VelocityChange:
        // setLinearVelocity ignores the linear factor, so frozen axes are masked by hand.
        if (body_) body_->setLinearVelocity(body_->getLinearVelocity() + ToBt(force) * body_->getLinearFactor());
        else velocity_ += force;
        break;
    }
    if (body_) body_->activate();
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    if (body_ && body_->isKinematicObject()) return;
    switch (mode) {
    case ForceMode::Force:
        pendingTorque_ += torque;
        pushed_ = true;
        break;
    case ForceMode::Acceleration:
        pendingAngularAcceleration_ += torque;
        pushed_ = true;
        break;
    case ForceMode::Impulse:
        // A spin from an impulse depends on the inertia, which is unknown before the body exists,
        // so the impulse itself is kept.
        if (body_) body_->applyTorqueImpulse(ToBt(torque));
        else pendingAngularImpulse_ += torque;
        break;
    case ForceMode::VelocityChange:
        if (body_) body_->setAngularVelocity(body_->getAngularVelocity() + ToBt(torque) * body_->getAngularFactor());
        else angularVelocity_ += torque;
        break;
    }
    if (body_) body_->activate();
}

// Strength uses the true distance, direction the lowered point. At 4 m with radius 10 the fall-off
// is 0.6, so a force of 100 gives 60; with the centre level with the blast and a modifier of 3,
// the direction is 4 across and 3 up, or (0.8, 0.6).
void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
    const Vec3 centre = worldCenterOfMass();
    const float distance = glm::length(centre - position);
    if (radius > 0 && distance > radius) return;
    const float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    Vec3 dir = centre - (position - kUp * upwardsModifier);
    const float len = glm::length(dir);
    dir = len > 1e-6f ? dir / len : kUp; // at the very centre: straight up
    AddForce(dir * (force * falloff), mode);
}

// A second call before the step replaces the first; the same holds for MoveRotation.
void Rigidbody::MovePosition(Vec3 p) {
    hasMovePosition_ = true;
    movePosition_ = p;
}

void Rigidbody::MoveRotation(Quat r) {
    hasMoveRotation_ = true;
    moveRotation_ = r;
}

Vec3 Rigidbody::position() const {
    if (!body_) return transform().position();
    const btTransform& t = body_->getWorldTransform();
    // Steps back from the centre of mass to the pivot: with an offset of (0, 1, 0), no rotation
    // and Bullet's origin at height 5, the pivot is at 4.
    return ToVec(t.getOrigin()) - ToQuat(t.getRotation()) * centerOfMass_;
}

Quat Rigidbody::rotation() const { return body_ ? ToQuat(body_->getWorldTransform().getRotation()) : transform().rotation(); }

Vec3 Rigidbody::worldCenterOfMass() const {
    if (body_) return ToVec(body_->getWorldTransform().getOrigin());
    return transform().position() + transform().rotation() * centerOfMass_;
}

// Without a Bullet body this is false, and a body that merely wants to sleep still counts as
// awake.
bool Rigidbody::IsSleeping() const { return body_ && body_->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::WakeUp() {
    // The forced form also activates static and kinematic bodies, which a plain activate skips.
    if (body_) body_->activate(true);
}

} // namespace engine
