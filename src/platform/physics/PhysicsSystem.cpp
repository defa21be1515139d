#include "platform/physics/PhysicsSystem.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/BulletMath.h"
#include "platform/physics/BulletTags.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ContactConfiguration.h"
#include "platform/physics/PairCache.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Log.h"
#include "platform/time/Clock.h"

namespace engine {
using bt::Pose;
using bt::ToBt;
using bt::ToQuat;
using bt::ToVec;
using namespace bt::tags;

namespace {

// The colliders of an active subtree, in hierarchy order, as GetComponentsInChildren lists them.
template <class Visit>
void ForEachColliderUnder(SceneObject& o, Visit&& visit) {
    if (!o.activeInHierarchy()) return;
    const TypeInfo& type = TypeOf<Collider>();
    for (const auto& c : o.components())
        if (!c->IsDestroyed() && c->Type().IsA(type)) visit(static_cast<Collider*>(c.get()));
    for (Transform* child : o.transform().children()) ForEachColliderUnder(child->gameObject(), visit);
}

// Contact distances under which a pair counts as touching. Bullet keeps points a little apart
// (up to its breaking threshold); triggers need a real overlap.
constexpr float kSolidTouch = 0.01f;
constexpr float kTriggerTouch = 0.0f;

// A capsule (a character) that would travel more than kFastCapsule of its radius in one step is
// stepped in slices of at most kCapsuleTravelPerSlice of its radius: a hard landing or a lunge
// then meets the floor or a wall a few centimetres at a time instead of sinking a quarter of a
// metre into it for a step. A run stays below the first share and costs one step.
constexpr float kFastCapsule = 0.25f;
constexpr float kCapsuleTravelPerSlice = 0.15f;
constexpr int kMaxSlices = 8;

// Bullet puts a body to sleep after two seconds below its thresholds. A character (a body that
// cannot tip) standing still sleeps after half a second: enemies stand between their moves for
// about a second, and a resting character costs the solver, the contacts and the sync every step.
constexpr float kCharacterSleepsAfter = 0.5f;
constexpr unsigned kTiltFrozen = 8u | 32u; // freeze bits of x and z rotation

// Squared velocity change, (m/s)^2, under which an iteration of the contact solver counts as
// settled: about 0.3 mm/s. At 1 mm/s a heavy crate on a light one kept creeping and awake.
constexpr float kSolverResidual = 1e-7f;

PhysicsSystem* gCached = nullptr;
World* gCachedWorld = nullptr;

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

std::uint64_t HandleKey(const Object& o) {
    return (static_cast<std::uint64_t>(o.HandleIndex()) << 32) | o.HandleGeneration();
}

std::pair<std::uint64_t, std::uint64_t> IgnoreKey(const Collider& a, const Collider& b) {
    const auto ka = HandleKey(a), kb = HandleKey(b);
    return ka < kb ? std::make_pair(ka, kb) : std::make_pair(kb, ka);
}

// Bullet damping is the fraction of velocity lost per second: v *= (1 - d)^dt. A drag of k
// should decay as exp(-k t).
float DampingOf(float drag) { return std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f); }

bool SameRotation(const Quat& a, const Quat& b) { return std::fabs(glm::dot(a, b)) > 1.0f - 1e-6f; }
// Pivots closer than this are one place (interpolated bodies tell a turn from a jump by it).
constexpr float kSamePivot = 1e-3f;
bool SamePoint(const Vec3& a, const Vec3& b) { return glm::all(glm::lessThan(glm::abs(a - b), Vec3(1e-5f))); }

// Whether every ancestor scales its three axes alike (mirrored or not): the world matrix above
// the transform is then a rotation times one factor, and its lossy scale does not depend on turns.
bool UniformScalesAbove(const Transform& t) {
    for (const Transform* p = t.parent(); p; p = p->parent()) {
        const Vec3 s = glm::abs(p->localScale());
        if (s.x != s.y || s.y != s.z) return false;
    }
    return true;
}

// Before code moves an object: Bullet's plain activate() leaves kinematic objects as they are,
// and a kinematic one that sleeps would otherwise move unseen.
void Wake(btCollisionObject& o) { o.activate(true); }

// Static objects are asleep from the start and take part in no island; one woken would stay
// awake for good, its box recomputed and its pairs tested every step. The pair clean-ups wake
// only the side that can move.
bool IsFixed(const btCollisionObject& o) { return o.isStaticObject() && !o.isKinematicObject(); }
void WakeUnlessFixed(btCollisionObject& o) {
    if (!IsFixed(o)) o.activate(true);
}

// Shapes whose own inertia is the one a compound gives them (that of their bounding box), so a
// body may use them without a compound around them and turn just the same.
bool InertiaOfItsBounds(const btCollisionShape& shape) {
    return shape.getShapeType() == BOX_SHAPE_PROXYTYPE || shape.getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
}

// Poses that differ only by the rounding of a round trip through the transform (Euler angles,
// a parent's inverse): a few float steps in each number.
bool Close(btScalar a, btScalar b) { return std::fabs(a - b) <= 1e-6f * (1.0f + std::fabs(a)); }
bool SamePose(const btTransform& a, const btTransform& b) {
    const btVector3 &p = a.getOrigin(), &q = b.getOrigin();
    const btQuaternion ra = a.getRotation(), rb = b.getRotation();
    return Close(p.x(), q.x()) && Close(p.y(), q.y()) && Close(p.z(), q.z()) && Close(ra.x(), rb.x()) &&
           Close(ra.y(), rb.y()) && Close(ra.z(), rb.z()) && Close(ra.w(), rb.w());
}

struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const bool ours = (a->getUserIndex() == kKindCollider || a->getUserIndex() == kKindBody) &&
                          (b->getUserIndex() == kKindCollider || b->getUserIndex() == kKindBody);
        if (!ours)
            return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                   (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
        Rigidbody* ha = PhysicsSystem::HolderOf(a);
        Rigidbody* hb = PhysicsSystem::HolderOf(b);
        if (ha && ha == hb) return false; // a body never touches what rides on it
        // A body whose colliders all ride along (a round's trigger) has an empty shape of its own.
        if (PhysicsSystem::IsShapelessBody(a) || PhysicsSystem::IsShapelessBody(b)) return false;
        // A trigger reports against anything when one side has a body; solids need a dynamic body.
        if (PhysicsSystem::IsTriggerObject(a) || PhysicsSystem::IsTriggerObject(b)) return ha || hb;
        return PhysicsSystem::IsDynamicObject(a) || PhysicsSystem::IsDynamicObject(b);
    }
};

// Layer and per-pair rules can change at any time, so they are checked on every step here rather
// than when the broadphase pair forms. Compound bodies are checked per child (ShapePairAllowed).
struct Dispatcher final : btCollisionDispatcher {
    const PhysicsSystem* system;
    Dispatcher(btCollisionConfiguration* config, const PhysicsSystem* s) : btCollisionDispatcher(config), system(s) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!btCollisionDispatcher::needsCollision(a, b)) return false;
        const Collider* ca = PhysicsSystem::SingleColliderOf(a);
        const Collider* cb = PhysicsSystem::SingleColliderOf(b);
        return !ca || !cb || system->PairAllowed(*ca, *cb);
    }
};

} // namespace

// The objects of a world that are not static, in the world's order, with their places in it:
// Bullet's island and kinematic passes visit every collision object, the level's static ones
// (most of them) included, though those take the same island tag and companion every step. Made
// again after objects come or go; an object's static or kinematic status changes only out of
// the world (PhysicsSystem re-adds it).
struct MovingObjects {
    struct Entry {
        btCollisionObject* object;
        int index; // in the world's array
    };
    std::vector<Entry> list;
    bool stale = true;

    const std::vector<Entry>& Of(const btCollisionObjectArray& all) {
        if (stale) {
            list.clear();
            for (int i = 0; i < all.size(); ++i)
                if (!all[i]->isStaticObject() || all[i]->isKinematicObject()) list.push_back({all[i], i});
            stale = false;
        }
        return list;
    }
    // What Bullet's passes would leave on a static object, given once when it comes in.
    static void Settle(btCollisionObject& o) {
        o.setIslandTag(-1);
        o.setCompanionId(-2);
        o.setHitFraction(1);
    }
};

// Bullet's island passes over the moving objects only, numbering them as Bullet does (the
// union-find order, and so the islands and the solver's order, stay the same).
struct MovingIslands final : btSimulationIslandManager {
    MovingObjects* moving = nullptr;

    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        int index = 0;
        for (const MovingObjects::Entry& e : moving->Of(world->getCollisionObjectArray())) {
            if (!e.object->isStaticOrKinematicObject()) e.object->setIslandTag(index++);
            e.object->setCompanionId(-1);
            e.object->setHitFraction(1);
        }
        initUnionFind(index);
        findUnions(dispatcher, world);
    }
    void storeIslandActivationState(btCollisionWorld* world) override {
        int index = 0;
        for (const MovingObjects::Entry& e : moving->Of(world->getCollisionObjectArray())) {
            if (!e.object->isStaticOrKinematicObject()) {
                e.object->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = e.index;
                e.object->setCompanionId(-1);
                ++index;
            } else {
                e.object->setIslandTag(-1);
                e.object->setCompanionId(-2);
            }
        }
    }
};

// Bullet's own fixed-step loop keeps a running clock and may make one step fewer when a float
// sum falls short; this one makes exactly `slices` steps that together last dt.
//
// Each moving body also keeps its place in the world's list of them (userIndex2): Bullet finds a
// leaving body by searching that list from the front, and pooled rounds leaving and coming back
// made each shot cost a search as long as the rounds in the air.
struct SlicedWorld final : btDiscreteDynamicsWorld {
    static constexpr int kGyroscopic = BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    MovingObjects moving_;
    MovingIslands islands_;
    btSimulationIslandManager* bulletsIslands_; // put back for Bullet to free

    SlicedWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), bulletsIslands_(m_islandManager) {
        islands_.moving = &moving_;
        m_islandManager = &islands_;
    }
    ~SlicedWorld() override { m_islandManager = bulletsIslands_; }

    // Bodies come in through here too (Bullet's addRigidBody calls it).
    void addCollisionObject(btCollisionObject* o, int group, int mask) override {
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
        moving_.stale = true;
        if (o->isStaticObject() && !o->isKinematicObject()) MovingObjects::Settle(*o);
    }
    void removeCollisionObject(btCollisionObject* o) override {
        btDiscreteDynamicsWorld::removeCollisionObject(o);
        moving_.stale = true;
    }
    void addRigidBody(btRigidBody* body) override {
        btDiscreteDynamicsWorld::addRigidBody(body);
        NoteSlot(body);
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
        NoteSlot(body);
    }
    // Bullet looks for kinematic bodies among all collision objects.
    void saveKinematicState(btScalar timeStep) override {
        for (const MovingObjects::Entry& e : moving_.Of(m_collisionObjects)) {
            btRigidBody* body = btRigidBody::upcast(e.object);
            if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
                body->saveKinematicState(timeStep);
        }
    }
    void removeRigidBody(btRigidBody* body) override {
        moving_.stale = true;
        btAlignedObjectArray<btRigidBody*>& list = m_nonStaticRigidBodies;
        int slot = body->getUserIndex2();
        if (slot < 0 || slot >= list.size() || list[slot] != body) {
            // Bullet lists only what was not static when it came in (NoteSlot saw that); anything
            // else not noted is searched for, as Bullet does.
            slot = slot < 0 && body->isStaticObject() ? list.size() : list.findLinearSearch(body);
        }
        if (slot < list.size()) {
            // As Bullet removes it: the last one takes its place.
            btRigidBody* last = list[list.size() - 1];
            list[slot] = last;
            last->setUserIndex2(slot);
            list.pop_back();
        }
        body->setUserIndex2(-1);
        btCollisionWorld::removeCollisionObject(body);
    }
    // Bullet damps and predicts every dynamic body, asleep or not. A sleeping body has no
    // velocity (Bullet zeroed it), nothing reads its prediction before it wakes, and a body woken
    // during the step is stepped from its pose: skip them.
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
            // A body that does not turn has no gyroscopic term, yet the solver works it out (a
            // Newton step in the body's frame) and adds the zero; the characters stand or walk
            // without turning most steps. Every body of ours has the term on otherwise (Bullet's
            // default), and nothing between here and the solver changes the spin.
            const int flags = body->getFlags();
            body->setFlags(body->getAngularVelocity().isZero() ? flags & ~kGyroscopic : flags | kGyroscopic);
        }
    }
    // Bullet predicts every moving body's next pose here for continuous collision alone, and no
    // body of ours asks for that (none has a CCD motion threshold): the predictions went unused.
    void createPredictiveContacts(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getCcdSquareMotionThreshold() != 0) {
                btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
                return;
            }
            body->setHitFraction(1);
        }
        releasePredictiveContacts();
    }
    void NoteSlot(btRigidBody* body) {
        const int n = m_nonStaticRigidBodies.size();
        body->setUserIndex2(n > 0 && m_nonStaticRigidBodies[n - 1] == body ? n - 1 : -1);
    }
    void StepSliced(btScalar dt, int slices) {
        if (slices <= 1) {
            stepSimulation(dt, 0, dt);
            return;
        }
        // What stepSimulation does for one step, with the step cut in slices: forces (gravity
        // and what the game added) act for every slice and are cleared once at the end.
        const btScalar slice = dt / static_cast<btScalar>(slices);
        m_fixedTimeStep = slice;
        saveKinematicState(dt);
        applyGravity();
        for (int i = 0; i < slices; ++i) {
            internalSingleStepSimulation(slice);
            synchronizeMotionStates();
        }
        clearForces();
    }
};

struct PhysicsSystem::Bullet {
    bt::ContactConfiguration config;
    PairFilter filter;
    Dispatcher dispatcher;
    bt::PairCache pairs; // before the broadphase, which keeps a pointer to it
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SlicedWorld world;

    explicit Bullet(const PhysicsSystem* s)
        : dispatcher(&config, s), broadphase(&pairs), world(&dispatcher, &broadphase, &solver, &config) {
        pairs.SetBroadphase(&broadphase);
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        // We update the boxes of what we move ourselves; sleeping and static objects stay put.
        world.setForceUpdateAllAabbs(false);
        // Every overlap is pushed apart outside the velocities: a body resting on the floor or
        // pushed out of it after a hard landing keeps the velocity the game gave it, instead of
        // creeping upwards for a second.
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
        world.getSolverInfo().m_erp2 = 0.8f;
        // Stop iterating once no row's velocity changes by more than that (the residual is the
        // largest squared change): the islands of standing characters settle in one or two of the
        // ten iterations, and what is left carries into the next step through warm starting.
        world.getSolverInfo().m_leastSquaresResidualThreshold = kSolverResidual;
    }
    // The pair cache keeps a pointer to the filter: unhook it before anything goes.
    ~Bullet() { broadphase.getOverlappingPairCache()->setOverlapFilterCallback(nullptr); }
};

// ---- lifetime ------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(World& world) : world_(world), bt_(std::make_unique<Bullet>(this)) {
    bt_->world.setGravity(ToBt(gravity_));
    // Process-wide hooks of Bullet; they read only what our shapes carry, so one setting serves
    // every world.
    gCompoundChildShapePairCallback = &PhysicsSystem::ShapePairAllowed;
    gCompoundCompoundChildShapePairCallback = &PhysicsSystem::ShapePairAllowed;
}

PhysicsSystem::~PhysicsSystem() {
    if (gCached == this) {
        gCached = nullptr;
        gCachedWorld = nullptr;
    }
    // The world frees objects before systems, so these are empty unless a component outlived it.
    while (!colliders_.empty()) RemoveCollider(*colliders_.back());
    while (!bodies_.empty()) RemoveBody(*bodies_.back());
}

PhysicsSystem& PhysicsSystem::Current() {
    World& w = World::Current();
    if (gCached && gCachedWorld == &w) return *gCached;
    PhysicsSystem& s = w.System<PhysicsSystem>();
    gCached = &s;
    gCachedWorld = &w;
    return s;
}

btDiscreteDynamicsWorld& PhysicsSystem::bulletWorld() { return bt_->world; }

int PhysicsSystem::ObjectCount() const { return bt_->world.getNumCollisionObjects(); }

// ---- what a Bullet object stands for -------------------------------------------------------

Collider* PhysicsSystem::ColliderOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == kKindCollider) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != kKindBody) return nullptr;
    auto* b = static_cast<Rigidbody*>(o->getUserPointer());
    if (b->solids_.empty()) return nullptr;
    if (!b->ownShape_) return b->solids_[0]; // the one collider's own shape
    if (childIndex < 0 || childIndex >= static_cast<int>(b->solids_.size())) return nullptr;
    return b->solids_[static_cast<std::size_t>(childIndex)];
}

Collider* PhysicsSystem::SingleColliderOf(const btCollisionObject* o) {
    if (o->getUserIndex() == kKindCollider) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != kKindBody) return nullptr;
    auto* b = static_cast<Rigidbody*>(o->getUserPointer());
    return !b->ownShape_ && !b->solids_.empty() ? b->solids_[0] : nullptr;
}

Rigidbody* PhysicsSystem::HolderOf(const btCollisionObject* o) {
    if (o->getUserIndex() == kKindBody) return static_cast<Rigidbody*>(o->getUserPointer());
    if (o->getUserIndex() == kKindCollider) return static_cast<Collider*>(o->getUserPointer())->body_;
    return nullptr;
}

bool PhysicsSystem::IsTriggerObject(const btCollisionObject* o) {
    return o->getUserIndex() == kKindCollider && static_cast<Collider*>(o->getUserPointer())->appliedTrigger_;
}

bool PhysicsSystem::IsShapelessBody(const btCollisionObject* o) {
    return o->getUserIndex() == kKindBody && static_cast<Rigidbody*>(o->getUserPointer())->solids_.empty();
}

bool PhysicsSystem::IsDynamicObject(const btCollisionObject* o) {
    return o->getUserIndex() == kKindBody && !static_cast<Rigidbody*>(o->getUserPointer())->applied_.isKinematic;
}

bool PhysicsSystem::ShapePairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    const auto* ca = static_cast<const Collider*>(a->getUserPointer());
    const auto* cb = static_cast<const Collider*>(b->getUserPointer());
    if (!ca || !cb || !ca->system_) return true;
    return ca->system_->PairAllowed(*ca, *cb);
}

bool PhysicsSystem::PairAllowed(const Collider& a, const Collider& b) const {
    const int la = a.gameObject().layer(), lb = b.gameObject().layer();
    if ((layerIgnore_[la] >> lb) & 1u) return false;
    if (a.ignoreCount_ > 0 && b.ignoreCount_ > 0 && IgnoredPair(IgnoreKey(a, b))) return false;
    return true;
}

btCollisionObject* PhysicsSystem::BulletObjectOf(const Collider& c) const {
    switch (c.place_) {
    case Collider::Place::Standalone:
    case Collider::Place::Follower: return c.object_.get();
    case Collider::Place::Solid: return c.body_->inWorld_ ? c.body_->body_.get() : nullptr;
    case Collider::Place::None: break;
    }
    return nullptr;
}

Rigidbody* PhysicsSystem::NearestBody(const Collider& c) const {
    const TypeInfo& bodyType = TypeOf<Rigidbody>();
    for (const Transform* t = &c.gameObject().transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject().components())
            if (comp->Type().IsA(bodyType) && static_cast<Rigidbody*>(comp.get())->system_ == this)
                return static_cast<Rigidbody*>(comp.get());
    return nullptr;
}

btTransform PhysicsSystem::ColliderWorldPose(const Collider& c) const {
    const Transform& t = c.gameObject().transform();
    const Quat r = t.rotation();
    return Pose(t.TransformPoint(c.center) + r * c.ShapeOffset(c.appliedScale_), r);
}

// ---- colliders -----------------------------------------------------------------------------

void PhysicsSystem::AddCollider(Collider& c) {
    if (c.system_) return;
    c.system_ = this;
    c.id_ = nextId_++;
    c.slot_ = static_cast<int>(colliders_.size());
    colliders_.push_back(&c);
    c.place_ = Collider::Place::None;
    RefreshCollider(c);
}

void PhysicsSystem::RemoveCollider(Collider& c) {
    if (c.system_ != this) return;
    Unplace(c, true);
    c.shape_.reset();
    Collider* last = colliders_.back();
    colliders_[static_cast<std::size_t>(c.slot_)] = last;
    last->slot_ = c.slot_;
    colliders_.pop_back();
    c.slot_ = -1;
    c.system_ = nullptr;
}

void PhysicsSystem::RefreshCollider(Collider& c) {
    if (c.system_ != this) return;
    Rigidbody* oldBody = c.place_ == Collider::Place::Solid ? c.body_ : nullptr;
    Unplace(c, false);
    // The old shape may still sit in the old body's compound until that is rebuilt below.
    std::unique_ptr<btCollisionShape> oldShape = std::move(c.shape_);

    const Transform& t = c.gameObject().transform();
    c.appliedTrigger_ = c.isTrigger;
    c.appliedCenter_ = c.center;
    c.appliedScale_ = t.lossyScale();
    c.appliedLayer_ = c.gameObject().layer();
    c.params_ = c.Params();
    c.shape_ = c.MakeShape(c.appliedScale_);
    if (c.shape_) {
        c.shape_->setUserPointer(&c);
        Place(c);
    }
    // The old body still holds the old shape unless placing rebuilt it, which only happens when
    // the collider joined the same body's shape again (a solid turned trigger stays on its body
    // as a follower, and that body must drop the shape before it is freed).
    const bool rebuiltByPlace = c.place_ == Collider::Place::Solid && c.body_ == oldBody;
    if (oldBody && !rebuiltByPlace && oldBody->system_ == this) RebuildBody(*oldBody);
    oldShape.reset();
    c.seenVersion_ = t.version();
    c.seenStructure_ = world_.StructureVersion();
    c.seenScales_ = Transform::ScaleVersion();
    c.uniformAbove_ = UniformScalesAbove(t);
}

void PhysicsSystem::ForgetIgnores(Collider& c) {
    const auto key = HandleKey(c);
    for (auto it = ignoredPairs_.begin(); it != ignoredPairs_.end() && c.ignoreCount_ > 0;) {
        if (it->first != key && it->second != key) {
            ++it;
            continue;
        }
        const auto other = it->first == key ? it->second : it->first;
        if (Object* o = handles::Resolve(static_cast<std::uint32_t>(other >> 32), static_cast<std::uint32_t>(other)))
            --static_cast<Collider*>(o)->ignoreCount_;
        --c.ignoreCount_;
        it = ignoredPairs_.erase(it);
    }
    c.ignoreCount_ = 0;
}

void PhysicsSystem::Place(Collider& c) {
    Rigidbody* b = NearestBody(c);
    if (!b) {
        MakeStandalone(c);
        return;
    }
    const Transform& bt = b->gameObject().transform();
    const Quat inv = glm::inverse(bt.rotation());
    const btTransform pose = ColliderWorldPose(c);
    c.relPosition_ = inv * (ToVec(pose.getOrigin()) - bt.position());
    c.relRotation_ = glm::normalize(inv * ToQuat(pose.getRotation()));
    c.body_ = b;
    if (!c.appliedTrigger_ && c.JoinsBodyShape()) {
        c.place_ = Collider::Place::Solid;
        b->solids_.push_back(&c);
        RebuildBody(*b);
    } else {
        c.place_ = Collider::Place::Follower;
        b->followers_.push_back(&c);
        MakeStandalone(c);
    }
}

void PhysicsSystem::MakeStandalone(Collider& c) {
    const bool follower = c.body_ != nullptr;
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c.shape_.get());
    info.m_startWorldTransform = ColliderWorldPose(c);
    c.object_ = std::make_unique<btRigidBody>(info);
    btRigidBody& o = *c.object_;
    o.setUserPointer(&c);
    o.setUserIndex(kKindCollider);
    // Triggers, followers and statics that have moved are kinematic: Bullet then keeps testing
    // them against sleeping bodies and wakes what they push. One that stays put for two seconds
    // sleeps like a body (its box is not recomputed, nothing asleep is tested against it); every
    // move wakes it first (Wake).
    const bool kinematic = c.appliedTrigger_ || follower || c.movedByCode_;
    int flags = o.getCollisionFlags();
    if (kinematic) flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
    if (c.appliedTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    if (!follower) c.place_ = Collider::Place::Standalone;
    else UpdateFollowerPose(c);
    o.setInterpolationWorldTransform(o.getWorldTransform());
    bt_->world.addRigidBody(&o, c.appliedTrigger_ ? kGroupTrigger : kGroupSolid, kMaskAll);
}

void PhysicsSystem::Unplace(Collider& c, bool rebuildBody) {
    switch (c.place_) {
    case Collider::Place::Standalone:
    case Collider::Place::Follower:
        bt_->world.removeRigidBody(c.object_.get());
        c.object_.reset();
        if (c.body_) std::erase(c.body_->followers_, &c);
        break;
    case Collider::Place::Solid:
        std::erase(c.body_->solids_, &c);
        if (rebuildBody) RebuildBody(*c.body_);
        break;
    case Collider::Place::None: break;
    }
    c.place_ = Collider::Place::None;
    c.body_ = nullptr;
}

void PhysicsSystem::UpdateFollowerPose(Collider& c) {
    const btTransform& bodyPose = c.body_->body_->getWorldTransform();
    const btTransform pivot = bodyPose * btTransform(btQuaternion::getIdentity(), ToBt(-c.body_->centerOfMass_));
    // Only the current pose: Bullet derives the follower's velocity from the move.
    const btTransform pose = pivot * Pose(c.relPosition_, c.relRotation_);
    if (pose == c.object_->getWorldTransform()) return; // its body rests: so may it
    c.object_->setWorldTransform(pose);
    Wake(*c.object_);
}

// ---- bodies --------------------------------------------------------------------------------

void PhysicsSystem::AddBody(Rigidbody& b) {
    if (b.system_) return;
    b.system_ = this;
    b.slot_ = static_cast<int>(bodies_.size());
    bodies_.push_back(&b);

    b.ownShape_ = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(b.SafeMass(), nullptr, b.ownShape_.get());
    const Transform& t = b.gameObject().transform();
    info.m_startWorldTransform = Pose(t.position(), t.rotation());
    b.body_ = std::make_unique<btRigidBody>(info);
    btRigidBody& r = *b.body_;
    r.setUserPointer(&b);
    r.setUserIndex(kKindBody);
    r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    r.setSleepingThresholds(0.1f, 0.1f);
    b.centerOfMass_ = Vec3(0.0f);
    b.seenVersion_ = t.version();
    ApplyBodySettings(b, true);

    // Take over the colliders of this subtree that are nearer to this body than to any other.
    bool changed = false;
    // Walked in place: a pooled copy coming back (re-enabled) builds no lists.
    ForEachColliderUnder(b.gameObject(), [&](Collider* c) {
        if (c->system_ != this || c->body_ == &b || NearestBody(*c) != &b) return;
        Unplace(*c, true);
        if (!c->shape_) return;
        const Quat inv = glm::inverse(t.rotation());
        const btTransform pose = ColliderWorldPose(*c);
        c->relPosition_ = inv * (ToVec(pose.getOrigin()) - t.position());
        c->relRotation_ = glm::normalize(inv * ToQuat(pose.getRotation()));
        c->body_ = &b;
        if (!c->appliedTrigger_ && c->JoinsBodyShape()) {
            c->place_ = Collider::Place::Solid;
            b.solids_.push_back(c);
            changed = true;
        } else {
            c->place_ = Collider::Place::Follower;
            b.followers_.push_back(c);
            MakeStandalone(*c);
        }
    });
    if (changed) RebuildBody(b);
    else AddBodyToWorld(b);

    // What code gave the body before it existed (or when it was last disabled).
    if (!r.isKinematicObject()) {
        r.setLinearVelocity(ToBt(b.velocity_) * r.getLinearFactor());
        r.setAngularVelocity(ToBt(b.angularVelocity_) * r.getAngularFactor());
        r.applyTorqueImpulse(ToBt(b.pendingAngularImpulse_));
    }
    b.pendingAngularImpulse_ = Vec3(0.0f);
}

void PhysicsSystem::RemoveBody(Rigidbody& b) {
    if (b.system_ != this) return;
    if (b.interpolation_.showing && b.gameObject().transform().version() == b.seenVersion_)
        b.gameObject().transform().SetPositionAndRotation(b.interpolation_.toPosition, b.interpolation_.toRotation);
    b.interpolation_ = {};
    b.held_ = {};
    if (b.inWorld_) RemoveBodyFromWorld(b);
    if (b.body_) {
        b.velocity_ = ToVec(b.body_->getLinearVelocity());
        b.angularVelocity_ = ToVec(b.body_->getAngularVelocity());
    }
    std::vector<Collider*> orphans = b.solids_;
    for (Collider* c : b.followers_) {
        bt_->world.removeRigidBody(c->object_.get());
        c->object_.reset();
        orphans.push_back(c);
    }
    for (Collider* c : orphans) {
        c->place_ = Collider::Place::None;
        c->body_ = nullptr;
    }
    b.solids_.clear();
    b.followers_.clear();
    b.body_.reset();
    b.ownShape_.reset();
    Rigidbody* last = bodies_.back();
    bodies_[static_cast<std::size_t>(b.slot_)] = last;
    last->slot_ = b.slot_;
    bodies_.pop_back();
    b.slot_ = -1;
    b.system_ = nullptr;
    b.applied_ = {};
    // Colliders that stay live fall back to an ancestor's body or become static. Ones whose object
    // is going inactive get their own OnDisable right after.
    for (Collider* c : orphans)
        if (c->system_ == this && c->isActiveAndEnabled()) RefreshCollider(*c);
}

void PhysicsSystem::AddBodyToWorld(Rigidbody& b) {
    if (b.inWorld_) return;
    bt_->world.addRigidBody(b.body_.get(), kGroupSolid, kMaskAll);
    b.inWorld_ = true;
}

void PhysicsSystem::RemoveBodyFromWorld(Rigidbody& b) {
    if (!b.inWorld_) return;
    bt_->world.removeRigidBody(b.body_.get());
    b.inWorld_ = false;
}

void PhysicsSystem::RebuildBody(Rigidbody& b) {
    RemoveBodyFromWorld(b);
    btRigidBody& r = *b.body_;
    // Keep the pivot where it is while the centre of mass moves.
    const btTransform oldPose = r.getWorldTransform();
    const btQuaternion rot = oldPose.getRotation();
    const Vec3 pivot = ToVec(oldPose.getOrigin()) - ToQuat(rot) * b.centerOfMass_;

    std::unique_ptr<btCollisionShape> old = std::move(b.ownShape_);
    btCollisionShape* shape = nullptr;
    Vec3 com(0.0f);
    if (b.solids_.empty()) {
        b.ownShape_ = std::make_unique<btEmptyShape>();
        shape = b.ownShape_.get();
    } else if (b.solids_.size() == 1 && SameRotation(b.solids_[0]->relRotation_, Quat(1, 0, 0, 0)) &&
               (SamePoint(b.solids_[0]->relPosition_, Vec3(0.0f)) || InertiaOfItsBounds(*b.solids_[0]->shape_))) {
        // One unturned part: its own shape, centred on the centre of mass. A compound of one
        // (a character's capsule above its feet) only cost a level of collision dispatch.
        shape = b.solids_[0]->shape_.get();
        com = b.solids_[0]->relPosition_;
    } else {
        float total = 0;
        for (const Collider* c : b.solids_) {
            const float v = std::max(c->Volume(c->appliedScale_), 1e-9f);
            com += c->relPosition_ * v;
            total += v;
        }
        com /= total;
        auto compound = std::make_unique<btCompoundShape>(b.solids_.size() > 8);
        for (const Collider* c : b.solids_)
            compound->addChildShape(Pose(c->relPosition_ - com, c->relRotation_), c->shape_.get());
        shape = compound.get();
        b.ownShape_ = std::move(compound);
    }
    b.centerOfMass_ = com;
    r.setCollisionShape(shape);
    const btTransform pose(rot, ToBt(pivot + ToQuat(rot) * com));
    r.setWorldTransform(pose);
    r.setInterpolationWorldTransform(pose);
    for (Collider* f : b.followers_) UpdateFollowerPose(*f);
    ApplyBodySettings(b, true);
    AddBodyToWorld(b); // a registered body is always in the world
    old.reset();
}

void PhysicsSystem::ApplyBodySettings(Rigidbody& b, bool force) {
    const Rigidbody::Applied now{b.SafeMass(), b.drag, b.angularDrag, b.useGravity, b.isKinematic, b.FreezeBits()};
    const Rigidbody::Applied& was = b.applied_;
    if (!force && !b.SettingsDiffer()) return;
    // Static/kinematic status decides Bullet's lists and our pair filter: re-add on a change.
    const bool readd = b.inWorld_ && now.isKinematic != was.isKinematic;
    if (readd) RemoveBodyFromWorld(b);
    btRigidBody& r = *b.body_;
    btVector3 inertia(0, 0, 0);
    if (!now.isKinematic) {
        if (b.solids_.empty()) inertia = btVector3(1, 1, 1) * now.mass;
        else r.getCollisionShape()->calculateLocalInertia(now.mass, inertia);
    }
    r.setMassProps(now.isKinematic ? 0 : now.mass, inertia);
    int flags = r.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (now.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    r.setCollisionFlags(flags);
    r.updateInertiaTensor();
    r.setDamping(DampingOf(now.drag), DampingOf(now.angularDrag));
    const unsigned f = now.freeze;
    r.setLinearFactor(btVector3(f & 1 ? 0 : 1, f & 2 ? 0 : 1, f & 4 ? 0 : 1));
    r.setAngularFactor(btVector3(f & 8 ? 0 : 1, f & 16 ? 0 : 1, f & 32 ? 0 : 1));
    r.setGravity(now.useGravity && !now.isKinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
    if (now.isKinematic) {
        if (!was.isKinematic) {
            r.setLinearVelocity(btVector3(0, 0, 0));
            r.setAngularVelocity(btVector3(0, 0, 0));
        }
        if (r.getActivationState() == DISABLE_DEACTIVATION) r.forceActivationState(ACTIVE_TAG);
        Wake(r);
    } else {
        if (r.getActivationState() == DISABLE_DEACTIVATION) r.forceActivationState(ACTIVE_TAG);
        r.activate();
    }
    // Contact algorithms are chosen per pair when it forms, by whether the body can tip over:
    // a changed tilt freeze remakes the body's pairs.
    const unsigned tilt = kTiltFrozen;
    if (b.inWorld_ && !readd && (now.freeze & tilt) != (was.freeze & tilt) && r.getBroadphaseHandle())
        bt_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(r.getBroadphaseHandle(), &bt_->dispatcher);
    b.applied_ = now;
    if (readd) AddBodyToWorld(b);
}

// ---- the step ------------------------------------------------------------------------------

void PhysicsSystem::SyncBody(Rigidbody& b, float dt) {
    ApplyBodySettings(b, false);
    btRigidBody& r = *b.body_;
    const Transform& t = b.gameObject().transform();
    if (t.version() != b.seenVersion_) {
        // Code placed the object: the body jumps there, keeping its velocity. Code that writes
        // back the pose the body has (an enemy turning to the heading it already faces) does not
        // move it, and does not keep a resting body awake either.
        const Quat q = t.rotation();
        const btTransform pose = Pose(t.position() + q * b.centerOfMass_, q);
        if (!SamePose(pose, r.getWorldTransform())) {
            r.setWorldTransform(pose);
            r.setInterpolationWorldTransform(pose);
            Wake(r);
            // A moved pivot is a jump, not a slide from the old place; a turn alone (the robot
            // is steered by turning its transform every step) keeps interpolating.
            if (glm::length(t.position() - b.interpolation_.toPosition) > kSamePivot) b.interpolation_.valid = false;
        }
        b.seenVersion_ = t.version();
    }
    if (b.hasMovePosition_ || b.hasMoveRotation_) {
        const btTransform& cur = r.getWorldTransform();
        const Quat q = b.hasMoveRotation_ ? glm::normalize(b.moveRotation_) : ToQuat(cur.getRotation());
        const Vec3 p = b.hasMovePosition_ ? b.movePosition_
                                          : ToVec(cur.getOrigin()) - ToQuat(cur.getRotation()) * b.centerOfMass_;
        const btTransform pose = Pose(p + q * b.centerOfMass_, q);
        r.setWorldTransform(pose);
        // A kinematic body sweeps (its velocity comes from the move); a dynamic one is placed.
        if (!r.isKinematicObject()) {
            r.setInterpolationWorldTransform(pose);
            b.interpolation_.valid = false;
        }
        Wake(r);
    }
    const bool given = b.pushed_;
    b.pushed_ = false;
    if (r.isKinematicObject()) {
        b.pendingForce_ = b.pendingAcceleration_ = b.pendingTorque_ = b.pendingAngularAcceleration_ = Vec3(0.0f);
        return;
    }
    if (!given) return;
    const bool pushed = b.pendingForce_ != Vec3(0.0f) || b.pendingAcceleration_ != Vec3(0.0f) ||
                        b.pendingTorque_ != Vec3(0.0f) || b.pendingAngularAcceleration_ != Vec3(0.0f);
    if (pushed) {
        r.applyCentralForce(ToBt(b.pendingForce_ + b.pendingAcceleration_ * b.applied_.mass));
        r.applyTorque(ToBt(b.pendingTorque_));
        r.setAngularVelocity(r.getAngularVelocity() +
                             ToBt(b.pendingAngularAcceleration_ * dt) * r.getAngularFactor());
        b.pendingForce_ = b.pendingAcceleration_ = b.pendingTorque_ = b.pendingAngularAcceleration_ = Vec3(0.0f);
        r.activate();
    }
}

void PhysicsSystem::SyncCollider(Collider& c) {
    if (c.ShapeDataChanged()) {
        RefreshCollider(c);
        return;
    }
    const Transform& t = c.gameObject().transform();
    if (t.version() != c.seenVersion_) {
        const std::uint64_t structure = world_.StructureVersion();
        const bool sameTree = structure == c.seenStructure_;
        const unsigned long long scales = Transform::ScaleVersion();
        if (!sameTree || !c.uniformAbove_ || scales != c.seenScales_) {
            if (!SamePoint(t.lossyScale(), c.appliedScale_)) {
                RefreshCollider(c); // re-shaped
                return;
            }
            c.uniformAbove_ = UniformScalesAbove(t);
            c.seenScales_ = scales;
        }
        if (!sameTree) {
            const Rigidbody* holder =
                c.place_ == Collider::Place::Solid || c.place_ == Collider::Place::Follower ? c.body_ : nullptr;
            if (NearestBody(c) != holder) {
                RefreshCollider(c); // moved to another body
                return;
            }
            c.seenStructure_ = structure;
        }
        switch (c.place_) {
        case Collider::Place::Standalone: {
            if (!c.movedByCode_) {
                c.movedByCode_ = true;
                RefreshCollider(c); // comes back kinematic, at the new pose
                return;
            }
            const btTransform pose = ColliderWorldPose(c);
            // A trigger sphere turned in place (a spinning coin) has not moved for anything it meets.
            if (c.appliedTrigger_ && c.shape_->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
                pose.getOrigin() == c.object_->getWorldTransform().getOrigin())
                break;
            c.object_->setWorldTransform(pose);
            c.object_->setInterpolationWorldTransform(pose);
            Wake(*c.object_);
            break;
        }
        case Collider::Place::Solid:
        case Collider::Place::Follower: {
            if (&c.gameObject() == &c.body_->gameObject()) break; // moves with the body itself
            const Transform& bt = c.body_->gameObject().transform();
            const Quat inv = glm::inverse(bt.rotation());
            const btTransform pose = ColliderWorldPose(c);
            const Vec3 rp = inv * (ToVec(pose.getOrigin()) - bt.position());
            const Quat rr = glm::normalize(inv * ToQuat(pose.getRotation()));
            if (SamePoint(rp, c.relPosition_) && SameRotation(rr, c.relRotation_)) break;
            c.relPosition_ = rp;
            c.relRotation_ = rr;
            Rigidbody& b = *c.body_;
            if (c.place_ == Collider::Place::Follower) {
                UpdateFollowerPose(c);
            } else if (b.ownShape_ && b.solids_.size() > 1) {
                // A child collider moved inside its body (animation): move the compound child.
                const auto index = std::find(b.solids_.begin(), b.solids_.end(), &c) - b.solids_.begin();
                static_cast<btCompoundShape*>(b.ownShape_.get())
                    ->updateChildTransform(static_cast<int>(index), Pose(rp - b.centerOfMass_, rr), true);
                Wake(*b.body_);
            } else {
                RebuildBody(b);
            }
            break;
        }
        case Collider::Place::None: break;
        }
        c.seenVersion_ = t.version();
    }
    if (c.gameObject().layer() != c.appliedLayer_) {
        c.appliedLayer_ = c.gameObject().layer();
        if (btCollisionObject* o = BulletObjectOf(c)) CleanPairsOf(o);
    }
}

void PhysicsSystem::FixedStep(float dt) {
    // Bodies first: a collider rebuild keeps its body's pivot, which must already be current.
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i]->NeedsSync()) SyncBody(*bodies_[i], dt);
    for (std::size_t i = 0; i < colliders_.size(); ++i)
        if (colliders_[i]->NeedsSync()) SyncCollider(*colliders_[i]);
    for (Rigidbody* b : bodies_) {
        btRigidBody& r = *b->body_;
        if (!b->followers_.empty() && r.isActive())
            for (Collider* f : b->followers_) UpdateFollowerPose(*f);
        b->preStepVelocity_ = ToVec(r.getLinearVelocity());
    }

    // One step of exactly dt (the world already runs fixed steps), in slices while a capsule
    // moves fast.
    bt_->world.StepSliced(dt, SlicesFor(dt));
    HurryCharactersToSleep(dt);
    RebuildRestingTree();

    // The frame's last step (the World's own test): show poses between the last two steps.
    const Clock& k = world_.clock();
    const bool lastStep = k.fixedDeltaTime > 0 && !(k.fixedAccumulator + 1e-7 >= k.fixedDeltaTime);
    PullPoses(lastStep);
    RecordSteps();
    ReportContacts();
    if (lastStep) ShowInterpolatedPoses(static_cast<float>(k.fixedAccumulator / k.fixedDeltaTime));
}

void PhysicsSystem::RebuildRestingTree() {
    btDbvt& resting = bt_->broadphase.m_sets[1];
    restingChurn_ += std::abs(resting.m_leaves - restingLeaves_);
    restingLeaves_ = resting.m_leaves;
    // Small trees are cheap to walk however they grew.
    if (resting.m_leaves < 64 || restingChurn_ * 4 < std::max(restingAtRebuild_, 64)) return;
    resting.optimizeIncremental(resting.m_leaves * 8); // leaves moved to better places, none made
    restingChurn_ = 0;
    restingAtRebuild_ = resting.m_leaves;
}

void PhysicsSystem::HurryCharactersToSleep(float dt) {
    // Bullet's clock of time spent still runs from 0 to gDeactivationTime: a still character's
    // runs faster by the ratio.
    const float extra = dt * (gDeactivationTime / kCharacterSleepsAfter - 1.0f);
    for (Rigidbody* b : bodies_) {
        btRigidBody& r = *b->body_;
        if ((b->applied_.freeze & kTiltFrozen) != kTiltFrozen || r.getActivationState() != ACTIVE_TAG ||
            r.isStaticOrKinematicObject() || !(r.getDeactivationTime() > 0))
            continue;
        r.setDeactivationTime(r.getDeactivationTime() + extra);
    }
}

void PhysicsSystem::BeginFrame() {
    const Clock& k = world_.clock();
    if (k.fixedDeltaTime <= 0) return;
    const double pending = k.fixedAccumulator + k.deltaTime;
    // A step will run this frame (the World's test): FixedUpdate and the step work on stepped
    // poses. Otherwise the frame shows a pose further along between the same two steps.
    if (pending + 1e-7 >= k.fixedDeltaTime) RestoreSteppedPoses();
    else ShowInterpolatedPoses(static_cast<float>(pending / k.fixedDeltaTime));
}

void PhysicsSystem::MarkPoseSeen(Rigidbody& b) {
    const unsigned long long v = b.gameObject().transform().version();
    b.seenVersion_ = v;
    for (Collider* c : b.solids_)
        if (&c->gameObject() == &b.gameObject()) c->seenVersion_ = v;
    for (Collider* c : b.followers_)
        if (&c->gameObject() == &b.gameObject()) c->seenVersion_ = v;
}

// The version is enough: after a write the parent is clean (its frame was read for the write, or
// is still valid because nothing marked the parent since), so any later move of the parent or
// above it walks down to this transform and bumps its version.
bool PhysicsSystem::HoldsGivenPose(const Rigidbody& b) const {
    return b.held_.valid && b.gameObject().transform().version() == b.seenVersion_;
}

void PhysicsSystem::WriteWholePose(Rigidbody& b, const Vec3& position, const Quat& rotation) {
    Rigidbody::HeldPose& h = b.held_;
    if (h.position == position && h.rotation == rotation && HoldsGivenPose(b)) return;
    WritePose(b, position, &rotation);
    MarkPoseSeen(b);
    h = {position, rotation, true};
}

void PhysicsSystem::WritePose(Rigidbody& b, const Vec3& position, const Quat* rotation) {
    Transform& t = b.gameObject().transform();
    if (!rotation) b.held_.valid = false;
    b.interpolation_.quiet = false;
    const Transform* parent = t.parent();
    if (!parent) {
        t.SetLocalPosition(position);
        if (rotation) t.SetLocalRotation(*rotation);
        return;
    }
    // What Transform::SetPosition and SetRotation compute, with the parent's inverse kept while
    // the parent stays put (the enemies stand under a group object).
    Rigidbody::ParentFrame& f = b.parentFrame_;
    const std::uint64_t structure = world_.StructureVersion();
    if (f.parent != parent || f.version != parent->version() || f.structure != structure) {
        f.inverse = glm::inverse(parent->localToWorldMatrix());
        f.inverseRotation = glm::inverse(parent->rotation());
        f.parent = parent;
        f.version = parent->version();
        f.structure = structure;
    }
    t.SetLocalPosition(Vec3(f.inverse * Vec4(position, 1.0f)));
    if (rotation) t.SetLocalRotation(f.inverseRotation * *rotation);
}

void PhysicsSystem::RecordSteps() {
    for (Rigidbody* b : bodies_) {
        Rigidbody::Interpolation& s = b->interpolation_;
        if (!b->interpolate) {
            s.valid = false;
            continue;
        }
        if (s.valid && !b->body_->isActive()) {
            // Asleep: nothing moved it without waking it, so it stands where the last step left it.
            s.fromPosition = s.toPosition;
            s.fromRotation = s.toRotation;
            s.quiet = b->held_.valid && b->held_.position == s.toPosition && b->held_.rotation == s.toRotation;
            continue;
        }
        const btTransform& pose = b->body_->getWorldTransform();
        const Quat q = ToQuat(pose.getRotation());
        const Vec3 p = ToVec(pose.getOrigin()) - q * b->centerOfMass_;
        s.fromPosition = s.valid ? s.toPosition : p;
        s.fromRotation = s.valid ? s.toRotation : q;
        s.toPosition = p;
        s.toRotation = q;
        s.valid = true;
        s.quiet = s.fromPosition == p && s.fromRotation == q && b->held_.valid && b->held_.position == p &&
                  b->held_.rotation == q;
    }
}

void PhysicsSystem::ShowInterpolatedPoses(float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    for (Rigidbody* b : bodies_) {
        Rigidbody::Interpolation& s = b->interpolation_;
        if (!b->interpolate || !s.valid) continue;
        if (s.quiet && HoldsGivenPose(*b)) { // it shows the stepped pose it holds
            s.shownPosition = s.toPosition;
            s.showing = true;
            continue;
        }
        Transform& t = b->gameObject().transform();
        // A body that stood still between the two steps (resting, asleep) shows its stepped pose
        // exactly, which the transform already holds after the first frame.
        const bool still = s.fromPosition == s.toPosition && s.fromRotation == s.toRotation;
        const Vec3 p = still ? s.toPosition : Lerp(s.fromPosition, s.toPosition, alpha);
        if (t.version() == b->seenVersion_) {
            const Quat q = still ? s.toRotation : glm::normalize(glm::slerp(s.fromRotation, s.toRotation, alpha));
            WriteWholePose(*b, p, q);
        } else if (s.showing && glm::length(t.position() - s.shownPosition) <= kSamePivot) {
            // Code turned it since the last shown pose: it moves on, the turn stays (and stays
            // unmarked, for the next step to take).
            WritePose(*b, p, nullptr);
        } else {
            continue; // code placed it: its pose stands
        }
        s.shownPosition = p;
        s.showing = true;
    }
}

void PhysicsSystem::RestoreSteppedPoses() {
    for (Rigidbody* b : bodies_) {
        Rigidbody::Interpolation& s = b->interpolation_;
        if (!s.showing) continue;
        s.showing = false;
        if (s.quiet && HoldsGivenPose(*b)) continue;
        Transform& t = b->gameObject().transform();
        if (t.version() == b->seenVersion_) {
            WriteWholePose(*b, s.toPosition, s.toRotation);
        } else if (glm::length(t.position() - s.shownPosition) <= kSamePivot) {
            // Code only turned it during the frame: keep the turn at the stepped place. Left
            // unmarked, so the step takes the new rotation.
            const Quat turned = t.rotation();
            WritePose(*b, s.toPosition, &turned);
        }
        // Otherwise code placed it: the step moves the body there.
    }
}

int PhysicsSystem::SlicesFor(float dt) const {
    int slices = 1;
    for (const Rigidbody* b : bodies_) {
        const btRigidBody& r = *b->body_;
        if (r.isStaticOrKinematicObject() || !r.isActive() || b->solids_.empty()) continue;
        // Where this step's velocity, gravity and the forces given since the last step take it.
        const btVector3 v = r.getLinearVelocity() + (r.getGravity() + r.getTotalForce() * r.getInvMass()) * dt;
        const float travel = v.length() * dt;
        if (!(travel > 0)) continue;
        for (const Collider* c : b->solids_) {
            const btCollisionShape* shape = c->shape_.get();
            if (!shape || shape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) continue;
            const float radius = static_cast<const btCapsuleShape*>(shape)->getRadius();
            if (!(radius > 0) || travel <= radius * kFastCapsule) continue;
            const float needed = std::ceil(travel / (radius * kCapsuleTravelPerSlice));
            slices = std::max(slices, needed >= kMaxSlices ? kMaxSlices : static_cast<int>(needed));
        }
    }
    return slices;
}

void PhysicsSystem::PullPoses(bool shownNext) {
    deferred_.clear();
    for (Rigidbody* b : bodies_) {
        btRigidBody& r = *b->body_;
        const bool moved = b->hasMovePosition_ || b->hasMoveRotation_;
        b->hasMovePosition_ = b->hasMoveRotation_ = false;
        if (r.isKinematicObject() ? !moved : !r.isActive()) continue;
        if (shownNext && b->interpolate && b->gameObject().transform().version() == b->seenVersion_) {
            deferred_.push_back(b); // RecordSteps keeps the stepped pose
            continue;
        }
        const btTransform& pose = r.getWorldTransform();
        const Quat q = ToQuat(pose.getRotation());
        WriteWholePose(*b, ToVec(pose.getOrigin()) - q * b->centerOfMass_, q);
    }
}

void PhysicsSystem::WriteDeferredPoses() {
    for (Rigidbody* b : deferred_) WriteWholePose(*b, b->interpolation_.toPosition, b->interpolation_.toRotation);
}

Vec3 PhysicsSystem::VelocityOf(const Collider& c) const {
    const Rigidbody* b = c.place_ == Collider::Place::Solid || c.place_ == Collider::Place::Follower ? c.body_ : nullptr;
    if (!b || !b->body_) return Vec3(0.0f);
    // Dynamic bodies as they came in (the solver has already stopped them); kinematic ones as moved.
    return b->body_->isKinematicObject() ? ToVec(b->body_->getLinearVelocity()) : b->preStepVelocity_;
}

void PhysicsSystem::ReportContacts() {
    touching_.clear();
    btCollisionDispatcher& d = bt_->dispatcher;
    const int manifolds = d.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const float limit = IsTriggerObject(o0) || IsTriggerObject(o1) ? kTriggerTouch : kSolidTouch;
        Collider* single0 = SingleColliderOf(o0);
        Collider* single1 = SingleColliderOf(o1);
        if (single0 && single1) {
            // Every point names the same two colliders: one close point is enough.
            if (single0 == single1) continue;
            for (int j = 0; j < n; ++j)
                if (!(m->getContactPoint(j).getDistance() > limit)) {
                    touching_.push_back({PairKey(single0->id_, single1->id_), single0, single1, i});
                    break;
                }
            continue;
        }
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            if (p.getDistance() > limit) continue;
            Collider* a = ColliderOf(o0, p.m_index0);
            Collider* b = ColliderOf(o1, p.m_index1);
            if (!a || !b || a == b) continue;
            touching_.push_back({PairKey(a->id_, b->id_), a, b, i});
        }
    }
    std::sort(touching_.begin(), touching_.end(),
              [](const TouchingPair& x, const TouchingPair& y) { return x.key < y.key; });
    touching_.erase(std::unique(touching_.begin(), touching_.end(),
                                [](const TouchingPair& x, const TouchingPair& y) { return x.key == y.key; }),
                    touching_.end());

    enters_.clear();
    enterContacts_.clear();
    currentKeys_.clear();
    std::size_t prev = 0;
    for (const TouchingPair& tp : touching_) {
        currentKeys_.push_back(tp.key);
        while (prev < previous_.size() && previous_[prev] < tp.key) ++prev;
        if (prev < previous_.size() && previous_[prev] == tp.key) continue; // still touching
        const btPersistentManifold* m = d.getManifoldByIndexInternal(tp.manifold);
        Enter e{tp.a, tp.b, tp.a->appliedTrigger_ || tp.b->appliedTrigger_, VelocityOf(*tp.a), VelocityOf(*tp.b),
                static_cast<std::uint32_t>(enterContacts_.size()), 0};
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            const Collider* c0 = ColliderOf(m->getBody0(), p.m_index0);
            const Collider* c1 = ColliderOf(m->getBody1(), p.m_index1);
            // Bullet's normal points from body 1 towards body 0.
            Vec3 normal = ToVec(p.m_normalWorldOnB);
            if (c0 == tp.a && c1 == tp.b) {
            } else if (c0 == tp.b && c1 == tp.a) {
                normal = -normal;
            } else {
                continue;
            }
            enterContacts_.push_back({ToVec((p.m_positionWorldOnA + p.m_positionWorldOnB) * 0.5f), normal});
            ++e.contactCount;
        }
        enters_.push_back(e);
    }
    previous_.swap(currentKeys_);

    // Callbacks run after the bookkeeping: they may move, disable or destroy anything. They see
    // the stepped poses.
    if (!enters_.empty()) WriteDeferredPoses();
    for (std::size_t i = 0; i < enters_.size(); ++i) Dispatch(enters_[i]);
}

void PhysicsSystem::Dispatch(const Enter& e) {
    Collider* a = e.a.Get();
    Collider* b = e.b.Get();
    auto live = [this](const Ref<Collider>& r) {
        const Collider* c = r.Get();
        return c && c->system_ == this && c->place_ != Collider::Place::None;
    };
    if (!live(e.a) || !live(e.b)) return;
    if (e.trigger) {
        SendTrigger(*a, *b);
        if (live(e.a) && live(e.b)) SendTrigger(*b, *a);
    } else {
        SendCollision(*a, *b, e, true);
        if (live(e.a) && live(e.b)) SendCollision(*b, *a, e, false);
    }
}

void PhysicsSystem::SendToObjects(Collider& receiver, const Ref<Collider>& other, bool trigger) {
    const CallbackBit bit = trigger ? kCbOnTriggerEnter : kCbOnCollisionEnter;
    const Ref<SceneObject> body = receiver.body_ ? &receiver.body_->gameObject() : nullptr;
    auto send = [&](SceneObject& o) {
        const Ref<SceneObject> alive(&o); // a callback may destroy the object or load a scene
        for (std::size_t i = 0; alive && i < o.components().size(); ++i) {
            Component* c = o.components()[i].get();
            if (c->IsDestroyed() || !c->Type().Has(bit)) continue;
            Collider* target = other.Get();
            if (!target) return;
            if (trigger) c->OnTriggerEnter(*target);
            else c->OnCollisionEnter(collision_);
        }
    };
    const Ref<Collider> self(&receiver);
    send(receiver.gameObject());
    // A child collider's body hears about it too (the script usually sits with the body).
    if (SceneObject* bo = body.Get(); bo && self && bo != &self->gameObject()) send(*bo);
}

void PhysicsSystem::SendTrigger(Collider& receiver, Collider& other) { SendToObjects(receiver, &other, true); }

void PhysicsSystem::SendCollision(Collider& receiver, Collider& other, const Enter& e, bool receiverIsA) {
    collision_.collider = &other;
    collision_.rigidbody = other.body_;
    collision_.gameObject = other.body_ ? &other.body_->gameObject() : &other.gameObject();
    collision_.relativeVelocity = receiverIsA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
    collision_.contacts.assign(enterContacts_.begin() + e.firstContact,
                               enterContacts_.begin() + e.firstContact + e.contactCount);
    if (!receiverIsA)
        for (ContactPoint& p : collision_.contacts) p.normal = -p.normal;
    SendToObjects(receiver, &other, false);
}

// ---- rules ---------------------------------------------------------------------------------

void PhysicsSystem::SetGravity(Vec3 g) {
    gravity_ = g;
    bt_->world.setGravity(ToBt(g));
    for (Rigidbody* b : bodies_) {
        if (!b->applied_.useGravity || b->applied_.isKinematic) continue;
        b->body_->setGravity(ToBt(g));
        b->body_->activate();
    }
}

void PhysicsSystem::CleanPairsOf(btCollisionObject* o) {
    btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy) return;
    btOverlappingPairCache* cache = bt_->broadphase.getOverlappingPairCache();
    if (IsFixed(*o)) {
        // A static object takes part in no island: what rested on it is what must look again.
        btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            if (pairs[i].m_pProxy0 != proxy && pairs[i].m_pProxy1 != proxy) continue;
            btBroadphaseProxy* other = pairs[i].m_pProxy0 == proxy ? pairs[i].m_pProxy1 : pairs[i].m_pProxy0;
            WakeUnlessFixed(*static_cast<btCollisionObject*>(other->m_clientObject));
        }
    }
    cache->cleanProxyFromPairs(proxy, &bt_->dispatcher);
    WakeUnlessFixed(*o);
}

void PhysicsSystem::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    const auto key = IgnoreKey(a, b);
    const auto at = std::lower_bound(ignoredPairs_.begin(), ignoredPairs_.end(), key);
    const bool present = at != ignoredPairs_.end() && *at == key;
    if (ignore) {
        if (present) return;
        ignoredPairs_.insert(at, key);
        ++a.ignoreCount_;
        ++b.ignoreCount_;
    } else {
        if (!present) return;
        ignoredPairs_.erase(at);
        --a.ignoreCount_;
        --b.ignoreCount_;
    }
    // Contacts the pair already has would keep acting: drop them, Bullet re-tests next step.
    btCollisionObject* oa = BulletObjectOf(a);
    btCollisionObject* ob = BulletObjectOf(b);
    if (!oa || !ob || oa == ob || !oa->getBroadphaseHandle() || !ob->getBroadphaseHandle()) return;
    btOverlappingPairCache* cache = bt_->broadphase.getOverlappingPairCache();
    if (btBroadphasePair* pair = cache->findPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle()))
        cache->cleanOverlappingPair(*pair, &bt_->dispatcher);
    WakeUnlessFixed(*oa);
    WakeUnlessFixed(*ob);
}

bool PhysicsSystem::GetIgnoreCollision(const Collider& a, const Collider& b) const {
    return IgnoredPair(IgnoreKey(a, b));
}

bool PhysicsSystem::IgnoredPair(const std::pair<std::uint64_t, std::uint64_t>& key) const {
    return std::binary_search(ignoredPairs_.begin(), ignoredPairs_.end(), key);
}

void PhysicsSystem::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
        Log::Error("Physics.IgnoreLayerCollision: layers are 0 to 31, got " + std::to_string(layerA) + " and " +
                   std::to_string(layerB));
        return;
    }
    const std::uint32_t a = 1u << layerA, b = 1u << layerB;
    if (ignore) {
        layerIgnore_[layerA] |= b;
        layerIgnore_[layerB] |= a;
    } else {
        layerIgnore_[layerA] &= ~b;
        layerIgnore_[layerB] &= ~a;
    }
    CleanFilteredPairs();
}

bool PhysicsSystem::GetIgnoreLayerCollision(int layerA, int layerB) const {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
    return ((layerIgnore_[layerA] >> layerB) & 1u) != 0;
}

void PhysicsSystem::CleanFilteredPairs() {
    btOverlappingPairCache* cache = bt_->broadphase.getOverlappingPairCache();
    btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphasePair& pair = pairs[i];
        if (!pair.m_algorithm) continue;
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        const Collider* ca = SingleColliderOf(a);
        const Collider* cb = SingleColliderOf(b);
        // Compound pairs are decided per child: rebuild them all.
        if (ca && cb && PairAllowed(*ca, *cb)) continue;
        cache->cleanOverlappingPair(pair, &bt_->dispatcher);
        WakeUnlessFixed(*a);
        WakeUnlessFixed(*b);
    }
}

} // namespace engine
