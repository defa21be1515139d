/*
 * Finds where a ray meets one Bullet shape, as a distance along the ray and a world-space normal.
 * RayShape picks the test by shape type, takes the ray into the shape's axes where that helps, and
 * turns the normal back; RayShapeAll appends to a list, with each triangle crossing for a mesh and
 * at most one hit for other shapes. The box, sphere and capsule tests need a direction of unit
 * length, since their results are distances. A hit must lie before maxT, and on a miss the outputs
 * stay as they were.
 */
#include "platform/physics/ShapeRaycast.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine::bt {

namespace {

// Compared with a single component in RayBox but with a squared length in RayCapsule, where it
// stands for a sideways part of 1e-6.
constexpr float kParallel = 1e-12f;

// Bullet's triangle walk, keeping the nearest crossing.
struct NearestTriangle final : btTriangleRaycastCallback {
    bool found = false;
    btVector3 normal{0, 0, 0};
    NearestTriangle(const btVector3& from, const btVector3& to, float fraction) : btTriangleRaycastCallback(from, to) {
        // Starting below 1 makes the walk skip triangles past the caller's limit.
        m_hitFraction = fraction;
    }
    btScalar reportHit(const btVector3& n, btScalar fraction, int, int) override {
        found = true;
        normal = n;
        // The returned fraction becomes the new limit, so later triangles are reported only if
        // nearer and the last report is the nearest.
        return fraction;
    }
};

// Every crossing: the limit stays where it started.
struct EveryTriangle final : btTriangleRaycastCallback {
    // Both references must outlive the walk. Hits are added in the order the tree is walked, not
    // by distance.
    std::vector<ShapeHit>& hits;
    const btMatrix3x3& basis;
    float length;
    EveryTriangle(const btVector3& from, const btVector3& to, float fraction, std::vector<ShapeHit>& h,
                  const btMatrix3x3& b, float len)
        : btTriangleRaycastCallback(from, to), hits(h), basis(b), length(len) {
        m_hitFraction = fraction;
    }
    btScalar reportHit(const btVector3& n, btScalar fraction, int, int) override {
        btVector3 w = basis * n;
        const float l = w.length();
        if (l > 0) w /= l;
        hits.push_back({fraction * length, w});
        // Handing back the unchanged limit keeps farther triangles coming; returning the fraction
        // would lose them.
        return m_hitFraction;
    }
};

// A zero vector comes back as it is instead of turning into NaN.
btVector3 Unit(const btVector3& v) {
    const float l = v.length();
    return l > 0 ? v / l : v;
}

// A ray starting inside a shape, `out` from the shape's core (its shape without the margin) to
// the origin: Bullet's convex cast reports a hit at distance 0 when the ray heads for the core,
// and nothing when it heads away or starts in the core itself.
bool StartsInShell(const btVector3& out, const btVector3& d, float maxT, float& t, btVector3& normal) {
    const float l2 = out.length2();
    // The negated comparisons also turn NaN away. With `out` (0, 0.03, 0), a ray going straight
    // down hits at 0 with the normal up, while a level one has a dot product of 0 and misses.
    if (!(l2 > 0) || !(out.dot(d) < 0) || !(0 < maxT)) return false;
    t = 0;
    normal = out / std::sqrt(l2);
    return true;
}

} // namespace

// Slab test in the box's axes: the ray is inside from the latest entry over the three axes to the
// earliest exit. With half extents of 1, origin (-3, 0.5, 0) and direction +x, x gives 2 to 4, so
// the hit is at 2 with normal -x.
bool RayBox(const btVector3& h, float margin, const btVector3& o, const btVector3& d, float maxT, float& t,
            btVector3& normal) {
    if (std::fabs(o.x()) <= h.x() && std::fabs(o.y()) <= h.y() && std::fabs(o.z()) <= h.z()) {
        // Inside: Bullet's cast sees a core box rounded by the margin; within the margin, heading
        // for the core, it is a hit at once (a foot probe starting a hair under the floor).
        const btVector3 core(std::max(h.x() - margin, 0.0f), std::max(h.y() - margin, 0.0f),
                             std::max(h.z() - margin, 0.0f));
        // Nearest core point to the origin. For a half extent of 0.5 and margin 0.04 the core ends
        // at 0.46, so an origin at 0.48 is 0.02 out in the shell.
        const btVector3 q(std::clamp(o.x(), -core.x(), core.x()), std::clamp(o.y(), -core.y(), core.y()),
                          std::clamp(o.z(), -core.z(), core.z()));
        return StartsInShell(o - q, d, maxT, t, normal);
    }
    float tNear = -INFINITY, tFar = INFINITY;
    int axis = -1;
    float side = 0;
    for (int i = 0; i < 3; ++i) {
        // Dividing by such a component would overflow or give NaN. A ray along the slab is either
        // within it for its whole length or never.
        if (std::fabs(d[i]) < kParallel) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        const float inv = 1.0f / d[i];
        float t0 = (-h[i] - o[i]) * inv, t1 = (h[i] - o[i]) * inv;
        float s = -1; // entering through the -h face when moving up the axis
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        // Strictly greater, so a ray through an edge keeps the normal of the first axis.
        if (t0 > tNear) {
            tNear = t0;
            axis = i;
            side = s;
        }
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return false;
    }
    // No axis is set when the direction is practically zero.
    if (axis < 0 || tNear < 0 || !(tNear < maxT)) return false; // behind the origin, or too far
    t = tNear;
    normal = btVector3(0, 0, 0);
    normal[axis] = side;
    return true;
}

// Solves t² + 2bt + c = 0, which holds only for a unit direction. For radius 1 at the centre,
// origin (-3, 0, 0) and direction +x: b = -3, c = 8, the discriminant is 1 and the hit is at 3 - 1
// = 2.
bool RaySphere(const btVector3& center, float r, const btVector3& o, const btVector3& d, float maxT, float& t,
               btVector3& normal) {
    const btVector3 oc = o - center;
    const float c = oc.length2() - r * r;
    if (c < 0) return StartsInShell(oc, d, maxT, t, normal); // the margin is the whole radius
    const float b = oc.dot(d);
    if (b > 0) return false; // moving away
    const float disc = b * b - c;
    if (disc < 0) return false;
    const float hitT = -b - std::sqrt(disc);
    if (hitT < 0 || !(hitT < maxT)) return false;
    t = hitT;
    normal = Unit(oc + d * hitT);
    return true;
}

// Works in the capsule's axes, centred on it, with the axis segment from -hh to hh along `up`. The
// side and both caps are tried, and `best` shrinks from maxT so that the nearest hit wins.
bool RayCapsule(float r, float hh, int up, const btVector3& o, const btVector3& d, float maxT, float& t,
                btVector3& normal) {
    const int a1 = (up + 1) % 3, a2 = (up + 2) % 3;
    // Inside: nearer the axis segment than the radius.
    const float along = std::clamp(o[up], -hh, hh);
    btVector3 out = o;
    out[up] -= along;
    if (out.length2() < r * r) return StartsInShell(out, d, maxT, t, normal); // the radius is the margin
    float best = maxT;
    bool found = false;
    btVector3 n;
    // The side: the infinite cylinder, kept between the caps.
    const float a = d[a1] * d[a1] + d[a2] * d[a2];
    if (a > kParallel) {
        const float b = o[a1] * d[a1] + o[a2] * d[a2];
        const float c = o[a1] * o[a1] + o[a2] * o[a2] - r * r;
        const float disc = b * b - a * c;
        if (disc >= 0) {
            const float hitT = (-b - std::sqrt(disc)) / a;
            const float y = o[up] + d[up] * hitT;
            if (hitT >= 0 && hitT < best && y >= -hh && y <= hh) {
                best = hitT;
                found = true;
                // The side's normal has no part along the axis; its length is about r here and
                // Unit scales it at the end.
                n = btVector3(0, 0, 0);
                n[a1] = o[a1] + d[a1] * hitT;
                n[a2] = o[a2] + d[a2] * hitT;
            }
        }
    }
    // The caps: half spheres beyond the ends.
    for (float end : {-hh, hh}) {
        btVector3 c(0, 0, 0);
        c[up] = end;
        float hitT;
        btVector3 cn;
        // The origin is outside the capsule by now, so outside both cap spheres. Passing `best`
        // drops cap hits behind one already found.
        if (!RaySphere(c, r, o, d, best, hitT, cn)) continue;
        const float y = o[up] + d[up] * hitT;
        // With hh = 1, a hit on the upper sphere at height 0.6 is dropped and one at 1.4 kept.
        if (end > 0 ? y < end : y > end) continue; // that part of the sphere is inside the side
        best = hitT;
        found = true;
        n = cn;
    }
    if (!found) return false;
    t = best;
    normal = Unit(n);
    return true;
}

// Compares the signed distances of the ray's two ends. From 2 above, straight down over a length
// of 10, they are 2 and -8, so the crossing is at 2 / 10 * 10 = 2. The normal faces the side the
// ray starts on, so it is flipped for a start below.
bool RayPlane(const btVector3& n, float c, const btVector3& o, const btVector3& d, float length, float maxT, float& t,
              btVector3& normal) {
    const float da = n.dot(o) - c;
    const float db = da + n.dot(d) * length;
    if (da * db >= 0) return false; // both ends on one side (or one on the plane)
    const float hitT = da / (da - db) * length;
    if (!(hitT < maxT)) return false;
    t = hitT;
    normal = da > 0 ? n : -n;
    return true;
}

ShapeRayResult RayShape(const btCollisionShape& shape, const btTransform& pose, const Ray& ray, float maxT,
                        ShapeHit& hit) {
    const btMatrix3x3& basis = pose.getBasis();
    switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
        const float r = static_cast<const btSphereShape&>(shape).getRadius();
        return RaySphere(pose.getOrigin(), r, ray.from, ray.dir, maxT, hit.t, hit.normal) ? ShapeRayResult::Hit
                                                                                          : ShapeRayResult::Miss;
    }
    case BOX_SHAPE_PROXYTYPE: {
        // Multiplying by the basis from the right undoes the rotation. The direction keeps its
        // length, so the local distance is also the world distance.
        const btVector3 o = (ray.from - pose.getOrigin()) * basis;
        const btVector3 d = ray.dir * basis;
        btVector3 n;
        const auto& box = static_cast<const btBoxShape&>(shape);
        if (!RayBox(box.getHalfExtentsWithMargin(), box.getMargin(), o, d, maxT, hit.t, n))
            return ShapeRayResult::Miss;
        hit.normal = basis * n;
        return ShapeRayResult::Hit;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        const btVector3 o = (ray.from - pose.getOrigin()) * basis;
        const btVector3 d = ray.dir * basis;
        btVector3 n;
        if (!RayCapsule(capsule.getRadius(), capsule.getHalfHeight(), capsule.getUpAxis(), o, d, maxT, hit.t, n))
            return ShapeRayResult::Miss;
        hit.normal = basis * n;
        return ShapeRayResult::Hit;
    }
    case STATIC_PLANE_PROXYTYPE: {
        const auto& plane = static_cast<const btStaticPlaneShape&>(shape);
        const btVector3 n = Unit(basis * plane.getPlaneNormal());
        // Moves the plane's constant into world space: a constant of 0 on a shape raised 3 along
        // its normal becomes 3.
        const float c = plane.getPlaneConstant() + n.dot(pose.getOrigin()); // Bullet keeps the normal unit
        return RayPlane(n, c, ray.from, ray.dir, ray.length, maxT, hit.t, hit.normal) ? ShapeRayResult::Hit
                                                                                       : ShapeRayResult::Miss;
    }
    case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
        const auto& mesh = static_cast<const btBvhTriangleMeshShape&>(shape);
        const btVector3 from = pose.invXform(ray.from), to = pose.invXform(ray.from + ray.dir * ray.length);
        // Bullet measures along the segment in fractions: a limit of 5 on a ray of 20 is 0.25, and
        // never more than the whole segment. The length must not be 0.
        NearestTriangle cb(from, to, std::min(maxT / ray.length, 1.0f));
        // performRaycast is not declared const, although it only walks the triangle tree.
        const_cast<btBvhTriangleMeshShape&>(mesh).performRaycast(&cb, from, to);
        if (!cb.found) return ShapeRayResult::Miss;
        hit.t = cb.m_hitFraction * ray.length;
        hit.normal = Unit(basis * cb.normal);
        return ShapeRayResult::Hit;
    }
    case EMPTY_SHAPE_PROXYTYPE: return ShapeRayResult::Miss;
    default: return ShapeRayResult::Unsupported;
    }
}

// Entries already in `hits` stay. A mesh answers Hit even when no triangle was crossed, so whether
// anything was added shows only in the list.
ShapeRayResult RayShapeAll(const btCollisionShape& shape, const btTransform& pose, const Ray& ray, float maxT,
                           std::vector<ShapeHit>& hits) {
    if (shape.getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
        const auto& mesh = static_cast<const btBvhTriangleMeshShape&>(shape);
        const btVector3 from = pose.invXform(ray.from), to = pose.invXform(ray.from + ray.dir * ray.length);
        EveryTriangle cb(from, to, std::min(maxT / ray.length, 1.0f), hits, pose.getBasis(), ray.length);
        const_cast<btBvhTriangleMeshShape&>(mesh).performRaycast(&cb, from, to);
        return ShapeRayResult::Hit;
    }
    ShapeHit hit;
    const ShapeRayResult r = RayShape(shape, pose, ray, maxT, hit);
    if (r == ShapeRayResult::Hit) hits.push_back(hit);
    return r;
}

} // namespace engine::bt
