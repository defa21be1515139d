#pragma once
#include "platform/physics/Physics.h"
#include "platform/scene/Reflect.h"

namespace engine {

// The chase camera of a car: behind and above the car it follows, turning with the car's heading
// (not its travel, so reversing does not swing it round), pulling back and widening its view as the
// car speeds up. Masked geometry between the car and the camera pulls it in, short of the wall.
// Sits on the rig's root and moves that root; the Camera may be on it or on a descendant.
class VehicleCamera : public Component {
    TRIFORM_COMPONENT(VehicleCamera, Component)
public:
    Ref<SceneObject> target;       // the car; Follow() sets it
    float distance = 7;            // m behind the look point at rest
    float height = 2.6f;           // m above the car's pivot
    float lookHeight = 1.1f;       // the point on the car it looks at, above the pivot
    float speedDistance = 0.12f;   // m further back per m/s
    float maxExtraDistance = 4;
    float fieldOfView = 60;        // degrees at rest
    float speedFieldOfView = 0.6f; // degrees wider per m/s
    float maxFieldOfView = 80;
    float yawSmooth = 0.25f;       // s to catch up with the car's heading
    float distanceSmooth = 0.5f;   // s for the speed pull-back
    float wallMargin = 0.3f;       // m kept short of a wall
    LayerMask lineOfSightMask{1};  // layer 0: the level's ground and props

    // Follows this car from now on, placed behind it at once.
    void Follow(Ref<SceneObject> car);

    void Start() override;
    void LateUpdate() override;

    static void Describe(TypeBuilder<VehicleCamera>& t);

private:
    float TargetSpeed() const;
    void Place(float dt, bool snap);

    float yaw_ = 0, yawVelocity_ = 0;
    float extra_ = 0, extraVelocity_ = 0;
};

} // namespace engine
