#include "platform/physics/CapsuleBoxAlgorithm.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include <algorithm>

namespace engine::bt {

namespace {

// A core segment closer than this to the box is a deep overlap: the contact normal would be
// meaningless, so Bullet's penetration solver takes the pair for that step.
constexpr btScalar kDeep = 1e-3f;
// An end cap is a contact of its own unless the closest point already is that end.
constexpr btScalar kAtEnd = 1e-4f;

btVector3 ClampToBox(const btVector3& p, const btVector3& half) {
    return {std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
            std::clamp(p.z(), -half.z(), half.z())};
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

CapsuleBoxAlgorithm::CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                         bool capsuleIsSecond, btConvexPenetrationDepthSolver* deepSolver)
    : btActivatingCollisionAlgorithm(ci, body0, body1), capsuleIsSecond_(capsuleIsSecond), deepSolver_(deepSolver) {
    const btCollisionObject* capsule = (capsuleIsSecond ? body1 : body0)->getCollisionObject();
    const btCollisionObject* box = (capsuleIsSecond ? body0 : body1)->getCollisionObject();
    if (m_dispatcher->needsCollision(capsule, box)) manifold_ = m_dispatcher->getNewManifold(capsule, box);
}

CapsuleBoxAlgorithm::~CapsuleBoxAlgorithm() {
    deep_.reset();
    if (manifold_) m_dispatcher->releaseManifold(manifold_);
}

void CapsuleBoxAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
    if (manifold_) manifolds.push_back(manifold_);
}

void CapsuleBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                           const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                                           btManifoldResult* result) {
    if (!manifold_) return;
    const btCollisionObjectWrapper* capsuleWrap = capsuleIsSecond_ ? body1 : body0;
    const btCollisionObjectWrapper* boxWrap = capsuleIsSecond_ ? body0 : body1;
    const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    result->setPersistentManifold(manifold_);

    const btTransform& boxPose = boxWrap->getWorldTransform();
    const btTransform toBox = boxPose.inverseTimes(capsuleWrap->getWorldTransform());
    btVector3 axis(0, 0, 0);
    axis[capsule->getUpAxis()] = capsule->getHalfHeight();
    const btVector3 a = toBox(axis), b = toBox(-axis);
    const btVector3 half = box->getHalfExtentsWithMargin();
    btVector3 onBox;
    const btScalar t = SegmentBoxClosest(a, b, half, onBox);
    const btVector3 core = a + (b - a) * t;

    if ((core - onBox).length2() < kDeep * kDeep) {
        if (!deep_) deep_.emplace(manifold_, btCollisionAlgorithmConstructionInfo(m_dispatcher, 0), body0, body1,
                                  deepSolver_, 0, 0);
        deep_->processCollision(body0, body1, info, result);
    } else {
        const btScalar radius = capsule->getRadius();
        const btScalar reach = manifold_->getContactBreakingThreshold();
        // Normals point from the box to the capsule; points lie on the box (the manifold's B).
        const auto touch = [&](const btVector3& corePoint, const btVector3& boxPoint) {
            const btVector3 delta = corePoint - boxPoint;
            const btScalar d = delta.length();
            if (d < kDeep || d - radius > reach) return;
            result->addContactPoint(boxPose.getBasis() * (delta / d), boxPose(boxPoint), d - radius);
        };
        touch(core, onBox);
        if (t > kAtEnd) touch(a, ClampToBox(a, half));
        if (t < 1 - kAtEnd) touch(b, ClampToBox(b, half));
    }
    if (manifold_->getNumContacts()) result->refreshContactPoints();
}

btCollisionAlgorithm* CapsuleBoxAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
    return new (mem) CapsuleBoxAlgorithm(ci, body0, body1, m_swapped, deepSolver);
}

} // namespace engine::bt
