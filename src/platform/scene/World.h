#pragma once
// The running game world: every loaded scene, the callback lists, the indexes for find, the clock,
// the sequences and scheduled calls, and the frame that drives them in a fixed order:
//   input -> fixed steps (FixedUpdate, physics, contacts) -> Start, Update -> sequences and
//   scheduled calls -> animation -> LateUpdate -> draw -> destroy queue, scene switch.
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "platform/scene/FrameProfiler.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"

namespace engine {

class SceneManager;
struct SequencePromise;

// Engine subsystems (physics, animation, input, drawing, audio) hook into the frame through this.
// Where a system sits in the frame's walk: lower phases first, one phase in the order added.
// Devices publish raw input, the virtual layer settles it, the interface routes pointers over
// the settled state, the simulation steps, and presentation draws what the rest produced.
enum class SystemPhase : int { Devices = -300, Input = -200, Interface = -100, Simulation = 0, Presentation = 100 };

class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual SystemPhase phase() const { return SystemPhase::Simulation; }
    virtual void BeginFrame() {}             // poll input
    virtual void FixedStep(float /*dt*/) {}  // after FixedUpdate: step and report contacts
    virtual void Animate(float /*dt*/) {}    // after sequences
    virtual void Draw() {}                   // after LateUpdate
    virtual void EndFrame() {}
    virtual void OnObjectDestroyed(SceneObject& /*object*/) {}
};

class Random {
public:
    static constexpr unsigned kDefaultSeed = 12345;
    void Seed(unsigned seed) { engine_.seed(seed); }
    int Range(int minInclusive, int maxExclusive); // max excluded; returns min when empty
    float Range(float minInclusive, float maxInclusive);
    float Value() { return Range(0.0f, 1.0f); }

private:
    std::mt19937 engine_{kDefaultSeed};
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world of this process (tests may create several in turn; the newest is current).
    static World& Current();
    static World* CurrentOrNull();

    Clock& clock() { return clock_; }
    Random& random() { return random_; }
    SceneManager& scenes() { return *sceneManager_; }
    Scene& activeScene();
    Scene& persistentScene() { return persistentScene_; }

    // Objects made in code join the active scene at once (Awake and OnEnable run now).
    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    void DontDestroyOnLoad(SceneObject* object);

    // Find among active objects of every loaded scene.
    SceneObject* Find(std::string_view nameOrPath) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    std::vector<SceneObject*> FindGameObjectsWithTag(std::string_view tag) const;
    // Every object with the tag, inactive ones too, without copying: for searches every frame.
    const std::vector<SceneObject*>& TaggedObjects(NameId tag) const;
    Component* FindObjectOfType(const TypeInfo& type, bool includeInactive = false) const;
    std::vector<Component*> FindObjectsOfType(const TypeInfo& type, bool includeInactive = false) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        return static_cast<T*>(FindObjectOfType(TypeOf<T>(), includeInactive));
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // One frame of `realDt` seconds; scaled time advances by realDt * timeScale.
    void Step(float realDt);
    void AddSystem(WorldSystem* system);
    void RemoveSystem(WorldSystem* system);
    // The world's own instance of a subsystem, made (and added to the frame) on first use:
    // `world.System<PhysicsSystem>()`. Lives as long as the world.
    template <class T>
    T& System();
    const std::vector<WorldSystem*>& systems() const { return systems_; }
    // Times every phase of the following frames into `profiler` (null: off, the default).
    void SetProfiler(FrameProfiler* profiler) { profiler_ = profiler; }
    std::size_t ObjectCount() const { return objects_.size(); }
    // Grows whenever an object is made, joins the world (a prepared copy taken) or goes: lists of
    // what is in the world (the canvases) search again when it moved, not on every structure change.
    std::uint64_t MembershipVersion() const { return membershipVersion_; }
    // Grows whenever an object joins, leaves, moves in the hierarchy or changes its activation,
    // or a component is added, removed or enabled; the object it happened to and every one above
    // it take the new value (SceneObject::TreeStamp). Walks that cache what they found in a hierarchy
    // (the UI's routing targets) compare stamps instead of walking every frame. Plain field
    // writes do not count.
    std::uint64_t StructureVersion() const { return structureVersion_; }
    void NoteTreeChanged(SceneObject& o);

    // Used by the scene loader: objects built staged join the world here, in hierarchy order.
    SceneObject* CreateStaged(std::string name, Scene* scene, Transform* parent);
    void Attach(SceneObject& root);
    void UnloadScene(Scene& scene);
    void DiscardStaged(SceneObject& root); // a load that failed: delete without callbacks

    // Copies of a template built ahead of play (staged: no callbacks, in no scene yet), so a copy
    // asked for in play is only attached. `key` names the template (its tree); each copy belongs
    // to `scene` and goes, unused, when that scene unloads.
    void AddPrepared(const void* key, Scene& scene, SceneObject& root);
    // One of them placed under `parent` (null: a root of `scene`), still staged; null when none.
    SceneObject* TakePrepared(const void* key, Scene& scene, Transform* parent);
    std::size_t PreparedCount(const void* key) const;
    // Room in the frame's lists (and, for a staged tree, the name, tag and type indexes) for
    // every component of the tree on top of what is there, so switching it on or attaching it
    // in play allocates nothing.
    void MakeRoomFor(SceneObject& root);

    // Sequences and scheduled calls (Component forwards here).
    SequenceId StartSequence(Component& owner, Sequence sequence);
    void StopSequence(Component& owner, SequenceId id);
    void StopSequences(const Component& owner);
    void Schedule(Component& owner, std::function<void()> fn, double delay, double interval, bool repeat);
    void CancelScheduled(const Component& owner);
    bool HasScheduled(const Component& owner) const;
    std::size_t RunningSequenceCount() const;

    // Component plumbing.
    void OnComponentAdded(Component& c);
    void SetComponentEnabled(Component& c, bool enabled);
    void SetObjectActive(SceneObject& o, bool active);
    void Reindex(SceneObject& o, NameId oldName, NameId oldTag);
    void OnReparented(SceneObject& o);

private:
    enum List { kUpdateList, kFixedList, kLateList, kListCount };

    void AwakeAndEnable(SceneObject& o);
    void ActivateTree(SceneObject& o);
    void DeactivateTree(SceneObject& o, bool stopSequences);
    // The objects each nested DeactivateTree switches off (an OnDisable may switch off another
    // tree), kept between calls so a pooled copy going back allocates nothing.
    std::deque<std::vector<SceneObject*>> deactivating_;
    std::size_t deactivateDepth_ = 0;
    void Enable(Component& c);
    void Disable(Component& c);
    void Index(SceneObject& o);
    void Unindex(SceneObject& o);
    void IndexNameAndTag(SceneObject& o);
    void UnindexNameAndTag(SceneObject& o, NameId name, NameId tag);
    void IndexComponent(Component& c);
    void UnindexComponent(Component& c);
    void MarkDestroyed(SceneObject& o);
    void DestroyNow(SceneObject& o);
    void FlushDestroyed();
    void Compact();
    void RunList(List list, void (Component::*fn)());
    void RunStarts();
    void RunSequences();
    void RunScheduled();
    template <class Call>
    void WalkSystems(Call call);
    template <class Call>
    void Timed(FrameProfiler::Work work, Call call);
    void ResumeSequence(std::size_t i);
    SceneObject* FindPath(std::string_view path) const;

    struct RunningSequence {
        Ref<Component> owner;
        Component* ownerRaw;
        SequenceId id;
        std::coroutine_handle<SequencePromise> handle;
        bool cancelled = false;
        bool running = false;
    };
    struct ScheduledCall {
        Ref<Component> owner;
        const Component* ownerRaw;
        std::function<void()> fn;
        double due;
        double interval;
        bool repeat;
        bool cancelled = false;
    };

    World* previous_ = nullptr;
    Clock clock_;
    Random random_;
    std::unique_ptr<SceneManager> sceneManager_;
    Scene persistentScene_;
    std::vector<WorldSystem*> systems_; // by phase
    FrameProfiler* profiler_ = nullptr;
    std::size_t walk_ = 0; // the system the frame is calling, kept right when the list changes
    std::vector<std::unique_ptr<WorldSystem>> ownedSystems_;

    std::vector<SceneObject*> objects_;
    std::vector<std::vector<SceneObject*>> byTag_;  // by tag NameId
    std::vector<std::vector<SceneObject*>> byName_; // by name NameId
    std::vector<std::vector<Component*>> byType_;   // by TypeInfo::index, bases included
    std::vector<Component*> lists_[kListCount];
    std::vector<Component*> startQueue_;
    std::vector<Component*> startBatch_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<SceneObject*> destroyQueue_;
    // Emptied buffers kept for the next removal (a nested one makes its own).
    std::vector<Component*> spareComponents_;
    std::vector<SceneObject*> spareObjects_, spareTree_;
    bool listsDirty_ = false;
    std::uint64_t structureVersion_ = 0;
    std::uint64_t membershipVersion_ = 0;

    struct PreparedCopy {
        const void* key;
        Scene* scene;
        SceneObject* root;
    };
    std::vector<PreparedCopy> prepared_;
    void DiscardPrepared(const Scene* scene); // null: every scene's

    std::vector<RunningSequence> sequences_;
    std::vector<ScheduledCall> scheduled_;
    SequenceId nextSequenceId_ = 1;
};

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (Component* c : FindObjectsOfType(TypeOf<T>(), includeInactive)) out.push_back(static_cast<T*>(c));
    return out;
}

template <class T>
T& World::System() {
    for (const auto& s : ownedSystems_)
        if (auto* t = dynamic_cast<T*>(s.get())) return *t;
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    ownedSystems_.push_back(std::move(owned));
    AddSystem(&ref);
    return ref;
}

// Shorthands for game code.
inline World& TheWorld() { return World::Current(); }
void Destroy(SceneObject* object);
void Destroy(Component* component);

} // namespace engine
