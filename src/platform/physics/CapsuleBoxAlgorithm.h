#pragma once
// Contacts between a capsule and a box, found directly: the closest points of the capsule's core
// segment and the box, plus the capsule's two end caps when they touch. Characters stand on
// boxes (the levels' ground, crates, ramps' bases) every step, and Bullet's general convex
// algorithm costs several GJK runs a pair there. A segment that reaches inside the box (a deep
// overlap: a dead enemy lying in the health pack it dropped) leaves along the axis of least
// overlap, found directly too; Bullet's EPA cost some 60k instructions a step there.
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <LinearMath/btVector3.h>

namespace engine::bt {

// The closest points of segment [a, b] and the box of half extents `half` centred at the origin
// (all in the box's frame). Returns the segment parameter of its closest point; `onBox` gets the
// box's closest point. Exact: the squared distance is convex and piecewise quadratic in t.
float SegmentBoxClosest(const btVector3& a, const btVector3& b, const btVector3& half, btVector3& onBox);

// The shortest way out of the same box for segment [a, b] that touches or crosses it: the unit
// `normal` to move the segment along, the `overlap` to cover (the segment then just touches the
// box; negative when it is already that far off), and the box point it leaves from. Between a
// segment and a box the candidate axes are the box's three face normals and the segment's
// direction crossed with each of them.
struct SegmentBoxExit {
    btVector3 normal;
    btScalar overlap;
    btVector3 onBox;
};
SegmentBoxExit LeastOverlapExit(const btVector3& a, const btVector3& b, const btVector3& half);

class CapsuleBoxAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, bool capsuleIsSecond);
    ~CapsuleBoxAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1; // no continuous collision in this game
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    struct CreateFunc final : btCollisionAlgorithmCreateFunc {
        explicit CreateFunc(bool capsuleIsSecond) { m_swapped = capsuleIsSecond; }
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

private:
    btPersistentManifold* manifold_ = nullptr;
    bool capsuleIsSecond_;
};

} // namespace engine::bt
