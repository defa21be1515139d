// Ray casts, sphere casts and overlap tests against the simulation, with the layer mask and the
// trigger rule applied per collider (per child of a compound body). Rays and sphere casts walk the
// broadphase trees themselves and test the shapes exactly (ShapeRaycast.h, ShapeSweep.h); Bullet's
// general convex cast costs some thirty times as much a ray.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/physics/BulletMath.h"
#include "platform/physics/BulletTags.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/QueryTree.h"
#include "platform/physics/QueryWorkers.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/ShapeOverlap.h"
#include "platform/physics/ShapeRaycast.h"
#include "platform/physics/ShapeSweep.h"
#include "platform/physics/WheelRaycaster.h"

namespace engine {
using bt::Pose;
using bt::ToBt;
using bt::ToQuat;
using bt::ToVec;
using namespace bt::tags;

// Ignore matches neither test and gives false, even when the world's setting is on. Queries
// resolve this once at their start and carry the plain bool in their filter.
bool PhysicsSystem::HitTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);
}

// The layer is read from the game object at query time and not from Bullet's collision groups, so
// the mask has to be judged here, per collider. The destroyed test comes first, before the game
// object is touched.
bool PhysicsSystem::Admits(const Collider& c, LayerMask mask, bool hitTriggers) const {
    return !c.IsDestroyed() && mask.Contains(c.gameObject().layer()) && (hitTriggers || !c.appliedTrigger_);
}

bool PhysicsSystem::AdmitsAny(const btCollisionObject* o, LayerMask mask, bool hitTriggers) const {
    if (const Collider* c = SingleColliderOf(o)) return Admits(*c, mask, hitTriggers);
    // The user pointer may be cast to Rigidbody only for objects of the body kind, so this test
    // must stay ahead of the loop.
    if (o->getUserIndex() != kKindBody) return false;
    // A compound body's children are solid; none admitted means Bullet need not test its shape.
    for (const Collider* c : static_cast<const Rigidbody*>(o->getUserPointer())->solids_)
        if (Admits(*c, mask, hitTriggers)) return true;
    return false;
}

// Expects a collider that already passed the filter. The transform follows the body when there is
// one, so a hit on a child collider of a compound body reports the body's transform, while
// hit.collider still names the child.
void PhysicsSystem::FillHit(RaycastHit& hit, Collider& c, Vec3 point, Vec3 normal, float distance) const {
    hit.point = point;
    const float len = glm::length(normal);
    // A zero normal is kept as it is, since dividing by its length would give NaN. Otherwise (0,
    // 0, 2) becomes (0, 0, 1).
    hit.normal = len > 0 ? normal / len : normal;
    hit.distance = distance;
    hit.collider = &c;
    hit.rigidbody = c.attachedRigidbody();
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &c.transform();
}

namespace {

// The rules of one query, with the trigger setting already resolved. Object() is the coarse
// question for a whole collision object and Admit() the final one for a single collider; passing
// the first does not imply the second for each child.
struct QueryFilter {
    const PhysicsSystem* system;
    LayerMask mask;
    bool triggers;
    // Collision-object level: a compound body goes on to Bullet's shape test when any child may
    // be reported, and its hits are then judged per child.
    bool Object(const btBroadphaseProxy* proxy) const {
        return system->AdmitsAny(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    bool Admit(const Collider& c) const { return system->Admits(c, mask, triggers); }
};

// Each shape of the object whose collider the filter admits, with its world pose: a compound
// body's children one by one, else the object's own shape.
template <class Visit>
void ForEachAdmittedShape(const btCollisionObject& o, const QueryFilter& f, Visit&& visit) {
    const btCollisionShape& shape = *o.getCollisionShape();
    const btTransform& pose = o.getWorldTransform();
    if (shape.getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        // The child index links a shape to its collider, so both must be in the same order. The
        // child's transform applies before the body's: a child 1 along x, on an unrotated body at
        // x = 5, is visited at x = 6. A child without an admitted collider is passed over, and the
        // rest still get their turn.
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            if (Collider* c = PhysicsSystem::ColliderOf(&o, i); c && f.Admit(*c))
                visit(*c, *compound.getChildShape(i), pose * compound.getChildTransform(i));
        return;
    }
    // An index of -1 asks for the collider of an object that has no child shapes.
    if (Collider* c = PhysicsSystem::ColliderOf(&o, -1); c && f.Admit(*c)) visit(*c, shape, pose);
}

void SetQueryGroups(int& group, int& mask, bool triggers) {
    // Two-way test: our group must be in the object's mask as the object's group is in ours.
    group = kGroupQuery;
    mask = kGroupSolid | (triggers ? kGroupTrigger : 0);
}


// Gathers the colliders that Bullet's contact test finds touching the probe. It appends to the
// query's own list by reference, so results of several tests, and those of the exact tests, end up
// together without duplicates.
struct Overlaps final : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    const btCollisionObject* probe;
    std::vector<Collider*>& out;
    Overlaps(QueryFilter f, const btCollisionObject* p, std::vector<Collider*>& o) : filter(f), probe(p), out(o) {
        SetQueryGroups(m_collisionFilterGroup, m_collisionFilterMask, f.triggers);
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ContactResultCallback::needsCollision(proxy) && filter.Object(proxy);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points where the shapes are still slightly apart, with a positive
        // distance. Those are no overlap; a distance of exactly 0 counts as touching.
        if (cp.getDistance() > 0) return 0;
        // The probe can arrive as either side of the contact, so the other side's object and child
        // index must be picked together. Mixing them would look up the wrong collider.
        const bool probeFirst = w0->getCollisionObject() == probe;
        Collider* c = PhysicsSystem::ColliderOf(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject(),
                                                probeFirst ? index1 : index0);
        // One collider can give several contact points, so the list is searched before adding.
        // That costs time in proportion to the colliders already found.
        if (c && filter.Admit(*c) && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        return 0;
    }
};


// ---- rays ------------------------------------------------------------------------------------

bool PassesGroups(const btBroadphaseProxy& p, bool triggers) {
    // The same two-way rule as SetQueryGroups(), for the tree walks, which do not go through a
    // Bullet callback. The two must be changed together, or meshes and exact shapes would be
    // filtered differently in an overlap query.
    const int mask = kGroupSolid | (triggers ? kGroupTrigger : 0);
    return (p.m_collisionFilterGroup & mask) != 0 && (kGroupQuery & p.m_collisionFilterMask) != 0;
}

// Shapes without an exact test here (none of our colliders makes one): Bullet's own ray test.
bt::ShapeRayResult BulletRay(const btCollisionObject& o, const btCollisionShape& shape, const btTransform& pose,
                             const bt::Ray& ray, float maxT, bt::ShapeHit& hit) {
    const btVector3 to = ray.from + ray.dir * ray.length;
    btCollisionWorld::ClosestRayResultCallback cb(ray.from, to);
    // Bullet measures along the ray in fractions of its whole length, so the limit is converted
    // here and the hit converted back below. With a length of 20 and maxT of 5 the search starts
    // at 0.25, and a hit at 0.1 comes back as t = 2. The cap keeps rounding from passing the ray's
    // end.
    cb.m_closestHitFraction = std::min(maxT / ray.length, 1.0f);
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    // The shape and its pose are given apart from the object, so that one child of a compound body
    // can be tested alone at its own world pose.
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), ray.from),
                                    btTransform(btQuaternion::getIdentity(), to), const_cast<btCollisionObject*>(&o),
                                    &shape, pose, cb);
    if (!cb.hasHit()) return bt::ShapeRayResult::Miss;
    hit.t = cb.m_closestHitFraction * ray.length;
    // A normal too close to zero cannot be normalised, so it goes out unchanged and FillHit()
    // deals with it.
    hit.normal = cb.m_hitNormalWorld.fuzzyZero() ? cb.m_hitNormalWorld : cb.m_hitNormalWorld.normalized();
    return bt::ShapeRayResult::Hit;
}

bool NearestOnShape(const btCollisionObject& o, const btCollisionShape& shape, const btTransform& pose,
                    const bt::Ray& ray, float maxT, bt::ShapeHit& hit) {
    const bt::ShapeRayResult r = bt::RayShape(shape, pose, ray, maxT, hit);
    // Only Unsupported goes on to Bullet. A Miss from the exact test is final, so the slower test
    // is not repeated for it.
    if (r != bt::ShapeRayResult::Unsupported) return r == bt::ShapeRayResult::Hit;
    return BulletRay(o, shape, pose, ray, maxT, hit) == bt::ShapeRayResult::Hit;
}

struct Nearest {
    Collider* collider = nullptr;
    bt::ShapeHit hit;
};

// One candidate of a closest-hit ray: lowers tMax to its hit.
void NearestOn(const btCollisionObject& o, const bt::Ray& ray, float& tMax, const QueryFilter& f, Nearest& best) {
    ForEachAdmittedShape(o, f, [&](Collider& c, const btCollisionShape& shape, const btTransform& pose) {
        bt::ShapeHit hit;
        // The limit passed in is the best distance so far, which is why a reported hit replaces
        // best without a comparison. If one child is hit at 8 on a ray of 20, the next child is
        // searched only up to 8.
        if (!NearestOnShape(o, shape, pose, ray, tMax, hit)) return;
        best = {&c, hit};
        tMax = hit.t;
    });
}

struct RayHitRecord {
    Collider* collider;
    float t;
    btVector3 normal;
};

// Appends the hits on one shape to out, so a collider can appear there more than once. Here the
// full ray length is the limit, as a near hit must not hide those behind it.
void EveryOnShape(const btCollisionObject& o, const btCollisionShape& shape, const btTransform& pose,
                  const bt::Ray& ray, Collider* c, std::vector<bt::ShapeHit>& scratch,
                  std::vector<RayHitRecord>& out) {
    scratch.clear();
    if (bt::RayShapeAll(shape, pose, ray, ray.length, scratch) == bt::ShapeRayResult::Unsupported) {
        bt::ShapeHit hit;
        // Bullet's fallback keeps only the closest hit, so a shape that needs it adds one record
        // at most.
        if (BulletRay(o, shape, pose, ray, ray.length, hit) == bt::ShapeRayResult::Hit) scratch.push_back(hit);
    }
    for (const bt::ShapeHit& h : scratch) out.push_back({c, h.t, h.normal});
}

// Scratch of the thread running a query: the walk's stack and the hit lists.
struct RayScratch {
    bt::TreeStack stack;
    std::vector<bt::ShapeHit> shapeHits;
    std::vector<RayHitRecord> hits;
};
RayScratch& ThreadScratch() {
    // One per thread, because RaycastBatch() runs Raycast() on several threads at once. The
    // buffers keep their capacity between queries. A second query started from inside a walk on
    // the same thread would overwrite the stack still in use, so visit callbacks must not start
    // one.
    thread_local RayScratch scratch;
    return scratch;
}

// The cast is not checked at run time, so the world passed in must have that kind of broadphase.
const btDbvtBroadphase& TreesOf(btDiscreteDynamicsWorld& world) {
    // The system makes its world with a btDbvtBroadphase (PhysicsSystem.cpp).
    return *static_cast<const btDbvtBroadphase*>(world.getBroadphase());
}

// A usable unit direction and length, or false.
bool RayOf(Vec3 direction, float maxDistance, Vec3& dir, float& length) {
    const float len = glm::length(direction);
    // The test is negated so that a NaN length fails it too. A direction of (0, 0, 4) with an
    // infinite distance gives dir (0, 0, 1) and length 10000; a zero direction or a distance of 0
    // or less gives false.
    if (!(len > 1e-12f) || !std::isfinite(len)) return false;
    dir = direction / len;
    length = std::min(maxDistance, Physics::kMaxQueryDistance);
    return length > 0; // false for NaN too
}

// ---- sphere casts ------------------------------------------------------------------------------

// Keeps Bullet's rule: a shape the sphere starts in is reported at fraction 0, and passed over.
struct SweepOnce final : btCollisionWorld::ClosestConvexResultCallback {
    using ClosestConvexResultCallback::ClosestConvexResultCallback;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Handing back the current fraction leaves the search bound as it was, so the cast can
        // still find a later hit on the same shape. Returning 0 would end it there.
        if (r.m_hitFraction <= 0) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// Holds the ray by reference, so the ray must outlive it. The sphere is built once and then serves
// each further shape in the same cast.
struct SphereSweep {
    const bt::Ray& ray;
    float radius;
    std::optional<btSphereShape> sphere; // for Bullet's cast, made on first need
};

// Shapes without an exact sweep here (meshes): Bullet's own cast against this one object.
bool BulletSweep(SphereSweep& s, const btCollisionObject& o, const btCollisionShape& shape, const btTransform& pose,
                 float maxT, bt::SweepHit& hit) {
    if (!s.sphere) s.sphere.emplace(s.radius);
    const btVector3 to = s.ray.from + s.ray.dir * s.ray.length;
    SweepOnce cb(s.ray.from, to);
    // Fractions of the whole sweep again, as in BulletRay(), starting from the nearest hit already
    // found so that farther ones are refused.
    cb.m_closestHitFraction = std::min(maxT / s.ray.length, 1.0f);
    btCollisionWorld::objectQuerySingle(&*s.sphere, btTransform(btQuaternion::getIdentity(), s.ray.from),
                                        btTransform(btQuaternion::getIdentity(), to),
                                        const_cast<btCollisionObject*>(&o), &shape, pose, cb, 0);
    if (!cb.hasHit()) return false;
    hit.t = cb.m_closestHitFraction * s.ray.length;
    hit.normal = cb.m_hitNormalWorld.fuzzyZero() ? cb.m_hitNormalWorld : cb.m_hitNormalWorld.normalized();
    hit.point = cb.m_hitPointWorld;
    return true;
}

bool SweepOnShape(SphereSweep& s, const btCollisionObject& o, const btCollisionShape& shape, const btTransform& pose,
                  float maxT, bt::SweepHit& hit) {
    const bt::ShapeRayResult r = bt::SweepShape(shape, pose, s.ray, s.radius, maxT, hit);
    if (r != bt::ShapeRayResult::Unsupported) return r == bt::ShapeRayResult::Hit;
    return BulletSweep(s, o, shape, pose, maxT, hit);
}

struct NearestSweep {
    Collider* collider = nullptr;
    bt::SweepHit hit;
};

// One candidate of a sphere cast: lowers tMax to its hit.
void NearestSweepOn(const btCollisionObject& o, SphereSweep& s, float& tMax, const QueryFilter& f, NearestSweep& best) {
    ForEachAdmittedShape(o, f, [&](Collider& c, const btCollisionShape& shape, const btTransform& pose) {
        bt::SweepHit hit;
        // As with rays, the shrinking limit makes a reported hit the new nearest, and no
        // comparison is needed.
        if (!SweepOnShape(s, o, shape, pose, tMax, hit)) return;
        best = {&c, hit};
        tMax = hit.t;
    });
}

} // namespace

bool PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, LayerMask mask,
                            QueryTriggerInteraction q) {
    Vec3 dir;
    float length;
    if (!RayOf(direction, maxDistance, dir, length)) return false;
    const bt::Ray ray{ToBt(origin), ToBt(dir), length};
    const QueryFilter filter{this, mask, HitTriggers(q)};
    Nearest best;
    // The walk hands this to the visitor as its limit, and NearestOn() lowers it with each hit.
    // Later shapes are then tested only up to the best one, so the order of visits does not decide
    // the result.
    float tMax = length;
    bt::WalkBroadphase(TreesOf(bulletWorld()), ray, tMax, ThreadScratch().stack,
                       [&](const btBroadphaseProxy& proxy, float& limit) {
                           if (!PassesGroups(proxy, filter.triggers)) return; // the mask: per collider
                           NearestOn(*static_cast<const btCollisionObject*>(proxy.m_clientObject), ray, limit, filter,
                                     best);
                       });
    if (!best.collider) return false;
    // Because dir has unit length, t is the distance itself: from (0, 1, 0) along z with t = 8 the
    // point is (0, 1, 8). The caller's record is written only here, after a hit is certain.
    if (hit) FillHit(*hit, *best.collider, origin + dir * best.hit.t, ToVec(best.hit.normal), best.hit.t);
    return true;
}

void PhysicsSystem::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                               QueryTriggerInteraction q, std::vector<RaycastHit>& out) {
    // Cleared before the ray is checked, so an unusable direction or distance gives an empty list
    // and not the previous results.
    out.clear();
    Vec3 dir;
    float length;
    if (!RayOf(direction, maxDistance, dir, length)) return;
    const bt::Ray ray{ToBt(origin), ToBt(dir), length};
    const QueryFilter filter{this, mask, HitTriggers(q)};
    RayScratch& scratch = ThreadScratch();
    std::vector<RayHitRecord>& hits = scratch.hits;
    hits.clear();
    float tMax = length; // never lowered: every hit along the ray
    bt::WalkBroadphase(TreesOf(bulletWorld()), ray, tMax, scratch.stack, [&](const btBroadphaseProxy& proxy, float&) {
        if (!PassesGroups(proxy, filter.triggers)) return; // the mask: per collider
        const auto& o = *static_cast<const btCollisionObject*>(proxy.m_clientObject);
        ForEachAdmittedShape(o, filter, [&](Collider& c, const btCollisionShape& shape, const btTransform& pose) {
            EveryOnShape(o, shape, pose, ray, &c, scratch.shapeHits, hits);
        });
    });
    // The trees give objects in no useful order, so sorting waits until the walk is over. Hits at
    // equal distance may come out in either order.
    std::sort(hits.begin(), hits.end(), [](const RayHitRecord& a, const RayHitRecord& b) { return a.t < b.t; });
    out.resize(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i)
        FillHit(out[i], *hits[i].collider, origin + dir * hits[i].t, ToVec(hits[i].normal), hits[i].t);
}

// Nearest solid hit between two points, for physics code that needs the Bullet object and a
// fraction in place of a RaycastHit. Triggers are left out whatever the world's setting, and skip
// lets the caller leave out one object, such as its own body.
bool RaycastSegment(PhysicsSystem& system, const btVector3& from, const btVector3& to, LayerMask mask,
                    const btCollisionObject* skip, SegmentHit& hit) {
    const btVector3 along = to - from;
    const float length = along.length();
    // Points that coincide or are not finite give false before the division below. Unlike the
    // public queries, this does not cut the length at kMaxQueryDistance.
    if (!(length > 1e-12f) || !std::isfinite(length)) return false;
    const bt::Ray ray{from, along / length, length};
    const QueryFilter filter{&system, mask, false};
    Nearest best;
    const btCollisionObject* object = nullptr;
    float tMax = length;
    bt::WalkBroadphase(TreesOf(system.bulletWorld()), ray, tMax, ThreadScratch().stack,
                       [&](const btBroadphaseProxy& proxy, float& limit) {
                           const auto* o = static_cast<const btCollisionObject*>(proxy.m_clientObject);
                           if (o == skip || !PassesGroups(proxy, false)) return;
                           const Collider* before = best.collider;
                           NearestOn(*o, ray, limit, filter, best);
                           // NearestOn() returns nothing, so a changed collider is the sign that
                           // this object now holds the nearest hit.
                           if (best.collider != before) object = o;
                       });
    if (!best.collider) return false;
    hit.object = object;
    // Measured from the first point to the second: a hit 1 along a segment of length 4 gives 0.25.
    hit.fraction = best.hit.t / length;
    hit.point = from + ray.dir * best.hit.t;
    hit.normal = best.hit.normal;
    return true;
}

int PhysicsSystem::RaycastBatch(std::span<const RayQuery> rays, std::span<RaycastHit> hits) {
    const std::size_t n = std::min(rays.size(), hits.size());
    std::atomic<int> count{0};
    // The world stays as it is while the rays run: each thread walks with its own stack, reads
    // only, and writes only its own results.
    QueryWorkers::Shared().ParallelFor(n, kBatchChunk, [&](std::size_t begin, std::size_t end) {
        // Counted locally so that threads touch the shared counter once per chunk and not once per
        // hit.
        int found = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const RayQuery& r = rays[i];
            RaycastHit& h = hits[i];
            if (Raycast(r.origin, r.direction, &h, r.maxDistance, r.mask, r.q)) {
                ++found;
            } else {
                // Raycast() leaves the record alone on a miss, so a reused array would still show
                // an old hit. The reset makes collider null, which is how callers recognise a
                // miss.
                h = RaycastHit{};
            }
        }
        // Relaxed order is enough, as the counter guards no other data and is read after
        // ParallelFor() returns.
        count.fetch_add(found, std::memory_order_relaxed);
    });
    return count.load();
}

bool PhysicsSystem::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                               LayerMask mask, QueryTriggerInteraction q) {
    // NaN ends up here as well as zero and negative radii. An infinite radius passes this test and
    // is refused below.
    if (!(radius > 0)) return Raycast(origin, direction, &hit, maxDistance, mask, q);
    Vec3 dir;
    float length;
    if (!RayOf(direction, maxDistance, dir, length) || !std::isfinite(radius)) return false;
    const bt::Ray ray{ToBt(origin), ToBt(dir), length};
    const QueryFilter filter{this, mask, HitTriggers(q)};
    SphereSweep sweep{ray, radius, std::nullopt};
    NearestSweep best;
    float tMax = length;
    // The walk needs the radius because the sphere can touch a box that its centre line misses:
    // with radius 0.5, a box 0.3 to the side of the ray is still a candidate.
    bt::WalkBroadphaseSweep(TreesOf(bulletWorld()), ray, radius, tMax, ThreadScratch().stack,
                            [&](const btBroadphaseProxy& proxy, float& limit) {
                                if (!PassesGroups(proxy, filter.triggers)) return; // the mask: per collider
                                NearestSweepOn(*static_cast<const btCollisionObject*>(proxy.m_clientObject), sweep,
                                               limit, filter, best);
                            });
    if (!best.collider) return false;
    // The point comes from the sweep and not from origin + dir * t, which is where the sphere's
    // centre is at impact. The distance is still the centre's travel.
    FillHit(hit, *best.collider, ToVec(best.hit.point), ToVec(best.hit.normal), best.hit.t);
    return true;
}

void PhysicsSystem::OverlapSphere(Vec3 position, float radius, LayerMask mask, QueryTriggerInteraction q,
                                  std::vector<Collider*>& out) {
    out.clear();
    // Unlike SphereCast(), a radius of zero or less finds nothing here.
    if (!(radius > 0) || !std::isfinite(radius)) return;
    const QueryFilter filter{this, mask, HitTriggers(q)};
    const btVector3 center = ToBt(position);
    // Bullet's contact test, for the shapes without an exact test here (meshes): made on first need.
    std::optional<btSphereShape> sphere;
    // Declared after the sphere so that it is destroyed first, while the shape it points to still
    // exists.
    std::optional<btCollisionObject> probe;
    auto viaBullet = [&](btCollisionObject& o) {
        if (!probe) {
            sphere.emplace(radius);
            probe.emplace();
            probe->setCollisionShape(&*sphere);
            probe->setWorldTransform(Pose(position, Quat(1, 0, 0, 0)));
        }
        // This tests the whole object, so a body with several unsupported children may be tested
        // once for each. The duplicate check in Overlaps keeps its colliders single.
        Overlaps cb(filter, &*probe, out);
        bulletWorld().contactPairTest(&*probe, &o, cb);
    };
    auto add = [&](Collider* c) {
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    };
    // Half the size of the box around the sphere: centre (0, 1, 0) and radius 2 give (-2, -1, -2)
    // to (2, 3, 2). The box's corners lie outside the sphere, so each candidate still needs the
    // shape test.
    const btVector3 reach(radius, radius, radius);
    bt::WalkBroadphaseBox(TreesOf(bulletWorld()), center - reach, center + reach, ThreadScratch().stack,
                          [&](const btBroadphaseProxy& proxy) {
        if (!PassesGroups(proxy, filter.triggers)) return; // the mask: per collider
        auto& o = *static_cast<btCollisionObject*>(proxy.m_clientObject);
        ForEachAdmittedShape(o, filter, [&](Collider& c, const btCollisionShape& shape, const btTransform& pose) {
            const auto r = bt::SphereShape(shape, pose, center, radius);
            if (r == bt::ShapeOverlapResult::Touching) add(&c);
            else if (r == bt::ShapeOverlapResult::Unsupported) viaBullet(o);
        });
    });
}

} // namespace engine
