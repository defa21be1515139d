// Ray casts, sphere casts and overlap tests against the simulation, with the layer mask and the
// trigger rule applied per collider (per child of a compound body).
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletMath.h"
#include "platform/physics/BulletTags.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace engine {
using bt::Pose;
using bt::ToBt;
using bt::ToQuat;
using bt::ToVec;
using namespace bt::tags;

bool PhysicsSystem::HitTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);
}

bool PhysicsSystem::Admits(const Collider& c, LayerMask mask, bool hitTriggers) const {
    return !c.IsDestroyed() && mask.Contains(c.gameObject().layer()) && (hitTriggers || !c.appliedTrigger_);
}

bool PhysicsSystem::AdmitsAny(const btCollisionObject* o, LayerMask mask, bool hitTriggers) const {
    if (const Collider* c = SingleColliderOf(o)) return Admits(*c, mask, hitTriggers);
    if (o->getUserIndex() != kKindBody) return false;
    // A compound body's children are solid; none admitted means Bullet need not test its shape.
    for (const Collider* c : static_cast<const Rigidbody*>(o->getUserPointer())->solids_)
        if (Admits(*c, mask, hitTriggers)) return true;
    return false;
}

void PhysicsSystem::FillHit(RaycastHit& hit, Collider& c, Vec3 point, Vec3 normal, float distance) const {
    hit.point = point;
    const float len = glm::length(normal);
    hit.normal = len > 0 ? normal / len : normal;
    hit.distance = distance;
    hit.collider = &c;
    hit.rigidbody = c.attachedRigidbody();
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &c.transform();
}

namespace {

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

void SetQueryGroups(int& group, int& mask, bool triggers) {
    // Two-way test: our group must be in the object's mask as the object's group is in ours.
    group = kGroupQuery;
    mask = kGroupSolid | (triggers ? kGroupTrigger : 0);
}

int ChildIndexOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

struct ClosestRay final : btCollisionWorld::ClosestRayResultCallback {
    QueryFilter filter;
    Collider* hitCollider = nullptr;
    ClosestRay(const btVector3& from, const btVector3& to, QueryFilter f)
        : ClosestRayResultCallback(from, to), filter(f) {
        SetQueryGroups(m_collisionFilterGroup, m_collisionFilterMask, f.triggers);
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ClosestRayResultCallback::needsCollision(proxy) && filter.Object(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = PhysicsSystem::ColliderOf(r.m_collisionObject, ChildIndexOf(r.m_localShapeInfo));
        if (!c || !filter.Admit(*c)) return m_closestHitFraction;
        hitCollider = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

struct AllRays final : btCollisionWorld::RayResultCallback {
    QueryFilter filter;
    btVector3 from, to;
    struct Hit {
        Collider* collider;
        float fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;
    AllRays(const btVector3& f, const btVector3& t, QueryFilter q) : filter(q), from(f), to(t) {
        SetQueryGroups(m_collisionFilterGroup, m_collisionFilterMask, q.triggers);
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return RayResultCallback::needsCollision(proxy) && filter.Object(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = PhysicsSystem::ColliderOf(r.m_collisionObject, ChildIndexOf(r.m_localShapeInfo));
        if (!c || !filter.Admit(*c)) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.push_back({c, r.m_hitFraction, n});
        return m_closestHitFraction; // keep looking along the whole ray
    }
};

struct ClosestSweep final : btCollisionWorld::ClosestConvexResultCallback {
    QueryFilter filter;
    Collider* hitCollider = nullptr;
    ClosestSweep(const btVector3& from, const btVector3& to, QueryFilter f)
        : ClosestConvexResultCallback(from, to), filter(f) {
        SetQueryGroups(m_collisionFilterGroup, m_collisionFilterMask, f.triggers);
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ClosestConvexResultCallback::needsCollision(proxy) && filter.Object(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Bullet reports some shapes the sphere starts inside (a capsule, for one) at fraction 0.
        if (r.m_hitFraction <= 0) return m_closestHitFraction;
        Collider* c = PhysicsSystem::ColliderOf(r.m_hitCollisionObject, ChildIndexOf(r.m_localShapeInfo));
        if (!c || !filter.Admit(*c)) return m_closestHitFraction;
        hitCollider = c;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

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
        if (cp.getDistance() > 0) return 0;
        const bool probeFirst = w0->getCollisionObject() == probe;
        Collider* c = PhysicsSystem::ColliderOf(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject(),
                                                probeFirst ? index1 : index0);
        if (c && filter.Admit(*c) && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        return 0;
    }
};

// A usable unit direction and length, or false.
bool RayOf(Vec3 direction, float maxDistance, Vec3& dir, float& length) {
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !std::isfinite(len)) return false;
    dir = direction / len;
    length = std::min(maxDistance, Physics::kMaxQueryDistance);
    return length > 0; // false for NaN too
}

} // namespace

bool PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, LayerMask mask,
                            QueryTriggerInteraction q) {
    Vec3 dir;
    float length;
    if (!RayOf(direction, maxDistance, dir, length)) return false;
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    ClosestRay cb(from, to, {this, mask, HitTriggers(q)});
    bulletWorld().rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hitCollider) return false;
    if (hit)
        FillHit(*hit, *cb.hitCollider, ToVec(cb.m_hitPointWorld), ToVec(cb.m_hitNormalWorld),
                cb.m_closestHitFraction * length);
    return true;
}

void PhysicsSystem::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                               QueryTriggerInteraction q, std::vector<RaycastHit>& out) {
    out.clear();
    Vec3 dir;
    float length;
    if (!RayOf(direction, maxDistance, dir, length)) return;
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    AllRays cb(from, to, {this, mask, HitTriggers(q)});
    bulletWorld().rayTest(from, to, cb);
    std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    out.resize(cb.hits.size());
    for (std::size_t i = 0; i < cb.hits.size(); ++i) {
        const auto& h = cb.hits[i];
        FillHit(out[i], *h.collider, origin + dir * (h.fraction * length), ToVec(h.normal), h.fraction * length);
    }
}

bool PhysicsSystem::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                               LayerMask mask, QueryTriggerInteraction q) {
    if (!(radius > 0)) return Raycast(origin, direction, &hit, maxDistance, mask, q);
    Vec3 dir;
    float length;
    if (!RayOf(direction, maxDistance, dir, length)) return false;
    btSphereShape sphere(radius);
    const btTransform from = Pose(origin, Quat(1, 0, 0, 0));
    const btTransform to = Pose(origin + dir * length, Quat(1, 0, 0, 0));
    ClosestSweep cb(from.getOrigin(), to.getOrigin(), {this, mask, HitTriggers(q)});
    bulletWorld().convexSweepTest(&sphere, from, to, cb, 0);
    if (!cb.hasHit() || !cb.hitCollider) return false;
    FillHit(hit, *cb.hitCollider, ToVec(cb.m_hitPointWorld), ToVec(cb.m_hitNormalWorld),
            cb.m_closestHitFraction * length);
    return true;
}

void PhysicsSystem::OverlapSphere(Vec3 position, float radius, LayerMask mask, QueryTriggerInteraction q,
                                  std::vector<Collider*>& out) {
    out.clear();
    if (!(radius > 0) || !std::isfinite(radius)) return;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(Pose(position, Quat(1, 0, 0, 0)));
    Overlaps cb({this, mask, HitTriggers(q)}, &probe, out);
    bulletWorld().contactTest(&probe, cb);
}

} // namespace engine
