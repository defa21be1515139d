#pragma once
// Contacts between a capsule and a box, found directly: the closest points of the capsule's core
// segment and the box, plus the capsule's two end caps when they touch. Characters stand on
// boxes (the levels' ground, crates, ramps' bases) every step, and Bullet's general convex
// algorithm costs several GJK runs a pair there. A segment that reaches inside the box (a deep
// overlap) is handed to Bullet's convex algorithm, which finds the way out.
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

#include <optional>

class btConvexPenetrationDepthSolver;

namespace engine::bt {

// The closest points of segment [a, b] and the box of half extents `half` centred at the origin
// (all in the box's frame). Returns the segment parameter of its closest point; `onBox` gets the
// box's closest point. Exact: the squared distance is convex and piecewise quadratic in t.
float SegmentBoxClosest(const btVector3& a, const btVector3& b, const btVector3& half, btVector3& onBox);

class CapsuleBoxAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, bool capsuleIsSecond,
                        btConvexPenetrationDepthSolver* deepSolver);
    ~CapsuleBoxAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1; // no continuous collision in this game
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    struct CreateFunc final : btCollisionAlgorithmCreateFunc {
        btConvexPenetrationDepthSolver* deepSolver;
        explicit CreateFunc(btConvexPenetrationDepthSolver* solver, bool capsuleIsSecond) : deepSolver(solver) {
            m_swapped = capsuleIsSecond;
        }
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

private:
    btPersistentManifold* manifold_ = nullptr;
    bool capsuleIsSecond_;
    btConvexPenetrationDepthSolver* deepSolver_;
    // Made on the first deep overlap of the pair; shares our manifold.
    std::optional<btConvexConvexAlgorithm> deep_;
};

} // namespace engine::bt
