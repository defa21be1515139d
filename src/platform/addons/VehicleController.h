#pragma once
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/physics/RaycastVehicle.h"
#include "platform/scene/Reflect.h"

namespace engine {

class Rigidbody;

// A car on Bullet's raycast vehicle: the object's Rigidbody is the chassis, each wheel a ray with a
// spring under it. Wheels are placed where their mesh objects stand when the car wakes (front ones
// steer); the meshes are turned with the wheels every frame. Driven by SetInput (throttle and
// steering in -1..1, handbrake), which an input component calls; with no input it rolls to a stop.
class VehicleController : public Component {
    TRIFORM_COMPONENT(VehicleController, Component)
public:
    std::vector<Ref<SceneObject>> frontWheels; // wheel meshes; their positions are the wheel hubs
    std::vector<Ref<SceneObject>> rearWheels;
    bool frontDrive = false; // engine force on the front wheels too (rear wheels always drive)
    float wheelRadius = 0.38f;
    float suspensionRestLength = 0.3f;    // m of spring below the hub at rest
    float suspensionStiffness = 30;       // per kg of the car: the spring carries the car's weight
    float suspensionCompression = 3.3f;   // damping while the spring shortens
    float suspensionRelaxation = 5.5f;    // damping while it lengthens
    float frictionSlip = 2.2f;            // tyre grip; higher holds the road in faster turns
    float rollInfluence = 0.08f;          // 0..1: how much the tyres' side force rolls the body
    float engineForce = 5200;             // N at full throttle, over the driven wheels
    float reverseForce = 2400;
    float maxSpeed = 26;                  // m/s forward; the engine stops pushing past it
    float maxReverseSpeed = 7;
    float brakeDeceleration = 11;         // m/s^2 with the brake held
    float rollingDeceleration = 1.2f;     // m/s^2 with neither pedal
    float handbrakeDeceleration = 7;      // on the rear wheels, which also lose grip
    float handbrakeGrip = 0.45f;          // rear frictionSlip factor while the handbrake is held
    float maxSteerAngle = 34;             // degrees, standing still
    float highSpeedSteerAngle = 9;        // degrees at steerFadeSpeed and above
    float steerFadeSpeed = 24;            // m/s
    float steerRate = 160;                // degrees per second the front wheels turn
    float uprightDelay = 2;               // s on its side before it is set back on its wheels
    LayerMask groundMask = kAllLayers;    // what the wheels stand on (triggers never)

    void SetInput(float throttle, float steer, bool handbrake);
    // Forward speed in m/s, negative when reversing.
    float ForwardSpeed() const;
    // The car's speed along the ground, whichever way.
    float Speed() const;
    // Wheels whose ray touches the ground.
    int WheelsOnGround() const;
    // How much the tyres slide, 0 (gripping) to 1 (sliding), the worst wheel.
    float Skid() const;
    float SteerAngle() const { return steer_; } // degrees, positive to the right
    float ThrottleInput() const { return throttle_; }
    int WheelCount() const { return vehicle_.WheelCount(); }
    // Sets the car upright on its wheels where it stands, facing its current heading, at rest.
    void ResetUpright();

    VehicleController();
    ~VehicleController() override;

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    static void Describe(TypeBuilder<VehicleController>& t);

private:
    struct Wheel {
        Ref<SceneObject> visual;
        Vec3 restPosition{0.0f}; // the mesh's local pose when the car woke
        Quat restRotation{1, 0, 0, 0};
        bool front = false;
        float spin = 0; // radians rolled so far
    };

    void Attach();
    void Drive(float dt);
    void WatchUpright(float dt);

    Ref<Rigidbody> body_;
    RaycastVehicle vehicle_;
    std::vector<Wheel> wheels_;
    float throttle_ = 0, steerInput_ = 0;
    bool handbrake_ = false;
    float steer_ = 0;        // degrees, current wheel angle
    float onSide_ = 0;       // s spent on its side
};

} // namespace engine
