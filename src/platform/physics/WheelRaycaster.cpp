#include "platform/physics/WheelRaycaster.h"

#include <btBulletDynamicsCommon.h>

#include "platform/physics/PhysicsSystem.h"

namespace engine {

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    SegmentHit hit;
    if (!RaycastSegment(system_, from, to, mask_, &chassis_, hit)) return nullptr;
    result.m_hitPointInWorld = hit.point;
    result.m_hitNormalInWorld = hit.normal;
    result.m_distFraction = hit.fraction;
    // The tyre pushes back on what it stands on; static ground stands for Bullet's fixed body.
    btRigidBody* body = const_cast<btRigidBody*>(btRigidBody::upcast(hit.object));
    return body ? body : &btTypedConstraint::getFixedBody();
}

} // namespace engine
