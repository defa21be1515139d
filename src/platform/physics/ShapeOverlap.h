#pragma once
// Spheres against single Bullet shapes without Bullet's collision algorithms: exact closest-point
// tests for boxes, spheres, capsules and planes (an infinite plane is solid below its surface).
// Touching counts, as with Bullet's contact test (a contact at distance 0 or less). Private to
// the physics folder; safe on several threads at once.
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

class btCollisionShape;

namespace engine::bt {

enum class ShapeOverlapResult { Apart, Touching, Unsupported };

// Whether the sphere at world point `center` touches `shape` posed at `pose`. Unsupported for
// shape types without an exact test here (meshes; compounds are walked by the caller).
ShapeOverlapResult SphereShape(const btCollisionShape& shape, const btTransform& pose, const btVector3& center,
                               float radius);

} // namespace engine::bt
