// The layer's own ray and overlap tests against Bullet's (the convex cast and contact test it used
// before) on seeded random rays and spheres, one shape at a time: boxes, spheres, capsules (turned
// and scaled), planes from either side, a triangle mesh and a compound body; rays starting inside
// a floor; the batch and RaycastAll agree with Raycast. Sphere casts against Bullet's sweep test
// likewise, with ties, grazes, corners and starts touching.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <random>

#include "PhysicsProbe.h"
#include "platform/physics/BulletTags.h"

using namespace engine;
using namespace physics_test;

namespace {

// Constructing the object below, before main runs, registers the component types, so each scene
// these tests load can name them. RegisterOnce keeps its own flag, so other test files may do the
// same in one program.
struct Registered {
    Registered() { RegisterOnce(); }
} registered;

// Distance and normal mean something only when hit is true. On a miss the fraction stays at 1, so
// distance comes out as the full length of the cast.
struct BulletAnswer {
    bool hit = false;
    float distance = 0;
    Vec3 normal{0.0f};
};

// What the layer answered before it tested shapes itself.
BulletAnswer BulletRay(TestWorld& w, Vec3 origin, Vec3 dir, float length) {
    // Bullet takes two end points, not a direction and a length. The fraction it returns is turned
    // back into metres by multiplying by length, which is right only if dir is a unit vector.
    const btVector3 from(origin.x, origin.y, origin.z);
    const Vec3 e = origin + dir * length;
    const btVector3 to(e.x, e.y, e.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    // Solids and triggers are both let through, because the layer's queries are called with their
    // default mask and trigger setting in the comparisons.
    cb.m_collisionFilterGroup = bt::tags::kGroupQuery;
    cb.m_collisionFilterMask = bt::tags::kGroupSolid | bt::tags::kGroupTrigger;
    // Makes Bullet use its GJK convex cast for rays against convex shapes in place of its default
    // simplex one. The tolerances in this file go with that choice.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    w.world.System<PhysicsSystem>().bulletWorld().rayTest(from, to, cb);
    BulletAnswer a;
    a.hit = cb.hasHit();
    a.distance = cb.m_closestHitFraction * length;
    // A near-zero vector is kept as it is, since normalizing it would divide by almost nothing.
    const btVector3 n = cb.m_hitNormalWorld.fuzzyZero() ? cb.m_hitNormalWorld : cb.m_hitNormalWorld.normalized();
    a.normal = {n.x(), n.y(), n.z()};
    return a;
}

// What SphereCast answered when it went through Bullet's sweep test: shapes the sphere starts in
// are reported at fraction 0 and passed over.
BulletAnswer BulletSweep(TestWorld& w, Vec3 origin, float radius, Vec3 dir, float length, Vec3* point = nullptr,
                         const btCollisionObject** object = nullptr) {
    const btVector3 from(origin.x, origin.y, origin.z);
    const Vec3 e = origin + dir * length;
    const btVector3 to(e.x, e.y, e.z);
    struct Closest final : btCollisionWorld::ClosestConvexResultCallback {
        using ClosestConvexResultCallback::ClosestConvexResultCallback;
        // Returning the closest fraction so far without recording the result leaves the search as
        // it was. If a start inside a shape were recorded, the closest fraction would become 0 and
        // nothing farther along could win.
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool world) override {
            if (r.m_hitFraction <= 0) return m_closestHitFraction;
            return ClosestConvexResultCallback::addSingleResult(r, world);
        }
    } cb(from, to);
    cb.m_collisionFilterGroup = bt::tags::kGroupQuery;
    cb.m_collisionFilterMask = bt::tags::kGroupSolid | bt::tags::kGroupTrigger;
    btSphereShape sphere(radius);
    // Both transforms have the same identity rotation, so the sphere only slides from start to
    // end. The last argument allows no penetration.
    w.world.System<PhysicsSystem>().bulletWorld().convexSweepTest(
        &sphere, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to), cb, 0);
    BulletAnswer a;
    a.hit = cb.hasHit();
    // This is how far the sphere's centre travels, not how far away the contact point is: a radius
    // of 0.5 stopped by a face 4.5 m ahead gives 4.
    a.distance = cb.m_closestHitFraction * length;
    const btVector3 n = cb.m_hitNormalWorld.fuzzyZero() ? cb.m_hitNormalWorld : cb.m_hitNormalWorld.normalized();
    a.normal = {n.x(), n.y(), n.z()};
    // Both outputs are optional. On a miss object receives null, and point is worth reading only
    // after a hit.
    if (point) *point = {cb.m_hitPointWorld.x(), cb.m_hitPointWorld.y(), cb.m_hitPointWorld.z()};
    if (object) *object = cb.m_hitCollisionObject;
    return a;
}

// Three independent normal values give a direction that favours no axis, unlike a random point in
// a cube, which leans towards the corners. Vectors shorter than a millimetre are drawn again, so
// normalize gets a usable length.
Vec3 RandomUnit(std::mt19937& rng) {
    std::normal_distribution<float> g(0, 1);
    for (;;) {
        const Vec3 v(g(rng), g(rng), g(rng));
        if (glm::length(v) > 1e-3f) return glm::normalize(v);
    }
}

// One shape each, near the origin.
struct ShapeCase {
    const char* name;
    const char* object; // one scene object near the origin
    // In the ray test it also picks the distance tolerance: above 0.02 allows 3 cm, any other
    // positive value 1 cm, and 0 allows 1 mm and no disagreement about hit or miss at all.
    float graze;        // answers may differ this close to an edge (Bullet rounds box edges by its margin)
};
// Each object must be called "S", since the tests check that name on every hit. The mesh is a
// closed tetrahedron, four triangles over four vertices, so rays can meet it from any side.
const ShapeCase kShapes[] = {
    {"box", R"({"name": "S", "position": [0.3, 0.2, -0.1], "rotation": [0.3, 0.2, 0.1], "components": [{"type": "BoxCollider", "size": [2, 1, 3]}]})", 0.05f},
    {"scaled box", R"({"name": "S", "scale": [2, 0.5, 1], "components": [{"type": "BoxCollider", "size": [1, 2, 1.5]}]})", 0.05f},
    {"sphere", R"({"name": "S", "position": [0.5, 0, 0], "components": [{"type": "SphereCollider", "radius": 1.2}]})", 0.01f},
    {"capsule", R"({"name": "S", "rotation": [0.6, 0, 0.4], "components": [{"type": "CapsuleCollider", "radius": 0.6, "height": 3}]})", 0.01f},
    {"plane", R"({"name": "S", "position": [0, -0.5, 0], "rotation": [0.2, 0, 0.1], "components": [{"type": "PlaneCollider"}]})", 0.0f},
    {"mesh", R"({"name": "S", "components": [{"type": "MeshCollider", "vertices": [[-2, 0, -2], [2, 0, -2], [0, 0, 2], [0, 2, 0]], "indices": [0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3]}]})", 0.0f},
    {"compound body", R"({"name": "S", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "size": [1, 1, 1], "center": [-1, 0, 0]}, {"type": "SphereCollider", "radius": 0.7, "center": [1, 0.2, 0]}]})", 0.05f},
};

} // namespace

// One generator runs through all the shapes, so adding, removing or reordering a case changes the
// rays that later shapes get, and with them the hit, miss and grazing counts checked at the end.
TEST(PhysicsQueryTable, ExactShapeTestsAgreeWithBulletsRayTest) {
    std::mt19937 rng(20261225);
    std::uniform_real_distribution<float> u(-1, 1);
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(c.object)));
        w.Step();
        int hits = 0, misses = 0, grazing = 0;
        for (int i = 0; i < 600; ++i) {
            // Most rays come from outside and aim at the shape; one in six starts within it.
            const bool fromInside = i % 6 == 0;
            // Inside starts lie in a cube reaching 0.9 m from the origin along each axis; the
            // others lie on a sphere of radius 5 and aim at a random point in a cube reaching 2 m,
            // wide enough that some rays go past the shape.
            const Vec3 origin = fromInside ? Vec3(u(rng), u(rng), u(rng)) * 0.9f : RandomUnit(rng) * 5.0f;
            const Vec3 aim = Vec3(u(rng), u(rng), u(rng)) * 2.0f;
            const Vec3 dir = fromInside ? RandomUnit(rng) : glm::normalize(aim - origin);
            // Maps a value from -1 to 1 onto 2 to 10 m: a draw of 0 gives 2 + 8 * 0.5 = 6. The
            // shorter rays from 5 m out can end before the shape, which adds misses.
            const float length = 2.0f + 8.0f * (u(rng) + 1) * 0.5f;
            RaycastHit hit;
            const bool ours = Physics::Raycast(origin, dir, hit, length);
            const BulletAnswer theirs = BulletRay(w, origin, dir, length);
            if (ours != theirs.hit) {
                // Only a ray that grazes an edge may differ: moved by `graze` it reaches the
                // other answer.
                bool edge = false;
                // Six tries, one each way along each axis: k / 2 picks the axis and k % 2 the
                // sign, so k = 3 moves the origin by +graze along y. With a graze of 0 the loop is
                // skipped and any disagreement fails.
                for (int k = 0; k < 6 && !edge && c.graze > 0; ++k) {
                    Vec3 shift(0.0f);
                    shift[k / 2] = k % 2 ? c.graze : -c.graze;
                    edge = Physics::Raycast(origin + shift, dir, length) == theirs.hit;
                }
                EXPECT_TRUE(edge) << "ray " << i << (ours ? " hit, Bullet missed" : " missed, Bullet hit at ")
                                  << theirs.distance;
                // Counted even when a nudge explains the difference, so that the cap after the
                // loop catches a layer that disagrees too often, if only at edges.
                ++grazing;
                continue;
            }
            // From here on both sides gave the same answer, so a miss is a miss for both and a hit
            // has a distance and normal on each side to compare.
            if (!ours) {
                ++misses;
                continue;
            }
            ++hits;
            EXPECT_EQ(hit.collider->gameObject().name(), "S");
            EXPECT_NEAR(glm::distance(hit.point, origin + dir * hit.distance), 0, 1e-4f);
            // Bullet's cast stops within its tolerance of curved surfaces and rounds box edges by
            // its margin; on a face both agree closely, normals too.
            EXPECT_NEAR(hit.distance, theirs.distance, c.graze > 0.02f ? 0.03f : c.graze > 0 ? 0.01f : 1e-3f) << "ray " << i;
            // Near a rounded edge the two may touch different parts of the surface, so normals are
            // compared only where the distances agree to a millimetre. A dot product of 0.98
            // allows about 11 degrees. Hits at distance 0, where the ray starts in the shape, are
            // left out.
            if (hit.distance > 0 && std::fabs(hit.distance - theirs.distance) < 1e-3f) {
                EXPECT_GT(glm::dot(hit.normal, theirs.normal), 0.98f) << "ray " << i;
            }
            EXPECT_LE(glm::dot(hit.normal, dir), 1e-4f) << "ray " << i; // faces the ray
        }
        // Without these floors the test could pass with nearly every ray on one side. The cap lets
        // at most 12 of the 600 rays per shape fall back on the edge rule.
        EXPECT_GT(hits, 80);
        EXPECT_GT(misses, 20);
        EXPECT_LE(grazing, 12);
    }
}

// Follows the ray test, but adds a radius, compares contact points, and leaves room for grazing on
// every shape, the plane and the mesh included.
TEST(PhysicsQueryTable, ExactSphereCastsAgreeWithBulletsSweepTest) {
    std::mt19937 rng(20261226);
    std::uniform_real_distribution<float> u(-1, 1);
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(c.object)));
        w.Step();
        int hits = 0, misses = 0, grazing = 0;
        for (int i = 0; i < 500; ++i) {
            const bool fromInside = i % 6 == 0;
            // Gives radii from 0.05 to 0.65 m; a draw of 0 gives 0.35.
            const float radius = 0.05f + 0.6f * (u(rng) + 1) * 0.5f;
            const Vec3 origin = fromInside ? Vec3(u(rng), u(rng), u(rng)) * 0.5f : RandomUnit(rng) * 6.0f;
            const Vec3 aim = Vec3(u(rng), u(rng), u(rng)) * 2.5f;
            const Vec3 dir = fromInside ? RandomUnit(rng) : glm::normalize(aim - origin);
            const float length = 2.0f + 8.0f * (u(rng) + 1) * 0.5f;
            RaycastHit hit;
            const bool ours = Physics::SphereCast(origin, radius, dir, hit, length);
            Vec3 theirPoint;
            const BulletAnswer theirs = BulletSweep(w, origin, radius, dir, length, &theirPoint);
            if (ours != theirs.hit) {
                // Only a sweep that grazes the shape, or starts all but touching it, may differ:
                // moved by `graze` (or a little wider or narrower) it reaches Bullet's answer.
                const float g = std::max(c.graze, 0.01f);
                // The first six tries shift the origin as in the ray test, the seventh widens the
                // sphere by g and the eighth narrows it. They overwrite hit, which does no harm
                // because this branch ends with continue.
                bool edge = false;
                for (int k = 0; k < 8 && !edge; ++k) {
                    if (k < 6) {
                        Vec3 shift(0.0f);
                        shift[k / 2] = k % 2 ? g : -g;
                        edge = Physics::SphereCast(origin + shift, radius, dir, hit, length) == theirs.hit;
                    } else {
                        edge = Physics::SphereCast(origin, radius + (k == 6 ? g : -g), dir, hit, length) == theirs.hit;
                    }
                }
                EXPECT_TRUE(edge) << "cast " << i << (ours ? " hit, Bullet missed" : " missed, Bullet hit at ")
                                  << theirs.distance;
                ++grazing;
                continue;
            }
            if (!ours) {
                ++misses;
                continue;
            }
            ++hits;
            EXPECT_EQ(hit.collider->gameObject().name(), "S");
            // Bullet's cast stops up to a millimetre short of contact (more when it closes in at a
            // slant); the normals and contact points agree closely.
            EXPECT_GE(hit.distance, theirs.distance - 1e-3f) << "cast " << i;
            // With the check before it, this gives a lopsided window: the layer may report up to 3
            // cm farther than Bullet, but no more than a millimetre nearer.
            EXPECT_NEAR(hit.distance, theirs.distance, 0.03f) << "cast " << i;
            // Normals and contact points are compared only when both casts stopped within 2 mm of
            // each other; otherwise they may have met different features of the shape.
            if (std::fabs(hit.distance - theirs.distance) < 2e-3f) {
                EXPECT_GT(glm::dot(hit.normal, theirs.normal), 0.98f) << "cast " << i;
                EXPECT_NEAR(glm::distance(hit.point, theirPoint), 0, 0.02f) << "cast " << i;
            }
            EXPECT_LE(glm::dot(hit.normal, dir), 1e-4f) << "cast " << i; // faces the sweep
            // The contact lies on the sphere where it stopped.
            EXPECT_NEAR(glm::distance(hit.point, origin + dir * hit.distance), radius, 1e-3f) << "cast " << i;
        }
        // Fewer hits are asked for than in the ray test, with 500 casts instead of 600. The floors
        // still make sure both outcomes were really exercised.
        EXPECT_GT(hits, 60);
        EXPECT_GT(misses, 20);
        EXPECT_LE(grazing, 12);
    }
}

// Fixed layouts whose distances are worked out by hand, so both the layer and Bullet are held to a
// number and not just to each other.
TEST(PhysicsQueryTable, SphereCastTiesGrazesCornersAndTouchingStartsAsBulletHasThem) {
    // Two 1 m boxes side by side at z = 5 (faces at z = 4.5), a 2 m box turned 45 degrees at
    // x = 10, a plane at y = -3.
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(R"({"name": "A", "position": [-0.6, 0, 5], "components": [{"type": "BoxCollider"}]},
        {"name": "B", "position": [0.6, 0, 5], "components": [{"type": "BoxCollider"}]},
        {"name": "Turned", "position": [10, 0, 0], "rotation": [0, 45, 0], "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
        {"name": "Ball", "position": [-10, 0, 0], "components": [{"type": "SphereCollider", "radius": 1}]},
        {"name": "Floor", "position": [0, -3, 0], "components": [{"type": "PlaneCollider"}]})")));
    w.Step();
    // Bullet rounds a box's core (4 cm in from its faces) by the margin: the sweep's centre meets
    // that core grown by radius + 4 cm.
    constexpr float kCore = 0.46f, kMargin = 0.04f;
    // For the tie, each core's inner edge is 0.6 - 0.46 = 0.14 to the side and its front is at z =
    // 4.54. A reach of 0.54 leaves sqrt(0.54² - 0.14²), about 0.52, so the centre stops near 4.02.
    // For the top edge, a centre at y = 0.56 is 0.10 above the core, beyond the reach of 0.09, and
    // misses; at 0.53 it is 0.07 above and hits.
    struct Case {
        const char* name;
        Vec3 origin;
        float radius;
        Vec3 dir;
        // Names joined by a bar mean that either is accepted. The check is a substring search, so
        // no object's name should be contained in another's that it must be told apart from.
        const char* hits; // null for none
        // Read only when a hit is expected, which is why the misses just put 0 here.
        float distance;
        float length = 20;
    } cases[] = {
        {"a tie: both boxes' inner edges at once", {0, 0, 0}, 0.5f, {0, 0, 1}, "A|B",
         5 - kCore - std::sqrt(0.54f * 0.54f - 0.14f * 0.14f)},
        {"through the gap between them", {0, 0, 0}, 0.05f, {0, 0, 1}, nullptr, 0},
        {"grazing over a top edge, a hair clear", {-0.6f, 0.56f, 0}, 0.05f, {0, 0, 1}, nullptr, 0},
        {"grazing over a top edge, a hair low", {-0.6f, 0.53f, 0}, 0.05f, {0, 0, 1}, "A",
         5 - kCore - std::sqrt(0.09f * 0.09f - 0.07f * 0.07f)},
        {"square onto a face", {-0.6f, 0.3f, 0}, 0.05f, {0, 0, 1}, "A", 4.45f},
        {"just short of the face", {-0.6f, 0.3f, 0}, 0.05f, {0, 0, 1}, nullptr, 0, 4.44f},
        {"onto the turned box's face, off its middle", {10.9f, 0, -5}, 0.5f, {0, 0, 1}, "Turned",
         5 - (1.5f * std::sqrt(2.0f) - 0.9f)},
        {"short of that face, inside the box's broadphase box", {10.9f, 0, -5}, 0.5f, {0, 0, 1}, nullptr, 0, 3.5f},
        {"onto the turned box's edge", {10, 0, -5}, 0.5f, {0, 0, 1}, "Turned",
         5 - (1 - kMargin) * std::sqrt(2.0f) - (0.5f + kMargin)},
        {"onto a corner, along the diagonal", {0.6f + 3, 3, 5 - 3}, 0.25f, glm::normalize(Vec3(-1, -1, 1)), "B",
         (3 - kCore) * std::sqrt(3.0f) - (0.25f + kMargin)},
        {"onto the ball", {-10, 0, 6}, 0.5f, {0, 0, -1}, "Ball", 4.5f},
        {"starting half a millimetre off a face, heading in", {-0.6f, 0, 4.5f - 0.5f - 0.0005f}, 0.5f, {0, 0, 1},
         nullptr, 0},
        {"starting 5 mm off a face, heading in", {-0.6f, 0, 4.5f - 0.5f - 0.005f}, 0.5f, {0, 0, 1}, "A", 0.005f},
        {"starting inside a box, heading out", {-0.6f, 0, 5}, 0.2f, {0, 0, -1}, nullptr, 0},
        {"down onto the plane", {3, 1, 3}, 0.5f, {0, -1, 0}, "Floor", 3.5f},
        {"starting under the plane, heading up", {3, -4, 3}, 0.5f, {0, 1, 0}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool ours = Physics::SphereCast(c.origin, c.radius, c.dir, hit, c.length);
        const btCollisionObject* theirObject = nullptr;
        const BulletAnswer theirs = BulletSweep(w, c.origin, c.radius, c.dir, c.length, nullptr, &theirObject);
        // These must stop the test on failure: the code below follows hit.collider and
        // theirObject, which are set only when both casts hit something.
        ASSERT_EQ(ours, c.hits != nullptr);
        ASSERT_EQ(theirs.hit, c.hits != nullptr);
        if (!c.hits) continue;
        // In a tie either may be reported (Bullet's pick depends on where its cast stops short).
        const std::string name = hit.collider->gameObject().name();
        const std::string theirName = PhysicsSystem::ColliderOf(theirObject, -1)->gameObject().name();
        EXPECT_NE(std::string(c.hits).find(name), std::string::npos);
        EXPECT_NE(std::string(c.hits).find(theirName), std::string::npos);
        // The layer must match the worked value to a tenth of a millimetre, while Bullet's
        // iterative cast gets 2 mm.
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_NEAR(theirs.distance, c.distance, 2e-3f);
        // In a tie the two may name different boxes, whose inner edges push the sphere to opposite
        // sides, so normals are compared only for the same object.
        if (name == theirName) {
            EXPECT_GT(glm::dot(hit.normal, theirs.normal), 0.99f);
        }
    }
}

TEST(PhysicsQueryTable, SphereOverlapsAgreeWithBulletsContactTest) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(-1, 1);
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(c.object)));
        w.Step();
        // One sphere and one probe serve all 400 tries, with radius and position set anew each
        // time. The probe is never added to the world, so the layer's own query cannot find it.
        btSphereShape sphere(1);
        btCollisionObject probe;
        probe.setCollisionShape(&sphere);
        struct Touch final : btCollisionWorld::ContactResultCallback {
            bool touching = false;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                // Bullet can report several points for one probe, some with a gap still left. One
                // point at or below zero distance is enough, and later points must not clear it.
                touching = touching || cp.getDistance() <= 0;
                return 0;
            }
        };
        int touching = 0, apart = 0;
        for (int i = 0; i < 400; ++i) {
            // Centres fall in a cube reaching 3 m along each axis and radii run from 0.1 to 1.5 m,
            // so both touching and separate spheres turn up often for each shape.
            const Vec3 center = Vec3(u(rng), u(rng), u(rng)) * 3.0f;
            const float radius = 0.1f + (u(rng) + 1) * 0.7f;
            const bool ours = !Physics::OverlapSphere(center, radius).empty();
            sphere.setUnscaledRadius(radius);
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), {center.x, center.y, center.z}));
            // A new callback each time, because its flag stays set once it has seen a touch.
            Touch cb;
            w.world.System<PhysicsSystem>().bulletWorld().contactTest(&probe, cb);
            // Where the two differ, a sphere 1 cm larger and one 1 cm smaller must give opposite
            // answers, which shows that the surface lies between them. Such tries are not counted
            // on either side.
            if (ours != cb.touching) {
                // Only at the surface, within Bullet's tolerance.
                EXPECT_NE(Physics::OverlapSphere(center, radius + 0.01f).empty(),
                          Physics::OverlapSphere(center, radius - 0.01f).empty())
                    << "sphere " << i << (ours ? " touches, Bullet says apart" : " apart, Bullet says touching");
                continue;
            }
            (ours ? touching : apart) += 1;
        }
        EXPECT_GT(touching, 40);
        EXPECT_GT(apart, 40);
    }
}

// Covers the narrow case of a ray that begins just under a surface, as when its origin comes from
// a position resting on the floor with a little rounding error.
TEST(PhysicsQueryTable, ARayStartingInsideTheFloorHitsAtOnceOnlyWithinTheMarginHeadingIn) {
    // The floor's top is y = 0; Bullet keeps a 4 cm margin inside a box's surface.
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(kGround)));
    w.Step();
    struct Case {
        const char* name;
        // Becomes a negative y for the origin. 0.1 is deeper than the 0.04 margin, so that ray
        // finds nothing although it heads down like the first.
        float depth; // below the top face
        Vec3 dir;
        bool hits;
    } cases[] = {
        {"a hair under, heading down", 1e-6f, {0, -1, 0}, true},
        {"1 mm under, heading down and along", 1e-3f, {1, -0.01f, 0}, true},
        {"1 mm under, heading up", 1e-3f, {0, 1, 0}, false},
        {"beyond the margin", 0.1f, {0, -1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 origin(0.3f, -c.depth, 0.2f);
        const Vec3 dir = glm::normalize(c.dir);
        RaycastHit hit;
        EXPECT_EQ(Physics::Raycast(origin, dir, hit, 2), c.hits);
        EXPECT_EQ(BulletRay(w, origin, dir, 2).hit, c.hits);
        if (!c.hits) continue;
        // Exact values on purpose: the hit is reported where the ray starts, with the top face's
        // normal. The slanted ray shows that the normal comes from the face and is not the ray's
        // direction reversed.
        EXPECT_EQ(hit.distance, 0);
        EXPECT_EQ(hit.normal, Vec3(0, 1, 0));
        EXPECT_EQ(hit.collider->gameObject().name(), "Ground");
    }
}

TEST(PhysicsQueryTable, BatchAndRaycastAllAgreeWithRaycastOnEveryThreadCount) {
    // A crowd of boxes, spheres and capsules on a plane, one trigger and one layer left out.
    std::string objects = R"({"name": "Ground", "components": [{"type": "PlaneCollider"}]})";
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-8, 8);
    const char* shapes[] = {R"({"type": "BoxCollider"})", R"({"type": "SphereCollider"})",
                            R"({"type": "CapsuleCollider", "radius": 0.3})", R"({"type": "BoxCollider", "isTrigger": true})"};
    // Every fifth object is on layer 3 and every fourth is a trigger. As 4 and 5 share no factor,
    // each shape appears on both layers within 20 objects.
    for (int i = 0; i < 120; ++i) {
        const std::string pos = "[" + std::to_string(u(rng)) + ", " + std::to_string((u(rng) + 8) * 0.1f) + ", " +
                                std::to_string(u(rng)) + "]";
        objects += R"(, {"name": "O)" + std::to_string(i) + R"(", "layer": )" + std::to_string(i % 5 == 0 ? 3 : 0) +
                   R"(, "position": )" + pos + R"(, "components": [)" + shapes[i % 4] + "]}";
    }
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(objects)));
    w.Step();
    std::vector<RayQuery> rays;
    for (int i = 0; i < 700; ++i) {
        RayQuery r;
        r.origin = {u(rng), 0.5f + (u(rng) + 8) * 0.05f, u(rng)};
        r.direction = RandomUnit(rng);
        r.maxDistance = 30;
        // The mask repeats every three rays and the trigger setting every two, so each run of six
        // covers all the combinations.
        r.mask = i % 3 == 0 ? LayerMask(~(1u << 3)) : kAllLayers;
        r.q = i % 2 ? QueryTriggerInteraction::Ignore : QueryTriggerInteraction::Collide;
        rays.push_back(r);
    }
    int expectedHits = 0;
    std::vector<RaycastHit> one(rays.size());
    for (std::size_t i = 0; i < rays.size(); ++i) {
        const RayQuery& r = rays[i];
        if (Physics::Raycast(r.origin, r.direction, one[i], r.maxDistance, r.mask, r.q)) {
            ++expectedHits;
        } else {
            // A miss is stored as a blank result, so the batch can be compared field by field
            // without a special case for rays that hit nothing.
            one[i] = RaycastHit{};
        }
        const std::vector<RaycastHit> all = Physics::RaycastAll(r.origin, r.direction, r.maxDistance, r.mask, r.q);
        // Stops the test on a mismatch, as front() below needs a non-empty list whenever the
        // single ray hit.
        ASSERT_EQ(all.empty(), one[i].collider == nullptr) << "ray " << i;
        if (all.empty()) continue;
        EXPECT_EQ(all.front().collider, one[i].collider) << "ray " << i;
        EXPECT_FLOAT_EQ(all.front().distance, one[i].distance) << "ray " << i;
        for (std::size_t k = 1; k < all.size(); ++k) EXPECT_LE(all[k - 1].distance, all[k].distance);
    }
    // The crowd must yield a real mix: more than 200 hits, and at least 11 of the 700 rays
    // missing.
    ASSERT_GT(expectedHits, 200);
    ASSERT_LT(expectedHits, 690);

    // The thread count outlives this test, so it is put back at the end. The checks in between are
    // EXPECTs, which carry on after a failure; an ASSERT there would skip the restore.
    const int before = Physics::queryThreads();
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        Physics::SetQueryThreads(threads);
        EXPECT_EQ(Physics::queryThreads(), threads);
        // Each slot starts with a made-up point and distance, so a ray that misses must have its
        // slot cleared. The collider alone would not show a slot left untouched, since it starts
        // as null.
        std::vector<RaycastHit> batch(rays.size(), RaycastHit{{9, 9, 9}, {}, 1, nullptr, nullptr, nullptr});
        EXPECT_EQ(Physics::RaycastBatch(rays, batch), expectedHits);
        for (std::size_t i = 0; i < rays.size(); ++i) {
            EXPECT_EQ(batch[i].collider, one[i].collider) << "ray " << i;
            EXPECT_EQ(batch[i].distance, one[i].distance) << "ray " << i; // bit for bit
            EXPECT_EQ(batch[i].point, one[i].point) << "ray " << i;
        }
    }
    Physics::SetQueryThreads(before);
}

TEST(PhysicsQueryTable, ASphereThatJustTouchesOverlaps) {
    // Each shape at the origin; the probe sphere (radius 1) is exactly 1 m from its surface, so it
    // touches; a hair smaller, it does not.
    struct Case {
        const char* name;
        const char* components;
        // Placed at the shape's extent plus 1: the box reaches 0.5, so 1.5; the capsule's cap
        // reaches half its height of 2, so 2; the plane is at y = 0, so y = 1 whatever x and z
        // are.
        Vec3 probe;
    } cases[] = {
        {"box", R"({"type": "BoxCollider"})", {0, 1.5f, 0}},
        {"sphere", R"({"type": "SphereCollider", "radius": 1})", {0, 0, 2}},
        {"capsule side", R"({"type": "CapsuleCollider", "radius": 0.5, "height": 2})", {1.5f, 0, 0}},
        {"capsule cap", R"({"type": "CapsuleCollider", "radius": 0.5, "height": 2})", {0, -2, 0}},
        {"plane", R"({"type": "PlaneCollider"})", {3, 1, -4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(std::string(R"({"name": "S", "components": [)") + c.components + "]}")));
        w.Step();
        // Contact counts as overlap, so the comparison has to include equality. Shrinking the
        // probe by a millimetre leaves a gap, and the result must be empty.
        EXPECT_EQ(Physics::OverlapSphere(c.probe, 1.0f).size(), 1u);
        EXPECT_TRUE(Physics::OverlapSphere(c.probe, 0.999f).empty());
    }
}
