/*
 * Decides whether a sphere touches one Bullet shape by finding the shape's nearest point to the
 * centre and comparing squared lengths, which avoids a square root; planes use a signed distance
 * instead. Boxes and capsules are solved in the shape's own axes, spheres and planes in world
 * space. No state is kept between calls.
 */
#include "platform/physics/ShapeOverlap.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>

#include <algorithm>

namespace engine::bt {

namespace {
ShapeOverlapResult Touching(bool touching) {
    return touching ? ShapeOverlapResult::Touching : ShapeOverlapResult::Apart;
}
} // namespace

ShapeOverlapResult SphereShape(const btCollisionShape& shape, const btTransform& pose, const btVector3& center,
                               float radius) {
    switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
        const float reach = radius + static_cast<const btSphereShape&>(shape).getRadius();
        return Touching((center - pose.getOrigin()).length2() <= reach * reach);
    }
    case BOX_SHAPE_PROXYTYPE: {
        // A vector times the basis applies its transpose, the inverse of a pure rotation, giving
        // the centre in the box's axes.
        const btVector3 p = (center - pose.getOrigin()) * pose.getBasis();
        const btVector3& h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
        // Clamping gives the nearest point of the box. For half extents of 1 and p = (3, 0, 0) it
        // is (1, 0, 0), so a radius of 2 just touches; a centre inside is its own nearest point,
        // at distance 0.
        const btVector3 q(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
                          std::clamp(p.z(), -h.z(), h.z()));
        return Touching((p - q).length2() <= radius * radius);
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        btVector3 p = (center - pose.getOrigin()) * pose.getBasis();
        const int up = capsule.getUpAxis();
        const float hh = capsule.getHalfHeight();
        p[up] -= std::clamp(p[up], -hh, hh); // from the nearest point of the axis segment
        const float reach = radius + capsule.getRadius();
        return Touching(p.length2() <= reach * reach);
    }
    case STATIC_PLANE_PROXYTYPE: {
        const auto& plane = static_cast<const btStaticPlaneShape&>(shape);
        const btVector3 n = pose.getBasis() * plane.getPlaneNormal();
        // The distance is signed, so a centre anywhere below the surface touches, however deep.
        return Touching(n.dot(center - pose.getOrigin()) - plane.getPlaneConstant() <= radius);
    }
    case EMPTY_SHAPE_PROXYTYPE: return ShapeOverlapResult::Apart;
    default: return ShapeOverlapResult::Unsupported;
    }
}

} // namespace engine::bt
