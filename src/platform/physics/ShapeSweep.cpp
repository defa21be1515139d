/*
 * Sweeps a sphere against one shape by shrinking the sphere to its centre and growing the shape by
 * the sphere's radius, so that each test becomes a ray against a larger shape. SweepShape picks
 * the test by shape type, takes the ray into the shape's frame for boxes and capsules, then turns
 * the normal back to world space and derives the contact point. The sphere, box and capsule tests
 * first reject a start that already touches, and only then solve for the travel, partly through
 * RaySphere and RayCapsule. No state is kept between calls.
 */
#include "platform/physics/ShapeSweep.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>

#include <algorithm>
#include <cmath>

namespace engine::bt {

namespace {

// Direction components and closing speeds below this count as parallel, which keeps the divisions
// below away from zero.
constexpr float kParallel = 1e-12f;

// A zero vector comes back unchanged instead of turning into NaN.
btVector3 Unit(const btVector3& v) {
    const float l = v.length();
    return l > 0 ? v / l : v;
}

// The nearest point to `p` in the box of half extents `h`, so `p - ClampTo(p, h)` points outwards
// from the box and is zero inside it. std::clamp requires `h` not to be negative.
btVector3 ClampTo(const btVector3& p, const btVector3& h) {
    return {std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()), std::clamp(p.z(), -h.z(), h.z())};
}

// `out` is the offset from the nearest core point to the start. With a reach of 0.5, a start up to
// 0.501 away is touching.
bool StartsTouching(const btVector3& out, float reach) {
    const float touch = reach + kSweepTouch;
    return out.length2() <= touch * touch;
}

} // namespace

bool SweepRoundedBox(const btVector3& c, float reach, const btVector3& o, const btVector3& d, float maxT, float& t,
                     btVector3& normal) {
    // A start inside the core has a zero offset, so it is rejected here as well.
    if (StartsTouching(o - ClampTo(o, c), reach)) return false;
    // The core grown by `reach` on every side holds the rounded box: no contact before the centre
    // enters it.
    float tNear = 0, tFar = maxT;
    for (int i = 0; i < 3; ++i) {
        const float e = c[i] + reach;
        // A ray parallel to this slab never crosses its faces: it either misses outright or the
        // axis sets no limit.
        if (std::fabs(d[i]) < kParallel) {
            if (o[i] < -e || o[i] > e) return false;
            continue;
        }
        const float inv = 1.0f / d[i];
        float t0 = (-e - o[i]) * inv, t1 = (e - o[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        // tNear begins at 0, so a start in the gap between the grown box and the rounded one keeps
        // tNear at 0 and goes on to the edge tests.
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return false;
    }
    if (!(tNear < maxT)) return false;
    const btVector3 p = o + d * tNear;
    int outside = 0;
    // Counts the axes on which the entry point lies beyond the core: one means beside a face, two
    // an edge, three a corner.
    for (int i = 0; i < 3; ++i) outside += std::fabs(p[i]) > c[i];
    // For a core of (1, 1, 1), reach 0.5 and a ray from (-5, 0, 0) along +x, tNear is 3.5, the
    // entry is (-1.5, 0, 0) and the normal is -x.
    if (outside == 1) { // through a face: the grown box and the rounded one agree there
        t = tNear;
        normal = Unit(p - ClampTo(p, c));
        return true;
    }
    if (outside == 0) return false; // started within reach after all (rounding)
    // Beside an edge or a corner, where the rounded box is the edges' cylinders and the corner's
    // sphere. The centre may pass from there round the corner ahead into a neighbouring edge's
    // region, so the three edges that meet at that corner are tried.
    btVector3 corner;
    // Axes already outside take the side the point is on; the others take the side the ray is
    // heading for. An entry at (1.2, 1.3, 0) on a unit core with d.z > 0 picks the corner (1, 1,
    // 1).
    for (int i = 0; i < 3; ++i) corner[i] = std::copysign(c[i], std::fabs(p[i]) > c[i] ? p[i] : d[i]);
    float best = maxT;
    bool found = false;
    // Each edge is a capsule along axis k, centred at `mid` with half height c[k], so its round
    // ends cover the corner. Passing `best` as the limit lets a later edge win only when it is
    // nearer.
    for (int k = 0; k < 3; ++k) {
        btVector3 mid = corner;
        mid[k] = 0;
        float tk;
        btVector3 nk;
        if (!RayCapsule(reach, c[k], k, o - mid, d, best, tk, nk)) continue;
        best = tk;
        found = true;
    }
    // The ray cut the grown box's sharp corner but passed outside the rounding.
    if (!found) return false;
    t = best;
    const btVector3 at = o + d * best;
    // Taken from the whole core, so the normal does not depend on which capsule supplied the hit.
    normal = Unit(at - ClampTo(at, c));
    return true;
}

bool SweepCapsule(float reach, float hh, int up, const btVector3& o, const btVector3& d, float maxT, float& t,
                  btVector3& normal) {
    btVector3 out = o;
    // Removes the nearest point of the axis segment, leaving the offset to measure: with hh = 1, a
    // start at 3 along the axis leaves 2.
    out[up] -= std::clamp(o[up], -hh, hh);
    if (StartsTouching(out, reach)) return false;
    return RayCapsule(reach, hh, up, o, d, maxT, t, normal);
}

bool SweepPlane(const btVector3& n, float c, float radius, const btVector3& o, const btVector3& d, float maxT,
                float& t) {
    // Height of the sphere's lowest point over the plane. A centre at height 2 with radius 0.5 and
    // c = 0 gives 1.5; moving straight down, it travels 1.5.
    const float above = n.dot(o) - c - radius;
    if (above <= kSweepTouch) return false; // below is solid: started in it
    const float closing = -n.dot(d);
    // Moving away from the plane or along it can never make contact.
    if (!(closing > kParallel)) return false;
    const float hitT = above / closing;
    if (!(hitT < maxT)) return false;
    t = hitT;
    return true;
}

ShapeRayResult SweepShape(const btCollisionShape& shape, const btTransform& pose, const Ray& ray, float radius,
                          float maxT, SweepHit& hit) {
    const btMatrix3x3& basis = pose.getBasis();
    btVector3 n;
    switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
        const float reach = radius + static_cast<const btSphereShape&>(shape).getRadius();
        // A sphere looks the same from every direction, so this case stays in world space and
        // needs no rotation.
        if (StartsTouching(ray.from - pose.getOrigin(), reach) ||
            !RaySphere(pose.getOrigin(), reach, ray.from, ray.dir, maxT, hit.t, hit.normal))
            return ShapeRayResult::Miss;
        break;
    }
    case BOX_SHAPE_PROXYTYPE: {
        const auto& box = static_cast<const btBoxShape&>(shape);
        const btVector3& h = box.getHalfExtentsWithoutMargin();
        // A margin larger than the box leaves negative core extents, which would break ClampTo;
        // such an axis collapses to zero and only the reach remains.
        const btVector3 core(std::max(h.x(), 0.0f), std::max(h.y(), 0.0f), std::max(h.z(), 0.0f));
        // Vector times matrix multiplies by the transpose, which for a rotation is the inverse:
        // world to shape frame.
        const btVector3 o = (ray.from - pose.getOrigin()) * basis;
        if (!SweepRoundedBox(core, radius + box.getMargin(), o, ray.dir * basis, maxT, hit.t, n))
            return ShapeRayResult::Miss;
        hit.normal = basis * n;
        break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        const btVector3 o = (ray.from - pose.getOrigin()) * basis;
        if (!SweepCapsule(radius + capsule.getRadius(), capsule.getHalfHeight(), capsule.getUpAxis(), o,
                          ray.dir * basis, maxT, hit.t, n))
            return ShapeRayResult::Miss;
        hit.normal = basis * n;
        break;
    }
    case STATIC_PLANE_PROXYTYPE: {
        const auto& plane = static_cast<const btStaticPlaneShape&>(shape);
        n = Unit(basis * plane.getPlaneNormal());
        // Moves the plane's constant into world space: a constant of 0 with the pose's origin 2
        // along the normal gives c = 2.
        const float c = plane.getPlaneConstant() + n.dot(pose.getOrigin());
        if (!SweepPlane(n, c, radius, ray.from, ray.dir, maxT, hit.t)) return ShapeRayResult::Miss;
        hit.normal = n;
        break;
    }
    case EMPTY_SHAPE_PROXYTYPE: return ShapeRayResult::Miss;
    default: return ShapeRayResult::Unsupported;
    }
    // From the centre at contact, step back by the sphere's own radius, not the full reach, to
    // land on the shape's surface, margin included.
    hit.point = ray.from + ray.dir * hit.t - hit.normal * radius;
    return ShapeRayResult::Hit;
}

} // namespace engine::bt
