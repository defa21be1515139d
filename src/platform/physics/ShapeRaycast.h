#pragma once
// Rays against single Bullet shapes without Bullet's general convex cast: exact slab and quadratic
// tests for boxes, spheres, capsules and planes, Bullet's own triangle walk for meshes. The
// answers follow Bullet's convex-cast ray test as the layer used it: a ray that starts inside a
// solid shape hits it at distance 0 when it starts within the shape's collision margin of the
// surface and heads inwards (for spheres and capsules the margin is the radius), else not at all;
// a plane or triangle is hit from either side with the normal facing the ray's origin; a hit
// counts only strictly before the ray's current limit. Private to the physics folder; safe to call
// from several threads at once (no shared scratch).
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <vector>

class btCollisionShape;

namespace engine::bt {

// A ray from `from` along the unit `dir` for `length` metres; hits are distances t along it.
struct Ray {
    btVector3 from;
    btVector3 dir;
    float length;
};

struct ShapeHit {
    float t = 0;
    btVector3 normal{0, 0, 0}; // world space, unit
};

enum class ShapeRayResult { Miss, Hit, Unsupported };

// The nearest entry of `ray` into `shape` posed at `pose`, strictly before `maxT`. Unsupported for
// shape types without an exact test here (compounds are walked by the caller, child by child).
ShapeRayResult RayShape(const btCollisionShape& shape, const btTransform& pose, const Ray& ray, float maxT,
                        ShapeHit& hit);

// Every entry of the ray into the shape before `maxT`: one for solids, one per triangle crossed
// for meshes and planes. Unsupported as above.
ShapeRayResult RayShapeAll(const btCollisionShape& shape, const btTransform& pose, const Ray& ray, float maxT,
                           std::vector<ShapeHit>& hits);

// The primitives, in the shape's own frame (unit `d`).
bool RayBox(const btVector3& halfExtents, float margin, const btVector3& o, const btVector3& d, float maxT, float& t,
            btVector3& normal);
bool RaySphere(const btVector3& center, float radius, const btVector3& o, const btVector3& d, float maxT, float& t,
               btVector3& normal);
bool RayCapsule(float radius, float halfHeight, int upAxis, const btVector3& o, const btVector3& d, float maxT,
                float& t, btVector3& normal);
// The plane dot(n, x) = c crossed between o and o + d * length (n unit).
bool RayPlane(const btVector3& n, float c, const btVector3& o, const btVector3& d, float length, float maxT, float& t,
              btVector3& normal);

} // namespace engine::bt
