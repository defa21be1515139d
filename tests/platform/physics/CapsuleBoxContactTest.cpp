// The capsule-box contact against Bullet's general convex algorithm (GJK, and EPA for overlaps
// of the capsule's core), one step on fresh manifolds: random poses and a table of resting,
// deep, separated, edge and corner placements, in both pair orders.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>

#include "platform/physics/ContactConfiguration.h"

namespace {

struct Contact {
    btVector3 normal; // world, from the box towards the capsule
    btVector3 onBox;  // world
    float distance;   // negative: overlap
};

// The deepest point of the manifold (Bullet's single-run result has one).
std::optional<Contact> Deepest(const btPersistentManifold& m) {
    std::optional<Contact> best;
    for (int i = 0; i < m.getNumContacts(); ++i) {
        const btManifoldPoint& p = m.getContactPoint(i);
        if (!best || p.getDistance() < best->distance)
            best = Contact{p.m_normalWorldOnB, p.m_positionWorldOnB, p.getDistance()};
    }
    return best;
}

struct CapsuleAndBox {
    engine::bt::ContactConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btGjkEpaPenetrationDepthSolver epa;
    btCapsuleShape capsule;
    btBoxShape box;
    btCollisionObject capsuleObject, boxObject;
    btDispatcherInfo info;

    CapsuleAndBox(float radius, float halfHeight, const btVector3& half, const btTransform& capsulePose,
                  const btTransform& boxPose)
        : capsule(radius, 2 * halfHeight), box(half) {
        // Bullet's convex algorithm rounds a box's edges by its margin; nearly none here, so
        // both algorithms see the same sharp box.
        box.setMargin(1e-4f);
        capsuleObject.setCollisionShape(&capsule);
        capsuleObject.setWorldTransform(capsulePose);
        capsuleObject.setCollisionFlags(0);
        boxObject.setCollisionShape(&box);
        boxObject.setWorldTransform(boxPose);
    }

    // Our algorithm, with the pair in either order; the manifold holds the capsule first.
    std::optional<Contact> Ours(bool boxFirst, int* points = nullptr) {
        const btCollisionObjectWrapper c(nullptr, &capsule, &capsuleObject, capsuleObject.getWorldTransform(), -1, -1);
        const btCollisionObjectWrapper b(nullptr, &box, &boxObject, boxObject.getWorldTransform(), -1, -1);
        const btCollisionObjectWrapper* first = boxFirst ? &b : &c;
        const btCollisionObjectWrapper* second = boxFirst ? &c : &b;
        btCollisionAlgorithmConstructionInfo ci(&dispatcher, 0);
        btCollisionAlgorithm* algorithm =
            config.getCollisionAlgorithmCreateFunc(first->getCollisionShape()->getShapeType(),
                                                   second->getCollisionShape()->getShapeType())
                ->CreateCollisionAlgorithm(ci, first, second);
        btManifoldResult result(first, second);
        algorithm->processCollision(first, second, info, &result);
        btManifoldArray manifolds;
        algorithm->getAllContactManifolds(manifolds);
        std::optional<Contact> found;
        if (manifolds.size() == 1) {
            EXPECT_EQ(manifolds[0]->getBody0(), &capsuleObject);
            found = Deepest(*manifolds[0]);
            if (points) *points = manifolds[0]->getNumContacts();
        }
        algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(algorithm);
        return found;
    }

    // How far a contact is from being one: its box point off the box's surface, or its capsule
    // point (the box point moved along the normal by the distance) off the capsule's.
    float WitnessError(const Contact& c) const {
        const btVector3 local = boxObject.getWorldTransform().invXform(c.onBox);
        const btVector3 half = box.getHalfExtentsWithMargin();
        float outside = 0, toFace = 1e9f;
        for (int i = 0; i < 3; ++i) {
            outside = std::max(outside, std::fabs(local[i]) - half[i]);
            toFace = std::min(toFace, half[i] - std::fabs(local[i]));
        }
        const btTransform& pose = capsuleObject.getWorldTransform();
        const btVector3 a = pose(btVector3(0, capsule.getHalfHeight(), 0)), b = pose(btVector3(0, -capsule.getHalfHeight(), 0));
        const btVector3 onCapsule = c.onBox + c.normal * c.distance;
        const float t = std::clamp((onCapsule - a).dot(b - a) / (b - a).length2(), 0.0f, 1.0f);
        const float offCapsule = std::fabs((onCapsule - (a + (b - a) * t)).length() - capsule.getRadius());
        return std::max({outside, std::max(toFace, 0.0f), offCapsule});
    }

    // Bullet's convex algorithm on the pair, capsule first, without perturbation.
    std::optional<Contact> Bullets() {
        const btCollisionObjectWrapper c(nullptr, &capsule, &capsuleObject, capsuleObject.getWorldTransform(), -1, -1);
        const btCollisionObjectWrapper b(nullptr, &box, &boxObject, boxObject.getWorldTransform(), -1, -1);
        btCollisionAlgorithmConstructionInfo ci(&dispatcher, 0);
        btConvexConvexAlgorithm reference(nullptr, ci, &c, &b, &epa, 0, 0);
        btManifoldResult result(&c, &b);
        reference.processCollision(&c, &b, info, &result);
        btManifoldArray manifolds;
        reference.getAllContactManifolds(manifolds);
        return manifolds.size() == 1 ? Deepest(*manifolds[0]) : std::nullopt;
    }
};

btTransform Pose(const btVector3& eulerDegrees, const btVector3& at) {
    btQuaternion q;
    const float k = SIMD_PI / 180;
    q.setEulerZYX(eulerDegrees.z() * k, eulerDegrees.y() * k, eulerDegrees.x() * k);
    return btTransform(q, at);
}

// Tolerances: EPA stops within about 1e-4 of the exact depth; a point may slide along a contact
// that is flat (a capsule lying on a face touches along a line).
void ExpectSame(const CapsuleAndBox& pair, const std::optional<Contact>& ours, const std::optional<Contact>& bullets,
                bool pointIsUnique, const std::string& what) {
    ASSERT_EQ(ours.has_value(), bullets.has_value()) << what;
    if (!ours) return;
    EXPECT_LT(pair.WitnessError(*ours), 1e-3f) << what << ": not a point of both shapes";
    EXPECT_NEAR(ours->distance, bullets->distance, 2e-3f) << what;
    EXPECT_GT(ours->normal.dot(bullets->normal), 0.999f)
        << what << ": normal " << ours->normal.x() << " " << ours->normal.y() << " " << ours->normal.z() << " vs "
        << bullets->normal.x() << " " << bullets->normal.y() << " " << bullets->normal.z();
    if (pointIsUnique) {
        EXPECT_LT((ours->onBox - bullets->onBox).length(), 5e-3f * (1 - bullets->distance)) << what << ": point";
    }
}

} // namespace

TEST(CapsuleBoxContact, MatchesBulletsConvexAlgorithmOnATable) {
    struct Case {
        const char* name;
        float radius, halfHeight;
        btVector3 half;
        btVector3 capsuleEuler, capsuleAt; // the box sits at the origin, turned by boxEuler
        btVector3 boxEuler;
        bool pointIsUnique;
        int points; // ours: the closest and each end cap that touches apart from it
    };
    const btVector3 slab(5, 0.5f, 5), crate(0.4f, 0.4f, 0.4f), wall(0.25f, 2, 3);
    const Case cases[] = {
        {"standing on a face", 0.3f, 0.6f, slab, {0, 0, 0}, {1, 1.395f, 2}, {0, 0, 0}, true, 1},
        {"standing just above a face", 0.3f, 0.6f, slab, {0, 0, 0}, {1, 1.405f, 2}, {0, 0, 0}, true, 1},
        {"leaning on a turned slab", 0.3f, 0.6f, slab, {0, 0, 20}, {0.3f, 1.5f, -1}, {5, 30, 10}, true, 1},
        {"lying on a face", 0.25f, 1, slab, {0, 0, 90}, {0, 0.74f, 0}, {0, 0, 0}, false, 2},
        {"lying over a crate's edge", 0.25f, 1, crate, {0, 0, 90}, {0.55f, 0.6f, 0.1f}, {0, 0, 0}, false, 1},
        {"lying across a crate's edge", 0.25f, 1, crate, {0, 50, 80}, {0.5f, 0.55f, 0.1f}, {0, 0, 0}, true, 1},
        {"over a crate's corner", 0.3f, 0.5f, crate, {0, 0, 0}, {0.55f, 0.95f, 0.55f}, {0, 0, 0}, true, 1},
        {"tilted over a turned crate's corner", 0.3f, 0.5f, crate, {20, 0, -30}, {0.8f, 0.95f, 0.3f}, {0, 45, 0}, true, 1},
        {"against a wall's end", 0.4f, 0.5f, wall, {0, 0, 0}, {0.1f, 0, 3.35f}, {0, 0, 0}, false, 2},
        {"leaning on a wall's corner edge", 0.4f, 0.5f, wall, {15, 0, 0}, {0.5f, 0.5f, 3.3f}, {0, 0, 0}, true, 1},
        {"separated", 0.3f, 0.6f, slab, {0, 0, 0}, {1, 1.6f, 2}, {0, 0, 0}, false, 0},
        {"core piercing a face", 0.3f, 0.6f, slab, {0, 0, 0}, {1, 0.9f, 2}, {0, 0, 0}, true, 1},
        {"core piercing a turned face", 0.3f, 0.6f, slab, {10, 0, 0}, {-2, 0.8f, 1}, {0, 0, 8}, true, 1},
        {"core through a crate, off centre", 0.4f, 0.45f, crate, {0, 0, 0}, {0.25f, 0.05f, 0.1f}, {0, 0, 0}, false, 1},
        {"core across a crate's edge", 0.2f, 0.8f, crate, {0, 0, 60}, {0.45f, 0.45f, 0}, {0, 0, 0}, true, 1},
        {"core tilted in a crate's corner", 0.2f, 0.6f, crate, {25, 10, 50}, {0.35f, 0.4f, 0.3f}, {0, 0, 0}, true, 1},
        {"core lying in a thin wall", 0.3f, 0.9f, wall, {0, 0, 90}, {0.1f, 0.5f, 0.3f}, {0, 0, 0}, false, 1},
        {"core lying along a thin wall, off to one end", 0.3f, 0.9f, wall, {90, 0, 0}, {0.1f, 0.5f, 2}, {0, 0, 0}, false, 1},
    };
    for (const Case& c : cases) {
        CapsuleAndBox pair(c.radius, c.halfHeight, c.half, Pose(c.capsuleEuler, c.capsuleAt),
                           Pose(c.boxEuler, btVector3(0, 0, 0)));
        const std::optional<Contact> bullets = pair.Bullets();
        for (bool boxFirst : {false, true}) {
            const std::string what = std::string(c.name) + (boxFirst ? ", box first" : ", capsule first");
            int points = 0;
            ExpectSame(pair, pair.Ours(boxFirst, &points), bullets, c.pointIsUnique, what);
            EXPECT_EQ(points, c.points) << what;
        }
    }
}

TEST(CapsuleBoxContact, MatchesBulletsConvexAlgorithmOnRandomPoses) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1, 1), size(0.2f, 2), angle(-180, 180);
    int touching = 0, deep = 0;
    for (int n = 0; n < 600; ++n) {
        const btVector3 half(size(rng), size(rng), size(rng));
        const float radius = 0.1f + 0.4f * (unit(rng) + 1), halfHeight = 0.6f * (unit(rng) + 1);
        const btVector3 reach = half + btVector3(1, 1, 1) * (radius + halfHeight);
        const btVector3 at(unit(rng) * reach.x(), unit(rng) * reach.y(), unit(rng) * reach.z());
        CapsuleAndBox pair(radius, halfHeight, half, Pose({angle(rng), angle(rng), angle(rng)}, at),
                           Pose({angle(rng), angle(rng), angle(rng)}, btVector3(unit(rng), unit(rng), unit(rng))));
        const std::optional<Contact> bullets = pair.Bullets();
        // At the breaking threshold one side may keep a point the other just dropped.
        if (bullets && bullets->distance > pair.capsule.getContactBreakingThreshold(0.02f) - 0.01f) continue;
        if (bullets) ++touching;
        if (bullets && bullets->distance < -radius) ++deep;
        for (bool boxFirst : {false, true})
            ExpectSame(pair, pair.Ours(boxFirst), bullets, true, "case " + std::to_string(n) + (boxFirst ? " box first" : ""));
    }
    EXPECT_GT(touching, 200);
    EXPECT_GT(deep, 50);
}
