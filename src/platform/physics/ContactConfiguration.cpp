/*
 * Decides which contact algorithm Bullet creates for each pair of shape types. The constructor
 * passes Sized() to the base class, so the heap is installed and the slot size is set before the
 * base makes its pools. getCollisionAlgorithmCreateFunc() then answers capsule and box pairs, in
 * either order, with the direct algorithm, replaces Bullet's convex-convex factory with the local
 * one, and passes other answers through. That local factory asks Upright() about both bodies
 * before it sets up the algorithm.
 */
#include "platform/physics/ContactConfiguration.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "platform/physics/BulletHeap.h"
#include "platform/physics/CapsuleBoxAlgorithm.h"

namespace engine::bt {

namespace {

// Bullet's defaults for setConvexConvexMultipointIterations().
constexpr int kPerturbations = 3;
constexpr int kPerturbBelowPoints = 3;

btDefaultCollisionConstructionInfo Sized() {
    // Before the configuration's pools: from here on Bullet's blocks are kept for reuse.
    InstallBulletHeap();
    btDefaultCollisionConstructionInfo info;
    // The pool's slots must hold our algorithm too, or Bullet would write past them.
    info.m_customCollisionAlgorithmMaxElementSize = static_cast<int>(sizeof(CapsuleBoxAlgorithm));
    return info;
}

// Bullet's convex-convex algorithm, perturbed for more contact points unless a side cannot tip.
struct ConvexConvexFunc final : btCollisionAlgorithmCreateFunc {
    btConvexPenetrationDepthSolver* solver;
    explicit ConvexConvexFunc(btConvexPenetrationDepthSolver* s) : solver(s) {}
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        // One upright side is enough to switch perturbation off: a character against a loose hull
        // gets 0 and 0, two loose hulls get 3 and 3. The choice is made at creation, so an
        // algorithm already alive keeps its numbers when a body's angular factor changes.
        const bool perturb = !ContactConfiguration::Upright(body0->getCollisionObject()) &&
                             !ContactConfiguration::Upright(body1->getCollisionObject());
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btConvexConvexAlgorithm));
        return new (mem) btConvexConvexAlgorithm(ci.m_manifold, ci, body0, body1, solver, perturb ? kPerturbations : 0,
                                                 perturb ? kPerturbBelowPoints : 0);
    }
};

} // namespace

// Bullet's dispatcher stores the factory pointers it is given, so these objects must keep their
// addresses and outlive it. The convex-convex factory also borrows deepSolver from here.
struct ContactConfiguration::Funcs {
    btGjkEpaPenetrationDepthSolver deepSolver;
    CapsuleBoxAlgorithm::CreateFunc capsuleBox{false};
    CapsuleBoxAlgorithm::CreateFunc boxCapsule{true};
    ConvexConvexFunc convexConvex{&deepSolver};
};

ContactConfiguration::ContactConfiguration()
    : btDefaultCollisionConfiguration(Sized()), funcs_(std::make_unique<Funcs>()) {
    // Boxes and triangles against planes keep Bullet's perturbed contacts: a box landing flat
    // stays flat.
    setPlaneConvexMultipointIterations();
}

ContactConfiguration::~ContactConfiguration() = default;

bool ContactConfiguration::Upright(const btCollisionObject* o) {
    const btRigidBody* body = btRigidBody::upcast(o);
    if (!body) return false;
    const btVector3& f = body->getAngularFactor();
    // Exact comparison: a factor of 0.01 still counts as able to tip. The y factor does not
    // matter, so a body that can only turn about y is upright.
    return f.x() == 0 && f.z() == 0;
}

btCollisionAlgorithmCreateFunc* ContactConfiguration::getCollisionAlgorithmCreateFunc(int proxyType0,
                                                                                       int proxyType1) {
    if (proxyType0 == CAPSULE_SHAPE_PROXYTYPE && proxyType1 == BOX_SHAPE_PROXYTYPE) return &funcs_->capsuleBox;
    if (proxyType0 == BOX_SHAPE_PROXYTYPE && proxyType1 == CAPSULE_SHAPE_PROXYTYPE) return &funcs_->boxCapsule;
    btCollisionAlgorithmCreateFunc* f = btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(proxyType0, proxyType1);
    // Only pairs that would get Bullet's general convex-convex factory are redirected; a pair with
    // a specialised one keeps it.
    return f == m_convexConvexCreateFunc ? &funcs_->convexConvex : f;
}

} // namespace engine::bt
