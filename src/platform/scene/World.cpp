/*
 * Carries scene objects and their components from creation through activation to deletion, and
 * drives the frame that calls them. Objects are built staged; Attach then enters them in the name,
 * tag and type indexes and hands an active tree to AwakeAndEnable, and Enable puts components into
 * the callback lists and the start queue. Step walks the systems and those lists in a fixed order.
 * Destroy marks and unindexes at once, while callbacks and freeing wait for FlushDestroyed at the
 * end of the frame. Because callbacks may change what is being walked, the callback lists go by
 * index, switched-off entries become null instead of being erased, and Compact closes the gaps
 * last.
 */
#include "platform/scene/World.h"

#include <algorithm>
#include <chrono>

#include "platform/scene/SceneManager.h"
#include "platform/services/Log.h"

namespace engine {
namespace {

World* gCurrent = nullptr;

// Removes in constant time by moving the last entry into the hole: taking a (slot 0) out of [a, b,
// c] leaves [c, b] with c's slot now 0. Bucket order is therefore not creation order. `slot`
// refers to the removed object's own member, so it is set to -1 last; when that object is itself
// the last entry, the earlier write lands on the same member.
template <class Vec, class T>
void SwapRemove(Vec& bucket, int& slot, T*, int T::*slotMember) {
    if (slot < 0) return;
    auto last = bucket.back();
    bucket[static_cast<std::size_t>(slot)] = last;
    last->*slotMember = slot;
    bucket.pop_back();
    slot = -1;
}

// Growing the outer vector moves the inner ones, so a reference returned here holds only until a
// call with a larger new index.
template <class T>
std::vector<T>& Bucket(std::vector<std::vector<T>>& buckets, std::size_t index) {
    if (index >= buckets.size()) buckets.resize(index + 1);
    return buckets[index];
}

} // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range returns before the engine is touched, so it uses up no draw. The distribution
    // includes both its ends, hence the - 1 below: Range(0, 3) gives 0, 1 or 2.
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine_);
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // Draw over [0, 1] with both ends reachable, then scale.
    const auto u = static_cast<double>(engine_() - std::mt19937::min()) /
                   static_cast<double>(std::mt19937::max() - std::mt19937::min());
    return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * u);
}

World::World() : previous_(gCurrent) {
    // Set before the SceneManager is built, so code run from its constructor already finds this
    // world through Current.
    gCurrent = this;
    persistentScene_.name_ = "DontDestroyOnLoad";
    sceneManager_ = std::make_unique<SceneManager>(*this);
}

World::~World() {
    // Prepared copies are in no scene's roots_, so a walk over the roots would not free them.
    DiscardPrepared(nullptr);
    sceneManager_->UnloadAll();
    UnloadScene(persistentScene_);
    // Owned systems go after the objects, whose components may still call them while dying.
    for (const auto& s : ownedSystems_) RemoveSystem(s.get());
    ownedSystems_.clear();
    // Frames of sequences still running end with the world.
    for (auto& s : sequences_)
        if (s.handle) s.handle.destroy();
    sequences_.clear();
    // Restored last, so callbacks during the teardown above still reach this world. Worlds must
    // end newest first, or previous_ would name one that is gone.
    gCurrent = previous_;
}

// Needs a living world; code that may run without one asks CurrentOrNull.
World& World::Current() { return *gCurrent; }
World* World::CurrentOrNull() { return gCurrent; }

Scene& World::activeScene() { return sceneManager_->active(); }

void World::AddSystem(WorldSystem* system) {
    // upper_bound places the newcomer after the systems of its own phase, which keeps the order of
    // adding within a phase.
    const auto at = std::upper_bound(systems_.begin(), systems_.end(), system->phase(),
                                     [](SystemPhase p, const WorldSystem* s) { return p < s->phase(); });
    const auto index = static_cast<std::size_t>(at - systems_.begin());
    systems_.insert(at, system);
    // Joining ahead of the walk's position: the walk stays on the system it is calling, and the
    // newcomer waits for the next phase of the frame.
    if (index <= walk_ && walk_ < systems_.size() - 1) ++walk_;
}

void World::RemoveSystem(WorldSystem* system) {
    const auto it = std::find(systems_.begin(), systems_.end(), system);
    if (it == systems_.end()) return;
    const auto index = static_cast<std::size_t>(it - systems_.begin());
    systems_.erase(it);
    // Removing A from [A, B, C] while B runs (walk_ 1) leaves [B, C] and walk_ 0; the loop's ++
    // then lands on C instead of skipping it.
    if (index <= walk_) --walk_; // wraps below 0 on purpose: the walk's ++ brings it back
}

// ---- objects -------------------------------------------------------------------------------

SceneObject* World::CreateStaged(std::string name, Scene* scene, Transform* parent) {
    auto* o = new SceneObject(*this, std::move(name));
    if (profiler_) ++profiler_->objectsMade;
    o->treeStamp_ = ++structureVersion_;
    if (parent) NoteTreeChanged(parent->owner_);
    // The object's position in objects_, kept so that DestroyNow can remove it without a search.
    o->worldSlot_ = static_cast<int>(objects_.size());
    objects_.push_back(o);
    ++membershipVersion_;
    // A parent decides the scene and `scene` is then ignored. With neither, the object is in no
    // root list, and whoever made it has to keep track of it.
    o->scene_ = parent ? parent->gameObject().scene_ : scene;
    if (parent) {
        o->transform_.parent_ = parent;
        parent->children_.push_back(&o->transform_);
    } else if (o->scene_) {
        o->scene_->roots_.push_back(o);
    }
    return o;
}

SceneObject* World::CreateObject(std::string name, Transform* parent) {
    SceneObject* o = CreateStaged(std::move(name), &activeScene(), parent);
    Attach(*o);
    return o;
}

// Call it once for a staged tree, after its parent has joined: Index appends without checking, so
// a second call would enter the objects twice. Under an inactive parent the tree is indexed but
// gets no Awake until it is activated.
void World::Attach(SceneObject& root) {
    // Flags and indexes for the whole tree first, so callbacks see a consistent hierarchy.
    auto mark = [this](auto&& self, SceneObject& o) -> void {
        const Transform* p = o.transform_.parent_;
        o.activeInHierarchy_ = o.activeSelf_ && (!p || p->owner_.activeInHierarchy_);
        o.attached_ = true;
        Index(o);
        for (Transform* c : o.transform_.children_) self(self, c->owner_);
    };
    mark(mark, root);
    ++membershipVersion_;
    NoteTreeChanged(root);
    if (root.activeInHierarchy_) AwakeAndEnable(root);
}

void World::AwakeAndEnable(SceneObject& o) {
    if (o.IsDestroyed() || !o.activeInHierarchy_) return;
    // By index, because Awake or OnEnable may add components and reallocate the vector. Each
    // component gets its Awake and OnEnable before the next one gets its Awake.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.IsDestroyed()) continue;
        if (!c.awoken_) {
            // Set before the call, so an Awake that leads back here does not run a second time.
            c.awoken_ = true;
            if (c.type_->Has(kCbAwake)) c.Awake();
        }
        // Tested afresh after Awake, which may have disabled or destroyed the component, switched
        // the object off, or already brought the component live through SetComponentEnabled.
        if (c.enabled_ && !c.live_ && o.activeInHierarchy_ && !c.IsDestroyed()) Enable(c);
    }
    // Children by index: a callback may add or reparent children.
    for (std::size_t i = 0; i < o.transform_.children_.size(); ++i)
        AwakeAndEnable(o.transform_.children_[i]->owner_);
}

void World::OnComponentAdded(Component& c) {
    SceneObject& o = *c.owner_;
    NoteTreeChanged(o);
    // A staged object's components are indexed and woken later by Attach; those of an inactive
    // object are indexed now and woken when it is activated.
    if (!o.attached_) return;
    IndexComponent(c);
    if (!o.activeInHierarchy_) return;
    c.awoken_ = true;
    if (c.type_->Has(kCbAwake)) c.Awake();
    if (c.enabled_ && !c.live_ && o.activeInHierarchy_ && !c.IsDestroyed()) Enable(c);
}

// Expects a component that is not live, since the list slots are overwritten. OnEnable comes last,
// so one that disables its component again finds the slots filled and Disable can undo them.
void World::Enable(Component& c) {
    c.live_ = true;
    if (profiler_) ++profiler_->componentsEnabled;
    // In the order of World::List, since the loop index picks both the bit and the list.
    static constexpr CallbackBit kBits[kListCount] = {kCbUpdate, kCbFixedUpdate, kCbLateUpdate};
    for (int l = 0; l < kListCount; ++l) {
        if (!c.type_->Has(kBits[l])) continue;
        c.listSlot_[l] = static_cast<int>(lists_[l].size());
        lists_[l].push_back(&c);
    }
    // Start runs once in a component's life: enabling it again queues it only if it neither
    // started nor is still waiting.
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        startQueue_.push_back(&c);
    }
    if (c.type_->Has(kCbOnEnable)) c.OnEnable();
}

void World::Disable(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    for (int l = 0; l < kListCount; ++l) {
        if (c.listSlot_[l] < 0) continue;
        // Nulled, not erased, because RunList may be in the middle of this list and erasing would
        // shift entries under its index. A waiting Start stays queued; RunStarts drops it when
        // live_ is false.
        lists_[l][static_cast<std::size_t>(c.listSlot_[l])] = nullptr;
        c.listSlot_[l] = -1;
        listsDirty_ = true;
    }
    if (c.type_->Has(kCbOnDisable)) c.OnDisable();
}

void World::SetComponentEnabled(Component& c, bool enabled) {
    c.enabled_ = enabled;
    SceneObject& o = *c.owner_;
    NoteTreeChanged(o);
    if (!o.attached_ || !o.activeInHierarchy_) return;
    if (enabled) {
        // An earlier component's Awake may enable this one before AwakeAndEnable reaches it. It is
        // woken here, and the later visit then skips it by awoken_ and live_.
        if (!c.awoken_) {
            c.awoken_ = true;
            if (c.type_->Has(kCbAwake)) c.Awake();
        }
        if (!c.live_ && c.enabled_) Enable(c);
    } else {
        Disable(c);
    }
}

void World::SetObjectActive(SceneObject& o, bool active) {
    o.activeSelf_ = active;
    if (!o.attached_) return;
    const Transform* p = o.transform_.parent_;
    const bool now = active && (!p || p->owner_.activeInHierarchy_);
    // Callbacks follow the effective state only. Switching a child on under an inactive parent
    // just records activeSelf_, which ActivateTree reads when the parent comes on.
    if (now == o.activeInHierarchy_) return;
    NoteTreeChanged(o);
    if (now) ActivateTree(o);
    else DeactivateTree(o, true);
}

void World::ActivateTree(SceneObject& root) {
    auto mark = [](auto&& self, SceneObject& o) -> void {
        const Transform* p = o.transform_.parent_;
        o.activeInHierarchy_ = o.activeSelf_ && (!p || p->owner_.activeInHierarchy_);
        // A child whose own switch is off stays off, and so does everything below it. The flags
        // are settled for the whole tree before the first callback.
        if (!o.activeInHierarchy_) return;
        for (Transform* c : o.transform_.children_) self(self, c->owner_);
    };
    mark(mark, root);
    AwakeAndEnable(root);
}

void World::DeactivateTree(SceneObject& root, bool stopSequences) {
    if (deactivating_.size() <= deactivateDepth_) deactivating_.emplace_back();
    // A reference is sound because a deque's emplace_back leaves its elements in place: an
    // OnDisable that switches off another tree adds a buffer at the next depth without disturbing
    // this one.
    std::vector<SceneObject*>& changed = deactivating_[deactivateDepth_];
    changed.clear();
    ++deactivateDepth_;
    auto mark = [&changed](auto&& self, SceneObject& o) -> void {
        // Nothing below an inactive object is active, so the walk can stop here.
        if (!o.activeInHierarchy_) return;
        o.activeInHierarchy_ = false;
        changed.push_back(&o);
        for (Transform* c : o.transform_.children_) self(self, c->owner_);
    };
    mark(mark, root);
    for (SceneObject* o : changed) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (stopSequences) {
                StopSequences(c);
            }
            Disable(c);
        }
    }
    --deactivateDepth_;
}

// The whole chain takes one new number, while siblings keep their older stamps. The cost grows
// with the depth of the object, not with the size of its subtree.
void World::NoteTreeChanged(SceneObject& o) {
    // The object and every one above it: a walk can tell which subtrees stayed as they were.
    const std::uint64_t stamp = ++structureVersion_;
    for (SceneObject* at = &o;; at = &at->transform_.parent_->owner_) {
        at->treeStamp_ = stamp;
        if (!at->transform_.parent_) break;
    }
}

// Reads the parent link as it stands, so the link must be changed before the call. Callbacks run
// only when the move alters the effective activation.
void World::OnReparented(SceneObject& o) {
    NoteTreeChanged(o); // the children lists changed, whatever the activation does
    if (!o.attached_ || o.IsDestroyed()) return;
    const Transform* p = o.transform_.parent_;
    const bool now = o.activeSelf_ && (!p || p->owner_.activeInHierarchy_);
    if (now == o.activeInHierarchy_) return;
    if (now) ActivateTree(o);
    else DeactivateTree(o, true);
}

void World::DontDestroyOnLoad(SceneObject* object) {
    if (!object || object->IsDestroyed()) return;
    // The whole hierarchy moves, not just the object given. Leaving the old scene's roots_ is what
    // spares it, since UnloadScene destroys what it finds there.
    SceneObject& root = object->transform_.root()->owner_;
    if (root.scene_ == &persistentScene_) return;
    if (root.scene_) std::erase(root.scene_->roots_, &root);
    auto move = [this](auto&& self, SceneObject& o) -> void {
        o.scene_ = &persistentScene_;
        for (Transform* c : o.transform_.children_) self(self, c->owner_);
    };
    move(move, root);
    persistentScene_.roots_.push_back(&root);
}

// ---- indexes -------------------------------------------------------------------------------

void World::IndexNameAndTag(SceneObject& o) {
    auto& tags = Bucket(byTag_, o.tag_);
    o.tagSlot_ = static_cast<int>(tags.size());
    tags.push_back(&o);
    auto& names = Bucket(byName_, o.nameId_);
    o.nameSlot_ = static_cast<int>(names.size());
    names.push_back(&o);
}

// Takes the ids as arguments because Reindex calls it when the object may already carry its new
// name or tag, while its slots still belong to the old buckets.
void World::UnindexNameAndTag(SceneObject& o, NameId name, NameId tag) {
    if (o.tagSlot_ >= 0) SwapRemove(byTag_[tag], o.tagSlot_, &o, &SceneObject::tagSlot_);
    if (o.nameSlot_ >= 0) SwapRemove(byName_[name], o.nameSlot_, &o, &SceneObject::nameSlot_);
}

void World::Index(SceneObject& o) {
    IndexNameAndTag(o);
    for (auto& c : o.components_) IndexComponent(*c);
}

void World::Unindex(SceneObject& o) {
    UnindexNameAndTag(o, o.nameId_, o.tag_);
    for (auto& c : o.components_) UnindexComponent(*c);
}

void World::IndexComponent(Component& c) {
    int depth = 0;
    // One entry per type up the chain, the component's own type at depth 0 and its base at depth
    // 1, up to kIndexedTypeDepth. A search for a base type thus reads a single bucket.
    for (const TypeInfo* t = c.type_; t && depth < Component::kIndexedTypeDepth; t = t->parent, ++depth) {
        auto& bucket = Bucket(byType_, t->index);
        c.typeSlot_[depth] = static_cast<int>(bucket.size());
        bucket.push_back(&c);
    }
}

void World::UnindexComponent(Component& c) {
    int depth = 0;
    for (const TypeInfo* t = c.type_; t && depth < Component::kIndexedTypeDepth; t = t->parent, ++depth) {
        int& slot = c.typeSlot_[depth];
        if (slot < 0) continue;
        auto& bucket = byType_[t->index];
        Component* last = bucket.back();
        bucket[static_cast<std::size_t>(slot)] = last;
        // The moved component sits in this bucket at the depth of this type in its own chain.
        int lastDepth = 0;
        // The two depths can differ: removing a component of type D from the bucket of its base B
        // uses its slot 1, but if the last entry is a plain B, the slot to update there is number
        // 0.
        for (const TypeInfo* lt = last->type_; lt && lt != t; lt = lt->parent) ++lastDepth;
        last->typeSlot_[lastDepth] = slot;
        bucket.pop_back();
        slot = -1;
    }
}

// Call it after the object's name or tag has changed: the new entries are made from its current
// ids.
void World::Reindex(SceneObject& o, NameId oldName, NameId oldTag) {
    UnindexNameAndTag(o, oldName, oldTag);
    IndexNameAndTag(o);
}

SceneObject* World::FindPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // "/Root/Arm/Hand" loses its leading slash and splits into the root name "Root" and the rest
    // "Arm/Hand". "Root/" has an empty rest and names the root itself.
    const auto slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    const NameId id = InternName(rootName);
    // An id can lie past the end when no indexed object has needed a bucket that high.
    if (id >= byName_.size()) return nullptr;
    for (SceneObject* o : byName_[id]) {
        // Only roots may start a path. Several can share the name, so the search goes on until one
        // of them leads to an active object.
        if (o->transform_.parent_) continue;
        Transform* t = rest.empty() ? &o->transform_ : o->transform_.Find(rest);
        if (t && t->owner_.activeInHierarchy_) return &t->owner_;
    }
    return nullptr;
}

SceneObject* World::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) return FindPath(nameOrPath);
    const NameId id = InternName(nameOrPath);
    if (id >= byName_.size()) return nullptr;
    // With several active matches the first in the bucket wins, and SwapRemove may have reordered
    // it, so callers can't count on the oldest.
    for (SceneObject* o : byName_[id])
        if (o->activeInHierarchy_) return o;
    return nullptr;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    const NameId id = InternName(tag);
    if (id >= byTag_.size()) return nullptr;
    for (SceneObject* o : byTag_[id])
        if (o->activeInHierarchy_) return o;
    return nullptr;
}

std::vector<SceneObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    const NameId id = InternName(tag);
    if (id >= byTag_.size()) return out;
    for (SceneObject* o : byTag_[id])
        if (o->activeInHierarchy_) out.push_back(o);
    return out;
}

// This is the live bucket. Destroying or retagging one of its objects during a loop moves the last
// entry into the hole, and a new tag may move the buckets themselves, so don't keep the reference.
const std::vector<SceneObject*>& World::TaggedObjects(NameId tag) const {
    static const std::vector<SceneObject*> kNone;
    return tag < byTag_.size() ? byTag_[tag] : kNone;
}

Component* World::FindObjectOfType(const TypeInfo& type, bool includeInactive) const {
    if (type.index >= byType_.size()) return nullptr;
    for (Component* c : byType_[type.index])
        if (includeInactive || c->owner_->activeInHierarchy_) return c;
    return nullptr;
}

std::vector<Component*> World::FindObjectsOfType(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    if (type.index >= byType_.size()) return out;
    for (Component* c : byType_[type.index])
        if (includeInactive || c->owner_->activeInHierarchy_) out.push_back(c);
    return out;
}

// ---- destroy -------------------------------------------------------------------------------

void World::Destroy(SceneObject* object) {
    if (!object || object->IsDestroyed()) return;
    MarkDestroyed(*object);
    destroyQueue_.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->IsDestroyed()) return;
    StopSequences(*component);
    CancelScheduled(*component);
    NoteTreeChanged(*component->owner_);
    if (component->owner_->attached_) UnindexComponent(*component);
    // It may still sit in the callback lists until the flush; RunList and RunStarts skip it by
    // IsDestroyed.
    component->ReleaseHandle();
    componentDestroyQueue_.push_back(component);
}

void World::MarkDestroyed(SceneObject& o) {
    NoteTreeChanged(o);
    // Components destroyed one by one earlier have type slots of -1, so unindexing them again does
    // nothing.
    if (o.attached_) Unindex(o);
    for (auto& c : o.components_) {
        StopSequences(*c);
        CancelScheduled(*c);
        c->ReleaseHandle();
    }
    o.ReleaseHandle();
    for (Transform* c : o.transform_.children_)
        if (!c->owner_.IsDestroyed()) MarkDestroyed(c->owner_);
}

void World::DestroyNow(SceneObject& root) {
    // Callbacks first for the whole tree, then unlink and free.
    NoteTreeChanged(root);
    std::vector<SceneObject*> tree = std::move(spareTree_); // keeps its capacity from the last time
    tree.clear();
    auto collect = [&tree](auto&& self, SceneObject& o) -> void {
        tree.push_back(&o);
        for (Transform* c : o.transform_.children_) self(self, c->owner_);
    };
    collect(collect, root);
    // Each stage finishes for the whole tree before the next begins, so an OnDestroy finds every
    // object still allocated and its components disabled. Disable also empties the list slots that
    // would otherwise point to freed components.
    for (SceneObject* o : tree)
        for (std::size_t i = 0; i < o->components_.size(); ++i) Disable(*o->components_[i]);
    for (SceneObject* o : tree)
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            // OnDestroy answers Awake: components that never woke don't get it, and clearing
            // awoken_ keeps it from running twice.
            if (c.awoken_ && c.type_->Has(kCbOnDestroy)) c.OnDestroy();
            c.awoken_ = false;
        }
    for (std::size_t i = 0; i < systems_.size(); ++i)
        for (SceneObject* o : tree) systems_[i]->OnObjectDestroyed(*o);

    if (Transform* p = root.transform_.parent_) std::erase(p->children_, &root.transform_);
    else if (root.scene_) std::erase(root.scene_->roots_, &root);
    // collect put parents before children, so going backwards frees children first.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        SceneObject* o = *it;
        // The start queue holds raw pointers, so waiting components must leave it before they are
        // freed.
        for (auto& c : o->components_)
            if (c->startQueued_) std::erase(startQueue_, c.get());
        const int slot = o->worldSlot_;
        SceneObject* last = objects_.back();
        objects_[static_cast<std::size_t>(slot)] = last;
        last->worldSlot_ = slot;
        objects_.pop_back();
        ++membershipVersion_;
        // The children were deleted in earlier rounds, so these pointers are dead by now.
        o->transform_.children_.clear();
        if (profiler_) ++profiler_->objectsDestroyed;
        delete o;
    }
    tree.clear();
    spareTree_ = std::move(tree);
}

// Staged components were never woken or live, so DestroyNow runs none of their callbacks; the
// systems still get OnObjectDestroyed.
void World::DiscardStaged(SceneObject& root) {
    MarkDestroyed(root);
    DestroyNow(root);
}

void World::FlushDestroyed() {
    // OnDestroy may destroy more; loop until quiet.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // The queues swap with spare buffers, so a removal in steady play allocates nothing.
        std::vector<Component*> comps = std::move(spareComponents_);
        comps.clear();
        // The swap leaves an empty queue behind, so what callbacks destroy during this round goes
        // to the next one.
        comps.swap(componentDestroyQueue_);
        for (Component* c : comps) {
            SceneObject& o = *c->owner_;
            if (o.IsDestroyed()) continue; // goes with its object below
            Disable(*c);
            if (c->awoken_ && c->type_->Has(kCbOnDestroy)) c->OnDestroy();
            if (c->startQueued_) std::erase(startQueue_, c);
            // This frees the component, so its callbacks and its removal from the start queue have
            // to come first.
            std::erase_if(o.components_, [c](const auto& p) { return p.get() == c; });
            NoteTreeChanged(o);
        }
        comps.clear();
        spareComponents_ = std::move(comps);
        std::vector<SceneObject*> objs = std::move(spareObjects_);
        objs.clear();
        objs.swap(destroyQueue_);
        // A destroyed parent is queued too (Destroy marks whole subtrees): the child goes with it.
        // Sort out the roots before freeing anything.
        std::erase_if(objs, [](SceneObject* o) {
            // After Destroy(child) and then Destroy(parent) the queue holds both. Only the parent
            // is kept, since its DestroyNow frees the child too. Checking the direct parent is
            // enough because marking covers whole subtrees.
            const Transform* p = o->transform_.parent_;
            return p && p->owner_.IsDestroyed();
        });
        for (SceneObject* o : objs) DestroyNow(*o);
        objs.clear();
        spareObjects_ = std::move(objs);
    }
}

namespace {
constexpr CallbackBit kListBits[] = {kCbUpdate, kCbFixedUpdate, kCbLateUpdate}; // by World::List
} // namespace

void World::MakeRoomFor(SceneObject& root) {
    // Counted by index (a new name or type grows the outer lists), then reserved once a bucket.
    struct Room {
        int list; // 0 tags, 1 names, 2 types
        std::size_t index, count;
    };
    std::vector<Room> room;
    std::size_t perList[kListCount] = {}, components = 0;
    const auto count = [&room](int list, std::size_t index) {
        for (Room& r : room)
            if (r.list == list && r.index == index) return void(++r.count);
        room.push_back({list, index, 1});
    };
    // An attached tree is in the name, tag and type indexes already and needs room only in the
    // frame's lists.
    const bool staged = !root.attached_;
    const auto walk = [&](auto&& self, SceneObject& o) -> void {
        if (staged) {
            count(0, o.tag_);
            count(1, o.nameId_);
        }
        for (const auto& c : o.components_) {
            // What is in the lists already (awake and on) needs no more room.
            if (!c->live_) {
                components += !c->started_ && !c->startQueued_;
                for (int l = 0; l < kListCount; ++l) perList[l] += c->type_->Has(kListBits[l]);
            }
            int depth = 0;
            for (const TypeInfo* t = c->type_; staged && t && depth < Component::kIndexedTypeDepth; t = t->parent, ++depth)
                count(2, t->index);
        }
        for (Transform* child : o.transform_.children_) self(self, child->owner_);
    };
    walk(walk, root);
    const auto grow = [](auto& bucket, std::size_t n) {
        // Adds to the capacity, not to the size, so room set aside for earlier trees isn't counted
        // twice: size 10, capacity 16 and n 4 reserve 20, leaving the earlier 6 spare places
        // untouched.
        if (n > 0) bucket.reserve(std::max(bucket.capacity(), bucket.size()) + n);
    };
    for (const Room& r : room) {
        if (r.list == 2) grow(Bucket(byType_, r.index), r.count);
        else grow(Bucket(r.list == 0 ? byTag_ : byName_, r.index), r.count);
    }
    for (int l = 0; l < kListCount; ++l) grow(lists_[l], perList[l]);
    // The start queue trades buffers with its batch each frame: both need the room.
    grow(startQueue_, components);
    grow(startBatch_, components);
}

void World::AddPrepared(const void* key, Scene& scene, SceneObject& root) {
    prepared_.push_back({key, &scene, &root});
    MakeRoomFor(root);
    // Room for the copies among the scene's roots now, so taking one in play allocates nothing.
    std::size_t copies = 0;
    // Includes the copy just added: with 5 roots and 3 copies waiting for this scene, room is made
    // for 8.
    for (const PreparedCopy& p : prepared_) copies += p.scene == &scene;
    scene.roots_.reserve(scene.roots_.size() + copies);
}

// The newest match goes first, which keeps the erase near the end of the vector. The copy comes
// back unattached, so the caller still has to Attach it.
SceneObject* World::TakePrepared(const void* key, Scene& scene, Transform* parent) {
    for (auto it = prepared_.rbegin(); it != prepared_.rend(); ++it) {
        if (it->key != key || it->scene != &scene) continue;
        SceneObject* root = it->root;
        prepared_.erase(std::next(it).base());
        if (parent) {
            root->transform_.SetParent(parent, false); // takes the parent's scene with it
        } else {
            auto rehome = [&scene](auto&& self, SceneObject& o) -> void {
                o.scene_ = &scene;
                for (Transform* c : o.transform_.children_) self(self, c->owner_);
            };
            rehome(rehome, *root);
            scene.roots_.push_back(root);
        }
        return root;
    }
    return nullptr;
}

// Counts the copies for all scenes together, while TakePrepared hands out only those of the scene
// it is given.
std::size_t World::PreparedCount(const void* key) const {
    std::size_t n = 0;
    for (const PreparedCopy& p : prepared_) n += p.key == key;
    return n;
}

void World::DiscardPrepared(const Scene* scene) {
    // Never attached: they go without callbacks, as a failed load's objects do.
    std::erase_if(prepared_, [this, scene](const PreparedCopy& p) {
        if (scene && p.scene != scene) return false;
        DiscardStaged(*p.root);
        return true;
    });
}

void World::UnloadScene(Scene& scene) {
    DiscardPrepared(&scene);
    // DestroyNow takes the root out of roots_, which moves the loop on; roots that callbacks add
    // to this scene meanwhile are unloaded as well.
    while (!scene.roots_.empty()) {
        SceneObject* root = scene.roots_.back();
        if (!root->IsDestroyed()) MarkDestroyed(*root);
        std::erase(destroyQueue_, root);
        DestroyNow(*root);
    }
}

// ---- the frame -----------------------------------------------------------------------------

void World::RunList(List list, void (Component::*fn)()) {
    auto& l = lists_[list];
    const std::size_t n = l.size(); // components enabled during this pass start next frame
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = l[i];
        // The list can't shrink during the pass, since Disable only nulls entries. Components that
        // became live after the last RunStarts are passed over until their Start has run.
        if (c && !c->IsDestroyed() && c->started_) (c->*fn)();
    }
}

void World::RunStarts() {
    // Starts may enable further components, which land in the emptied queue and are taken by the
    // next round before this returns.
    while (!startQueue_.empty()) {
        startBatch_.swap(startQueue_);
        for (std::size_t i = 0; i < startBatch_.size(); ++i) {
            Component* c = startBatch_[i];
            if (!c) continue;
            // Cleared even if Start is skipped, so a component disabled while waiting can be
            // queued again by its next Enable.
            c->startQueued_ = false;
            if (c->started_ || !c->live_ || c->IsDestroyed()) continue;
            c->started_ = true;
            if (c->type_->Has(kCbStart)) c->Start();
        }
        startBatch_.clear();
    }
}

// Moves entries and rewrites their slots, so it must not run while a list is being walked; Step
// calls it last in the end-of-frame work. [a, null, b] becomes [a, b] with b's slot 1, keeping the
// order.
void World::Compact() {
    if (!listsDirty_) return;
    for (int l = 0; l < kListCount; ++l) {
        auto& list = lists_[l];
        std::size_t w = 0;
        for (std::size_t r = 0; r < list.size(); ++r) {
            Component* c = list[r];
            if (!c) continue;
            c->listSlot_[l] = static_cast<int>(w);
            list[w++] = c;
        }
        list.resize(w);
    }
    listsDirty_ = false;
}

namespace {

using ProfileClock = std::chrono::steady_clock;

double Since(ProfileClock::time_point start) { return std::chrono::duration<double>(ProfileClock::now() - start).count(); }

} // namespace

template <class Call>
void World::WalkSystems(Call call) {
    if (!profiler_) {
        // The index is a member so that AddSystem and RemoveSystem can correct it during a call.
        // For that reason only one walk may run at a time.
        for (walk_ = 0; walk_ < systems_.size(); ++walk_) call(*systems_[walk_]);
        return;
    }
    for (walk_ = 0; walk_ < systems_.size(); ++walk_) {
        // Kept aside because the call may change the list and shift walk_, and the time belongs to
        // the system that was called.
        WorldSystem* system = systems_[walk_];
        const auto start = ProfileClock::now();
        call(*system);
        profiler_->Add(system, Since(start));
    }
}

template <class Call>
void World::Timed(FrameProfiler::Work work, Call call) {
    if (!profiler_) return call();
    const auto start = ProfileClock::now();
    call();
    profiler_->Add(work, Since(start));
}

// Systems are walked by index: a callback inside one may make the first instance of another.
void World::Step(float realDt) {
    Clock& k = clock_;
    k.unscaledDeltaTime = realDt;
    // The cap applies to scaled time only: with a scale of 1 and a maximum of 0.1, a stall of 0.5
    // s moves time by 0.1 but realtime by 0.5.
    k.deltaTime = std::min(realDt * k.timeScale, k.maximumDeltaTime);
    k.realtime += realDt;
    k.time += k.deltaTime;
    ++k.frameCount;
    if (profiler_) ++profiler_->frames;

    WalkSystems([](WorldSystem& s) { s.BeginFrame(); });
    Timed(FrameProfiler::Work::Starts, [&] { RunStarts(); });

    k.fixedAccumulator += k.deltaTime;
    const float frameDelta = k.deltaTime;
    // With a fixed step of 0.02 and a frame of 0.05, two steps run and 0.01 carries over to the
    // next frame. The small margin keeps rounding from delaying a step that is due, and a fixed
    // step of zero or less turns the loop off instead of never ending it.
    while (k.fixedDeltaTime > 0 && k.fixedAccumulator + 1e-7 >= k.fixedDeltaTime) {
        k.fixedAccumulator -= k.fixedDeltaTime;
        k.fixedTime += k.fixedDeltaTime;
        k.inFixedStep = true;
        if (profiler_) ++profiler_->fixedSteps;
        // FixedUpdate and the systems' FixedStep see the fixed step as deltaTime; the frame's own
        // value is put back before Start runs.
        k.deltaTime = k.fixedDeltaTime;
        Timed(FrameProfiler::Work::FixedUpdate, [&] { RunList(kFixedList, &Component::FixedUpdate); });
        WalkSystems([&](WorldSystem& s) { s.FixedStep(k.fixedDeltaTime); });
        k.inFixedStep = false;
        k.deltaTime = frameDelta;
        Timed(FrameProfiler::Work::Starts, [&] { RunStarts(); });
    }

    Timed(FrameProfiler::Work::Starts, [&] { RunStarts(); });
    Timed(FrameProfiler::Work::Update, [&] { RunList(kUpdateList, &Component::Update); });
    Timed(FrameProfiler::Work::SequencesAndCalls, [&] {
        RunSequences();
        RunScheduled();
    });
    WalkSystems([&](WorldSystem& s) { s.Animate(k.deltaTime); });
    Timed(FrameProfiler::Work::LateUpdate, [&] { RunList(kLateList, &Component::LateUpdate); });
    WalkSystems([](WorldSystem& s) { s.Draw(); });

    Timed(FrameProfiler::Work::EndOfFrame, [&] {
        FlushDestroyed();
        sceneManager_->EndOfFrame();
        // The scene switch may queue more to destroy. Compact follows both flushes because
        // disabling what they remove leaves new gaps.
        FlushDestroyed();
        Compact();
    });
    WalkSystems([](WorldSystem& s) { s.EndFrame(); });
}

// Goes through the object's own world, which need not be the current one; null is ignored.
void Destroy(SceneObject* object) {
    if (object) object->world().Destroy(object);
}

void Destroy(Component* component) {
    if (component) component->gameObject().world().Destroy(component);
}

} // namespace engine
