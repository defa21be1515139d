#pragma once
// The world's Bullet simulation: one dynamics world holding every enabled collider and body of the
// loaded scenes. Each fixed step it pushes transforms that code moved into Bullet, steps Bullet
// once (cut in slices while a capsule moves fast), writes dynamic bodies' poses back to their
// transforms and reports new contacts
// (OnTriggerEnter, OnCollisionEnter). Made on first use by the first collider, body or query.
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/World.h"

class btCollisionObject;
class btCollisionShape;
class btDiscreteDynamicsWorld;
class btTransform;

namespace engine {

class Collider;
class Rigidbody;

class PhysicsSystem final : public WorldSystem {
public:
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The current world's system, made if needed.
    static PhysicsSystem& Current();

    void BeginFrame() override;
    void FixedStep(float dt) override;

    Vec3 gravity() const { return gravity_; }
    void SetGravity(Vec3 g);
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void SetQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    bool GetIgnoreCollision(const Collider& a, const Collider& b) const;
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;

    bool Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, LayerMask mask,
                 QueryTriggerInteraction q);
    void RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, QueryTriggerInteraction q,
                    std::vector<RaycastHit>& out);
    bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                    QueryTriggerInteraction q);
    void OverlapSphere(Vec3 position, float radius, LayerMask mask, QueryTriggerInteraction q,
                       std::vector<Collider*>& out);
    // Rays per chunk handed to a worker: enough to outweigh the hand-over.
    static constexpr std::size_t kBatchChunk = 32;
    int RaycastBatch(std::span<const RayQuery> rays, std::span<RaycastHit> hits);

    // Bullet objects in the simulation (bodies, static colliders, triggers and followers).
    int ObjectCount() const;
    btDiscreteDynamicsWorld& bulletWorld();

    // Called by the components.
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void RefreshCollider(Collider& c);
    void ForgetIgnores(Collider& c);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);

    // Rule checks shared with Bullet's filter callbacks.
    bool PairAllowed(const Collider& a, const Collider& b) const;
    static Collider* ColliderOf(const btCollisionObject* object, int childIndex);
    static Collider* SingleColliderOf(const btCollisionObject* object); // null for compound bodies
    static Rigidbody* HolderOf(const btCollisionObject* object);
    static bool IsTriggerObject(const btCollisionObject* object);
    static bool IsDynamicObject(const btCollisionObject* object);
    static bool IsShapelessBody(const btCollisionObject* object); // a body with no solid collider

    static bool ShapePairAllowed(const btCollisionShape* a, const btCollisionShape* b);
    // Whether a query with this mask and trigger choice may report the collider.
    bool Admits(const Collider& c, LayerMask mask, bool hitTriggers) const;
    // Whether the query may report any part of the object (for a compound body, any child).
    bool AdmitsAny(const btCollisionObject* object, LayerMask mask, bool hitTriggers) const;

private:
    struct Bullet;
    struct TouchingPair {
        std::uint64_t key;
        Collider* a;
        Collider* b;
        int manifold;
    };
    struct Enter {
        Ref<Collider> a; // handles: a callback may load a scene and free everything
        Ref<Collider> b;
        bool trigger;
        Vec3 velocityA, velocityB;
        std::uint32_t firstContact;
        std::uint32_t contactCount; // contact normals point towards a
    };

    void Place(Collider& c);
    void Unplace(Collider& c, bool rebuildBody);
    void MakeStandalone(Collider& c);
    void RebuildBody(Rigidbody& b);
    void AddBodyToWorld(Rigidbody& b);
    void RemoveBodyFromWorld(Rigidbody& b);
    void ApplyBodySettings(Rigidbody& b, bool force);
    void UpdateFollowerPose(Collider& c);
    void SyncCollider(Collider& c);
    void SyncBody(Rigidbody& b, float dt);
    // How many slices this step is cut into: enough that no fast capsule moves more than 0.15 of
    // its radius in one.
    int SlicesFor(float dt) const;
    void HurryCharactersToSleep(float dt);
    // Bullet's tree of resting and static objects grows one insertion at a time and ends up
    // lopsided (leaves 13.6 deep on average among 2,000 resting boxes, 34 at most), and every
    // query and pair test walks it: rebuilt top down once a quarter of it has come or gone.
    void RebuildRestingTree();
    int restingLeaves_ = 0;       // in the tree after the last step
    int restingChurn_ = 0;        // leaves come or gone since the last rebuild
    int restingAtRebuild_ = 0;    // leaves at the last rebuild
    // Writes the stepped poses back. With `shownNext`, the step ends the frame's steps and an
    // interpolated body gets its shown pose right after: its stepped one is written only if a
    // contact callback is about to run (WriteDeferredPoses).
    void PullPoses(bool shownNext);
    void WriteDeferredPoses();
    std::vector<Rigidbody*> deferred_; // this step's, until the next PullPoses
    // Gives the body's transform this world pivot (and rotation, when given).
    void WritePose(Rigidbody& b, const Vec3& position, const Quat* rotation);
    void MarkPoseSeen(Rigidbody& b);
    // WritePose with the rotation, then MarkPoseSeen; nothing when the transform still holds it.
    void WriteWholePose(Rigidbody& b, const Vec3& position, const Quat& rotation);
    // The transform still holds the pose last given whole (its version stands).
    bool HoldsGivenPose(const Rigidbody& b) const;
    void RecordSteps();
    void ShowInterpolatedPoses(float alpha);
    void RestoreSteppedPoses();
    void ReportContacts();
    void Dispatch(const Enter& e);
    void SendTrigger(Collider& receiver, Collider& other);
    void SendCollision(Collider& receiver, Collider& other, const Enter& e, bool receiverIsA);
    void SendToObjects(Collider& receiver, const Ref<Collider>& other, bool trigger);
    btCollisionObject* BulletObjectOf(const Collider& c) const;
    Vec3 VelocityOf(const Collider& c) const;
    void CleanPairsOf(btCollisionObject* object);
    void CleanFilteredPairs();
    Rigidbody* NearestBody(const Collider& c) const;
    btTransform ColliderWorldPose(const Collider& c) const;
    bool HitTriggers(QueryTriggerInteraction q) const;
    void FillHit(RaycastHit& hit, Collider& c, Vec3 point, Vec3 normal, float distance) const;

    World& world_;
    std::unique_ptr<Bullet> bt_;
    Vec3 gravity_{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers_ = true;
    std::uint32_t layerIgnore_[32] = {}; // bit j of row i: layers i and j do not collide
    // Sorted, no duplicates. A flat list: the weapon kit ignores and forgets pairs with every
    // pooled round it hands out, and a tree made a node (an allocation) each time.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ignoredPairs_;
    bool IgnoredPair(const std::pair<std::uint64_t, std::uint64_t>& key) const;

    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::uint32_t nextId_ = 1;

    std::vector<TouchingPair> touching_;
    std::vector<std::uint64_t> previous_; // sorted keys of the pairs touching after the last step
    std::vector<std::uint64_t> currentKeys_;
    std::vector<Enter> enters_;
    std::vector<ContactPoint> enterContacts_;
    Collision collision_; // reused for every OnCollisionEnter
};

} // namespace engine
