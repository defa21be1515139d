#pragma once
// Spheres swept against single Bullet shapes without Bullet's convex cast: the exact rounded-box
// sweep for boxes (Bullet sees a box as its core rounded by the collision margin, so the swept
// centre meets the core grown by radius + margin), quadratics for spheres and capsules, the solid
// side of a plane. The answers follow Bullet's sweep test as the layer used it: a shape the sphere
// starts in or within a millimetre of is passed over (Bullet reports it at distance 0, which the
// layer drops), and a hit counts only strictly before the current limit. Bullet's cast stops
// within a millimetre short of contact; these stop at contact. Private to the physics folder;
// safe on several threads at once.
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "platform/physics/ShapeRaycast.h"

class btCollisionShape;

namespace engine::bt {

// How near a start counts as touching: Bullet's conservative advancement tolerance.
constexpr float kSweepTouch = 0.001f;

struct SweepHit {
    float t = 0;               // how far the centre travels
    btVector3 normal{0, 0, 0}; // world space, unit, from the shape towards the sphere
    btVector3 point{0, 0, 0};  // the contact, on the shape's surface
};

// The first contact of the sphere of `radius` whose centre moves along `ray`, strictly before
// `maxT`. Unsupported for shapes without an exact test here (meshes; compounds are walked by the
// caller, child by child).
ShapeRayResult SweepShape(const btCollisionShape& shape, const btTransform& pose, const Ray& ray, float radius,
                          float maxT, SweepHit& hit);

// The primitives, in the shape's own frame (unit `d`): the centre point against the shape grown
// by `reach`. Each returns the travel and the unit normal there; a start within kSweepTouch of
// the grown shape is a miss.
bool SweepRoundedBox(const btVector3& core, float reach, const btVector3& o, const btVector3& d, float maxT, float& t,
                     btVector3& normal);
bool SweepCapsule(float reach, float halfHeight, int upAxis, const btVector3& o, const btVector3& d, float maxT,
                  float& t, btVector3& normal);
// The solid below dot(n, x) = c, met from above only.
bool SweepPlane(const btVector3& n, float c, float radius, const btVector3& o, const btVector3& d, float maxT, float& t);

} // namespace engine::bt
