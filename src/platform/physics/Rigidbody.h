#pragma once
// A simulated body. Its shape is made of the solid colliders on its object and on child objects
// that have no body of their own. Fields may be written at any time; the next physics step
// applies them. Velocities and forces act on the Bullet body at once.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Reflect.h"

class btRigidBody;
class btCollisionShape;

namespace engine {

class PhysicsSystem;

class Rigidbody : public Component {
    TRIFORM_COMPONENT(Rigidbody, Component)
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass = 1;           // kg; clamped to at least kMinMass (Bullet treats 0 as static)
    float drag = 0;           // 1/s: velocity falls by about this fraction per second
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false; // moved only by code; pushes dynamic bodies, feels nothing
    // Drawn between its last two physics steps: frames and steps run at different rates, and a
    // body shown at its last step judders. Update, LateUpdate and drawing see this shown pose;
    // FixedUpdate, contacts and queries see the stepped one, as does position() at all times.
    bool interpolate = false;
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

    static constexpr float kMinMass = 1e-3f;

    void FreezeRotation(bool x, bool y, bool z);

    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const; // radians per second, world axes
    void SetAngularVelocity(Vec3 w);

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // Pushes away from `position`, falling off linearly to nothing at `radius` (radius 0: no fall-off).
    // The direction is taken from a point `upwardsModifier` below the centre, which lifts bodies.
    // Bodies whose centre of mass lies beyond the radius are not touched.
    void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // Next step: a kinematic body sweeps there (pushing what it meets); a dynamic one is placed there.
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);

    // The body's pose as the simulation has it (the object's pivot, not the centre of mass).
    Vec3 position() const;
    Quat rotation() const;
    Vec3 worldCenterOfMass() const;
    bool IsSleeping() const;
    void WakeUp();

    // The Bullet body while the body takes part in the simulation, else null. For the physics
    // layer's own helpers (the raycast vehicle); it is remade when the body leaves and comes back.
    btRigidBody* bulletBody() const { return body_.get(); }

    void OnEnable() override;
    // Room in the body's collider lists for every collider below it, before it joins the world.
    void PrepareAhead() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Rigidbody>& t);

private:
    friend class PhysicsSystem;
    friend class Collider;

    struct Applied { // the field values the Bullet body was last set up with
        float mass = -1, drag = -1, angularDrag = -1;
        bool useGravity = false, isKinematic = false;
        unsigned freeze = 0;
    };
    // Inline: the physics step compares them with what it applied, for every body every step.
    unsigned FreezeBits() const {
        return (freezePositionX ? 1u : 0u) | (freezePositionY ? 2u : 0u) | (freezePositionZ ? 4u : 0u) |
               (freezeRotationX ? 8u : 0u) | (freezeRotationY ? 16u : 0u) | (freezeRotationZ ? 32u : 0u);
    }
    float SafeMass() const { return std::max(mass, kMinMass); } // also maps NaN to the minimum
    // The fields differ from what the Bullet body was set up with.
    bool SettingsDiffer() const {
        return !(SafeMass() == applied_.mass && drag == applied_.drag && angularDrag == applied_.angularDrag &&
                 useGravity == applied_.useGravity && isKinematic == applied_.isKinematic &&
                 FreezeBits() == applied_.freeze);
    }
    // Anything the step must take in: settings, a pose code gave, a move, forces.
    bool NeedsSync() const {
        return pushed_ || hasMovePosition_ || hasMoveRotation_ ||
               gameObject().transform().version() != seenVersion_ || SettingsDiffer();
    }

    PhysicsSystem* system_ = nullptr; // set while the body takes part in the simulation
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCollisionShape> ownShape_; // compound or empty shape; null when a collider's shape is used
    std::vector<Collider*> solids_;    // in compound child order
    std::vector<Collider*> followers_; // triggers, planes and meshes riding along
    Vec3 centerOfMass_{0.0f};          // in the object's frame, world units
    Applied applied_;
    unsigned long long seenVersion_ = ~0ull;
    int slot_ = -1;
    bool inWorld_ = false;

    // Set before the body exists (on an object not yet active).
    Vec3 velocity_{0.0f}, angularVelocity_{0.0f};
    // Applied at the next step, when the body's mass then is known.
    Vec3 pendingForce_{0.0f}, pendingAcceleration_{0.0f}, pendingTorque_{0.0f}, pendingAngularAcceleration_{0.0f};
    bool pushed_ = false; // a pending force, acceleration or torque was given
    Vec3 pendingAngularImpulse_{0.0f}; // given before the body exists
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vec3 movePosition_{0.0f};
    Quat moveRotation_{1, 0, 0, 0};
    Vec3 preStepVelocity_{0.0f};

    struct Interpolation {
        Vec3 fromPosition{0.0f}, toPosition{0.0f}; // the pivot after the last two steps
        Quat fromRotation{1, 0, 0, 0}, toRotation{1, 0, 0, 0};
        Vec3 shownPosition{0.0f}; // what the transform was given for the frame
        bool valid = false;       // both steps are known; false after a placement
        bool showing = false;     // the transform holds a shown pose, not the stepped one
        // Still between its last two steps, and the transform was last given that pose (held_):
        // showing or restoring it writes nothing.
        bool quiet = false;
    };
    Interpolation interpolation_;

    // The whole pose the transform was last given by the physics, its version marked after: while
    // both stand, writing that pose again would change nothing.
    struct HeldPose {
        Vec3 position{0.0f};
        Quat rotation{1, 0, 0, 0};
        bool valid = false;
    };
    HeldPose held_;

    // The parent's world-to-local, kept while the hierarchy and the parent stay as they were: the
    // pose written back every step then costs no matrix inverse.
    struct ParentFrame {
        const Transform* parent = nullptr;
        unsigned long long version = ~0ull;
        std::uint64_t structure = ~0ull;
        Mat4 inverse{1.0f};
        Quat inverseRotation{1, 0, 0, 0};
    };
    ParentFrame parentFrame_;
};

} // namespace engine
