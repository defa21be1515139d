#pragma once
// Bullet's raycast vehicle on one of our bodies: each wheel is a ray cast down from its hub with a
// spring along it, and tyre forces act on the chassis. Wheels see solid colliders in `groundMask`,
// never triggers and never the chassis itself. Not a component: the vehicle add-on owns one.
// The Bullet body of a Rigidbody is remade when the body leaves the simulation and comes back;
// Sync() notices that and rebuilds the vehicle on the new body, keeping the wheel setup.
#include <memory>
#include <vector>

#include "platform/physics/Physics.h"

class btRaycastVehicle;
class btRigidBody;

namespace engine {

class PhysicsSystem;
class Rigidbody;

struct WheelSetup {
    Vec3 hub{0.0f};          // in the body object's frame, where the wheel's centre sits at rest
    bool front = false;
    float radius = 0.38f;
    float restLength = 0.3f; // spring length at rest; the ray starts this far above the hub
    float stiffness = 30;    // per kg of the car
    float compression = 3.3f;
    float relaxation = 5.5f;
    float frictionSlip = 2.2f;
    float rollInfluence = 0.08f;
};

struct WheelState {
    bool onGround = false;
    float suspensionLength = 0; // current spring length (restLength at rest)
    float skid = 0;             // 0 gripping .. 1 sliding
};

class RaycastVehicle {
public:
    RaycastVehicle();
    ~RaycastVehicle();
    RaycastVehicle(const RaycastVehicle&) = delete;
    RaycastVehicle& operator=(const RaycastVehicle&) = delete;

    // Joins the simulation on this body with these wheels (at once if the body is in it, else at
    // the first Sync after it joins).
    void Attach(Rigidbody& body, const std::vector<WheelSetup>& wheels, LayerMask groundMask);
    // Leaves the simulation; safe to call when not attached, or after the body went.
    void Detach();
    // Before each step: rebuilds on the body's current Bullet body if it was remade; false when
    // the body is not in the simulation (then nothing is driven).
    bool Sync();
    bool attached() const { return vehicle_ != nullptr; }

    // Per wheel, for the next step. Engine force in N; brake as the most speed the tyre may take
    // off the car in one step, in m/s of the whole car's mass; steering in radians, right positive.
    void SetEngineForce(int wheel, float newtons);
    void SetBrake(int wheel, float deltaVelocity);
    void SetSteering(int wheel, float radians);
    void SetFrictionSlip(int wheel, float slip);

    WheelState Wheel(int wheel) const;
    int WheelCount() const { return static_cast<int>(setup_.size()); }
    float ForwardSpeed() const; // m/s along the chassis' forward, negative backwards

private:
    struct Raycaster;
    void Build(btRigidBody& chassis);
    void Remove();

    Vec3 CenterOfMassInObject() const;

    Ref<Rigidbody> body_;
    PhysicsSystem* system_ = nullptr;
    btRigidBody* chassis_ = nullptr;
    Vec3 builtCenterOfMass_{0.0f}; // hubs were placed for this centre; a reshaped body moves it
    std::unique_ptr<Raycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
    std::vector<WheelSetup> setup_;
    LayerMask mask_ = kAllLayers;
    float mass_ = 1;
};

} // namespace engine
