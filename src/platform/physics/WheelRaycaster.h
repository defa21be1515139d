#pragma once
// The wheel rays of Bullet's raycast vehicle through the layer's own ray query (one walk of the
// broadphase trees, exact shape tests) instead of Bullet's ray test: each wheel ray then costs
// what any other ray does. A wheel sees solid colliders in the car's ground mask, never a trigger
// and never the car itself. Private to the physics folder.
#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>

#include "platform/physics/Physics.h"

class btCollisionObject;

namespace engine {

class PhysicsSystem;

// The nearest solid collider in `mask` between two points, never a trigger and never `skip` (in
// PhysicsQueries.cpp, with the other queries).
struct SegmentHit {
    const btCollisionObject* object = nullptr;
    float fraction = 0;
    btVector3 point, normal;
};
bool RaycastSegment(PhysicsSystem& system, const btVector3& from, const btVector3& to, LayerMask mask,
                    const btCollisionObject* skip, SegmentHit& hit);

class WheelRaycaster : public btVehicleRaycaster {
public:
    WheelRaycaster(PhysicsSystem& system, const btCollisionObject& chassis, LayerMask mask)
        : system_(system), chassis_(chassis), mask_(mask) {}

    // What the tyre stands on (Bullet's fixed body for static ground), or null for no ground.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

private:
    PhysicsSystem& system_;
    const btCollisionObject& chassis_;
    LayerMask mask_;
};

} // namespace engine
