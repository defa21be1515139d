#include "platform/physics/CapsuleBoxAlgorithm.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include <algorithm>

namespace engine::bt {

namespace {

// A core segment closer than this to the box is a deep overlap: the normal between the closest
// points would be mostly rounding, so the pair leaves along the axis of least overlap instead.
constexpr btScalar kDeep = 1e-3f;
// The closest point is an end of the segment when it lies this near (as a share of its length).
constexpr btScalar kAtEnd = 1e-4f;

btVector3 ClampToBox(const btVector3& p, const btVector3& half) {
    return {std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
            std::clamp(p.z(), -half.z(), half.z())};
}

btVector3 Axis(int i) {
    btVector3 e(0, 0, 0);
    e[i] = 1;
    return e;
}

} // namespace

float SegmentBoxClosest(const btVector3& a, const btVector3& b, const btVector3& half, btVector3& onBox) {
    const btVector3 u = b - a;
    // Where the segment crosses a face plane; between two such parameters each axis is either
    // inside its slab or clamped to one face, and the squared distance is one quadratic.
    btScalar cuts[8];
    int n = 0;
    cuts[n++] = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(u[i]) < 1e-12f) continue;
        for (const btScalar face : {-half[i], half[i]}) {
            const btScalar t = (face - a[i]) / u[i];
            if (t > 0 && t < 1) cuts[n++] = t;
        }
    }
    cuts[n++] = 1;
    for (int i = 1; i < n; ++i) // at most eight: insertion sort
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);

    btScalar bestT = 0, bestD2 = BT_LARGE_FLOAT;
    for (int k = 0; k + 1 < n; ++k) {
        const btScalar t0 = cuts[k], t1 = cuts[k + 1];
        if (t1 - t0 < 1e-9f) continue; // two faces crossed at once
        const btVector3 mid = a + u * (0.5f * (t0 + t1));
        btScalar quad = 0, lin = 0;
        for (int i = 0; i < 3; ++i) {
            btScalar face;
            if (mid[i] > half[i]) face = half[i];
            else if (mid[i] < -half[i]) face = -half[i];
            else continue;
            quad += u[i] * u[i];
            lin += (a[i] - face) * u[i];
        }
        const btScalar t = quad > 1e-12f ? std::clamp(-lin / quad, t0, t1) : t0;
        const btVector3 p = a + u * t;
        const btScalar d2 = (p - ClampToBox(p, half)).length2();
        if (d2 < bestD2) {
            bestD2 = d2;
            bestT = t;
        }
    }
    onBox = ClampToBox(a + u * bestT, half);
    return static_cast<float>(bestT);
}

SegmentBoxExit LeastOverlapExit(const btVector3& a, const btVector3& b, const btVector3& half) {
    const btVector3 u = b - a;
    SegmentBoxExit best{Axis(1), BT_LARGE_FLOAT, btVector3(0, 0, 0)};
    int bestAxis = 1; // 0-2 a face normal, 3-5 the segment crossed with one
    const auto consider = [&](const btVector3& n, int axis) {
        const btScalar reach = std::fabs(n.x()) * half.x() + std::fabs(n.y()) * half.y() + std::fabs(n.z()) * half.z();
        const btScalar pa = n.dot(a), pb = n.dot(b);
        const btScalar alongN = reach - std::min(pa, pb), againstN = reach + std::max(pa, pb);
        const btScalar overlap = std::min(alongN, againstN);
        if (overlap >= best.overlap) return; // ties keep the earlier axis: faces before crossings
        best.normal = alongN <= againstN ? n : -n;
        best.overlap = overlap;
        bestAxis = axis;
    };
    for (int i = 0; i < 3; ++i) consider(Axis(i), i);
    const btScalar u2 = u.length2();
    for (int i = 0; i < 3; ++i) {
        const btVector3 c = u.cross(Axis(i));
        const btScalar c2 = c.length2();
        // A segment (nearly) along the axis adds no face of its own.
        if (c2 > 1e-8f * u2 && c2 > 1e-12f) consider(c / std::sqrt(c2), 3 + i);
    }

    const btVector3& n = best.normal;
    if (bestAxis < 3) {
        // The segment's deepest point: its lower end along n, or, lying flat against the face,
        // its point nearest the box's centre.
        btVector3 deepest;
        const btScalar na = n.dot(a), nb = n.dot(b);
        if (std::fabs(na - nb) > 1e-6f * (1 + std::sqrt(u2))) deepest = na < nb ? a : b;
        else deepest = u2 > 1e-12f ? a + u * std::clamp(-a.dot(u) / u2, btScalar(0), btScalar(1)) : a;
        best.onBox = ClampToBox(deepest + n * best.overlap, half);
        return best;
    }
    // Across an edge of the box along axis i (the one at the corner n points to): the closest
    // points of the segment's line and the edge's.
    const int i = bestAxis - 3;
    const btVector3 e = Axis(i);
    btVector3 corner(n.x() < 0 ? -half.x() : half.x(), n.y() < 0 ? -half.y() : half.y(),
                     n.z() < 0 ? -half.z() : half.z());
    corner[i] = 0;
    const btVector3 w = a - corner;
    const btScalar ue = u.dot(e), uw = u.dot(w), ew = e.dot(w);
    const btScalar d = u2 - ue * ue; // |u x e|^2, not small here
    const btScalar s = std::clamp((u2 * ew - ue * uw) / d, -half[i], half[i]);
    best.onBox = corner + e * s;
    return best;
}

CapsuleBoxAlgorithm::CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                         bool capsuleIsSecond)
    : btActivatingCollisionAlgorithm(ci, body0, body1), capsuleIsSecond_(capsuleIsSecond) {
    const btCollisionObject* capsule = (capsuleIsSecond ? body1 : body0)->getCollisionObject();
    const btCollisionObject* box = (capsuleIsSecond ? body0 : body1)->getCollisionObject();
    if (m_dispatcher->needsCollision(capsule, box)) manifold_ = m_dispatcher->getNewManifold(capsule, box);
}

CapsuleBoxAlgorithm::~CapsuleBoxAlgorithm() {
    if (manifold_) m_dispatcher->releaseManifold(manifold_);
}

void CapsuleBoxAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
    if (manifold_) manifolds.push_back(manifold_);
}

void CapsuleBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                           const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                                           btManifoldResult* result) {
    if (!manifold_) return;
    const btCollisionObjectWrapper* capsuleWrap = capsuleIsSecond_ ? body1 : body0;
    const btCollisionObjectWrapper* boxWrap = capsuleIsSecond_ ? body0 : body1;
    const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    result->setPersistentManifold(manifold_);

    // Points go in as the manifold holds the pair (capsule first, whichever came first here): on
    // the box, with normals from the box towards the capsule.
    const btTransform& boxPose = boxWrap->getWorldTransform();
    const btTransform toBox = boxPose.inverseTimes(capsuleWrap->getWorldTransform());
    btVector3 axis(0, 0, 0);
    axis[capsule->getUpAxis()] = capsule->getHalfHeight();
    const btVector3 a = toBox(axis), b = toBox(-axis);
    const btVector3 half = box->getHalfExtentsWithMargin();
    const btScalar radius = capsule->getRadius();
    btVector3 onBox;
    const btScalar t = SegmentBoxClosest(a, b, half, onBox);
    const btVector3 core = a + (b - a) * t;
    const btVector3 coreDelta = core - onBox;
    const btScalar coreDistance = coreDelta.length();

    if (coreDistance < kDeep) {
        const SegmentBoxExit exit = LeastOverlapExit(a, b, half);
        result->addContactPoint(boxPose.getBasis() * exit.normal, boxPose(exit.onBox), -(exit.overlap + radius));
    } else if (coreDistance - radius <= manifold_->getContactBreakingThreshold()) {
        const btScalar reach = manifold_->getContactBreakingThreshold();
        const btVector3 coreNormal = coreDelta / coreDistance;
        result->addContactPoint(boxPose.getBasis() * coreNormal, boxPose(onBox), coreDistance - radius);
        // An end cap that touches too is a contact of its own, unless the manifold would merge
        // it into the closest one (their capsule points nearer than its threshold): it would
        // then replace the closest point with a shallower one.
        const btVector3 coreOnCapsule = core - coreNormal * radius;
        for (int k = 0; k < 2; ++k) {
            if (k == 0 ? t <= kAtEnd : t >= 1 - kAtEnd) continue; // the closest point is that end
            const btVector3& end = k == 0 ? a : b;
            const btVector3 endOnBox = ClampToBox(end, half);
            const btVector3 delta = end - endOnBox;
            const btScalar d = delta.length();
            if (d < kDeep || d - radius > reach) continue;
            const btVector3 normal = delta / d;
            if ((end - normal * radius - coreOnCapsule).length2() < reach * reach) continue;
            result->addContactPoint(boxPose.getBasis() * normal, boxPose(endOnBox), d - radius);
        }
    }
    if (manifold_->getNumContacts()) result->refreshContactPoints();
}

btCollisionAlgorithm* CapsuleBoxAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
    return new (mem) CapsuleBoxAlgorithm(ci, body0, body1, m_swapped);
}

} // namespace engine::bt
