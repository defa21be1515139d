// Pins the order of lifecycle callbacks for create, activate, deactivate, destroy and scene load.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TestWorld.h"

using namespace engine;

namespace {

// Every probe in every world writes here, in call order, so a test empties it before the part it
// wants to judge.
std::vector<std::string> gCalls;

// Writes each lifecycle callback to gCalls as label, dot, callback name, such as "a1.Awake". The
// label tells apart several probes in one scene.
class Probe : public Component {
    TRIFORM_COMPONENT(Probe, Component)
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override { Log("Update"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    // Makes the label settable from scene text, which the scene load cases use to name their
    // probes.
    static void Describe(TypeBuilder<Probe>& t) { t.Field("label", &Probe::label); }
    std::string label = "p";

private:
    void Log(const char* what) { gCalls.push_back(label + "." + what); }
};

// Only Update is overridden: it must not sit in the other callback lists.
class UpdateOnly : public Component {
    TRIFORM_COMPONENT(UpdateOnly, Component)
    void Update() override { ++updates; }
    // Counts calls directly, so these tests need no log.
    int updates = 0;
};

// Adds a probe to its own object in its first Update.
class SpawnsInUpdate : public Component {
    TRIFORM_COMPONENT(SpawnsInUpdate, Component)
    void Update() override {
        // Update runs every frame, and without this check each one would add another probe.
        if (spawned) return;
        spawned = true;
        gameObject().AddComponent<Probe>();
    }
    bool spawned = false;
};

// Registers the components from the constructor of a static object, before any test runs, so that
// scene text can name them by type.
struct Registered {
    Registered() {
        TypeRegistry::Register<Probe>();
        TypeRegistry::Register<UpdateOnly>();
        TypeRegistry::Register<SpawnsInUpdate>();
    }
} registered;

// Returns the log and leaves it empty. The cases also call it just to throw away the calls made
// during their setup.
std::vector<std::string> Take() { return std::exchange(gCalls, {}); }

using Calls = std::vector<std::string>;

} // namespace

// Each case acts on a new world, and what is left in gCalls afterwards is compared with its list.
// A Take inside a case drops the earlier calls, so its list covers just the step that its name
// describes.
TEST(Lifecycle, CallbackOrderTable) {
    struct Case {
        const char* name;
        // The object is passed by reference and starts as null; cases that need one create it
        // themselves.
        std::function<void(TestWorld&, SceneObject*&)> act;
        Calls expected;
    };
    const std::vector<Case> cases = {
        {"create on active object",
         [](TestWorld& w, SceneObject*& o) { o = w.world.CreateObject("O"); o->AddComponent<Probe>(); },
         {"p.Awake", "p.OnEnable"}},
        {"first frame: start before fixed and update",
         [](TestWorld& w, SceneObject*& o) { o = w.world.CreateObject("O"); o->AddComponent<Probe>(); Take(); w.Step(); },
         {"p.Start", "p.Update", "p.LateUpdate"}},
        {"deactivate",
         [](TestWorld& w, SceneObject*& o) { o = w.world.CreateObject("O"); o->AddComponent<Probe>(); w.Step(); Take(); o->SetActive(false); },
         {"p.OnDisable"}},
        {"reactivate: no second Awake or Start",
         [](TestWorld& w, SceneObject*& o) { o = w.world.CreateObject("O"); o->AddComponent<Probe>(); w.Step(); o->SetActive(false); Take(); o->SetActive(true); w.Step(); },
         {"p.OnEnable", "p.Update", "p.LateUpdate"}},
        {"created during Update: no LateUpdate before its Start in the next frame",
         [](TestWorld& w, SceneObject*& o) { o = w.world.CreateObject("O"); o->AddComponent<SpawnsInUpdate>(); w.Step(); w.Step(); },
         {"p.Awake", "p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}},
        {"create on inactive object waits for activation",
         [](TestWorld& w, SceneObject*& o) { o = w.world.CreateObject("O"); o->SetActive(false); o->AddComponent<Probe>(); w.Step(); Take(); o->SetActive(true); },
         {"p.Awake", "p.OnEnable"}},
        {"destroy is deferred to the end of the frame",
         [](TestWorld& w, SceneObject*& o) { o = w.world.CreateObject("O"); o->AddComponent<Probe>(); w.Step(); Take(); w.world.Destroy(o); gCalls.push_back("marked"); w.Step(); },
         {"marked", "p.OnDisable", "p.OnDestroy"}},
        {"scene load wakes objects in hierarchy order, inactive children stay asleep",
         [](TestWorld& w, SceneObject*&) {
             // An assertion in here leaves only the lambda, and the table's comparison still runs.
             // In the expected list a2 is absent because its object is inactive, while b2 is awake
             // but not enabled: a disabled component on an active object still gets Awake.
             ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [
                 {"name": "A", "components": [{"type": "Probe", "label": "a"}],
                  "children": [{"name": "A1", "components": [{"type": "Probe", "label": "a1"}]},
                               {"name": "A2", "active": false, "components": [{"type": "Probe", "label": "a2"}]}]},
                 {"name": "B", "components": [{"type": "Probe", "label": "b"}, {"type": "Probe", "label": "b2", "enabled": false}]}]})"));
         },
         {"a.Awake", "a.OnEnable", "a1.Awake", "a1.OnEnable", "b.Awake", "b.OnEnable", "b2.Awake"}},
        {"scene switch unloads the old scene before waking the new one",
         [](TestWorld& w, SceneObject*&) {
             ASSERT_TRUE(w.Load(R"({"scene": "S1", "objects": [{"name": "A", "components": [{"type": "Probe", "label": "old"}]}]})", "s1.json"));
             w.Step();
             // Drops the start of the old scene, so the list begins with its unloading.
             Take();
             ASSERT_TRUE(w.Load(R"({"scene": "S2", "objects": [{"name": "A", "components": [{"type": "Probe", "label": "new"}]}]})", "s2.json"));
         },
         {"old.OnDisable", "old.OnDestroy", "new.Awake", "new.OnEnable"}},
    };
    for (const auto& c : cases) {
        TestWorld w(0.02f);
        // Also clears anything logged while the previous case's world was being destroyed.
        gCalls.clear();
        SceneObject* o = nullptr;
        c.act(w, o);
        // Fixed steps run with a 0.02 s frame, so FixedUpdate shows up; drop it for the table.
        Calls got;
        for (auto& s : gCalls)
            if (s.find("FixedUpdate") == std::string::npos) got.push_back(s);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(Lifecycle, FixedStepsFollowScaledTime) {
    // Frames of 0.05 s do not divide evenly into 0.02 s steps. The count is taken over two frames,
    // where the total of 0.1 s does.
    TestWorld w(0.05f);
    SceneObject* o = w.world.CreateObject("O");
    o->AddComponent<Probe>();
    gCalls.clear();
    w.Step(2); // 0.1 s: five 0.02 s steps
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "p.FixedUpdate"), 5);
    gCalls.clear();
    // At scale 0 game time stands still, so no fixed step comes due however many frames pass.
    Time::SetTimeScale(0);
    w.Step(10);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "p.FixedUpdate"), 0);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "p.Update"), 10); // frames go on
}

// A stalled frame (a load, a dragged window) gives every part of the frame the same capped game
// time, so animation and movement cannot run ahead of the physics.
TEST(Lifecycle, AStalledFrameAdvancesGameTimeByTheCapOnly) {
    TestWorld w(2.0f);
    SceneObject* o = w.world.CreateObject("O");
    o->AddComponent<Probe>();
    gCalls.clear();
    w.Step();
    const Clock& k = w.world.clock();
    EXPECT_FLOAT_EQ(k.deltaTime, k.maximumDeltaTime);
    EXPECT_NEAR(k.time, k.maximumDeltaTime, 1e-6);
    EXPECT_NEAR(k.realtime, 2.0, 1e-6); // real time is what it was
    // The small addition guards the cut to a whole number: a quotient that comes out as 4.99999
    // would otherwise count as 4 steps instead of 5.
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "p.FixedUpdate"),
              static_cast<long>(k.maximumDeltaTime / k.fixedDeltaTime + 1e-4f));
}

// Checks two moments: the handles read null right after the Destroy call, before the frame ends,
// and they stay null once new objects sit in the same slots.
TEST(Lifecycle, HandlesReadNullFromTheDestroyCall) {
    TestWorld w;
    SceneObject* o = w.world.CreateObject("O");
    SceneObject* child = w.world.CreateObject("C", &o->transform());
    Ref<SceneObject> ref(o);
    Ref<SceneObject> childRef(child);
    Ref<UpdateOnly> compRef(o->AddComponent<UpdateOnly>());
    // The slot numbers are read while the objects are still alive. The child and the component are
    // included because they go down with the object that holds them.
    const std::uint32_t freedSlots[] = {o->HandleIndex(), child->HandleIndex(), compRef->HandleIndex()};
    EXPECT_TRUE(ref);
    w.world.Destroy(o);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(w.world.Find("O"), nullptr);
    // Destruction is finished at the end of the frame, so the slots become free here and not at
    // the Destroy call.
    w.Step();
    // New objects take the freed slots; every old handle, the child's too, stays null.
    std::vector<SceneObject*> fresh;
    // Three objects for three freed slots. One lands in the slot the component had, so objects and
    // components share the same slot numbers.
    for (int i = 0; i < 3; ++i) fresh.push_back(w.world.CreateObject("N" + std::to_string(i)));
    // Makes sure that the slots really are in use again. Otherwise the null checks below would
    // prove little, as the danger is an old handle that matches on the slot number and reaches the
    // new object.
    for (std::uint32_t slot : freedSlots)
        ASSERT_TRUE(std::any_of(fresh.begin(), fresh.end(), [slot](SceneObject* n) { return n->HandleIndex() == slot; }))
            << "slot " << slot << " not reused";
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(compRef);
    for (SceneObject* n : fresh) EXPECT_TRUE(Ref<SceneObject>(n));
}

TEST(Lifecycle, DisabledComponentSkipsUpdateAndOnlyOverridersAreCalled) {
    TestWorld w;
    SceneObject* o = w.world.CreateObject("O");
    auto* u = o->AddComponent<UpdateOnly>();
    w.Step(3);
    EXPECT_EQ(u->updates, 3);
    u->SetEnabled(false);
    w.Step(3);
    EXPECT_EQ(u->updates, 3);
    u->SetEnabled(true);
    w.Step();
    EXPECT_EQ(u->updates, 4);
    // The type records which callbacks its class overrides, and UpdateOnly overrides Update alone.
    EXPECT_FALSE(TypeOf<UpdateOnly>().Has(kCbFixedUpdate));
    EXPECT_TRUE(TypeOf<UpdateOnly>().Has(kCbUpdate));
}

// The child is marked for destruction twice, by its own call and through its parent. In both
// orders it must be destroyed once and leave nothing behind.
TEST(Lifecycle, ParentAndChildDestroyedInOneFrameInEitherOrder) {
    for (bool childFirst : {true, false}) {
        TestWorld w;
        SceneObject* parent = w.world.CreateObject("P");
        SceneObject* child = w.world.CreateObject("C", &parent->transform());
        // The label is set after Awake and OnEnable have run, so those were logged under the
        // default "p". Clearing the log drops them.
        child->AddComponent<Probe>()->label = "c";
        gCalls.clear();
        if (childFirst) w.world.Destroy(child);
        w.world.Destroy(parent);
        if (!childFirst) w.world.Destroy(child);
        w.Step();
        EXPECT_EQ(w.world.ObjectCount(), 0u);
        EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "c.OnDestroy"), 1);
    }
}

namespace {

// Logs one letter for each BeginFrame, so a frame's walk over the systems reads as a word. The
// hook runs after the letter is written, which lets a test change the list of systems in the
// middle of a walk.
struct PhaseProbe : engine::WorldSystem {
    PhaseProbe(engine::SystemPhase p, char name, std::string& log) : p(p), name(name), log(log) {}
    engine::SystemPhase phase() const override { return p; }
    void BeginFrame() override {
        log += name;
        if (onBegin) onBegin();
    }
    engine::SystemPhase p;
    char name;
    // Held by reference: the string must outlive the probe.
    std::string& log;
    std::function<void()> onBegin;
};

} // namespace

TEST(WorldSystems, WalkByPhaseAndSurviveJoiningOrLeavingMidWalk) {
    using engine::SystemPhase;
    engine::World world;
    std::string log;
    PhaseProbe draw(SystemPhase::Presentation, 'r', log), sim(SystemPhase::Simulation, 's', log),
        ui(SystemPhase::Interface, 'u', log), input(SystemPhase::Input, 'i', log), dev(SystemPhase::Devices, 'd', log),
        sim2(SystemPhase::Simulation, 't', log), late(SystemPhase::Devices, 'l', log);
    // Added out of phase order on purpose, so the result below can come from sorting by phase. The
    // one tie, s and t, is settled by the order of adding.
    for (PhaseProbe* s : {&draw, &sim, &ui, &input, &dev, &sim2}) world.AddSystem(s);
    world.Step(0.01f);
    EXPECT_EQ(log, "diustr"); // same phase keeps the order added

    // The UI leaves during its own call and a device joins ahead of the walk: nobody is skipped
    // or called twice, and the newcomer starts with the next frame.
    ui.onBegin = [&] {
        // The probe takes itself off the list while its own call is still running. It stays alive,
        // as the test owns it.
        world.RemoveSystem(&ui);
        world.AddSystem(&late);
    };
    log.clear();
    world.Step(0.01f);
    // The late device belongs to a phase that this walk has already passed, so its letter is
    // missing, while u is still there from the call that removed it.
    EXPECT_EQ(log, "diustr");
    log.clear();
    world.Step(0.01f);
    // The newcomer follows d, which was added to the same phase earlier, and u is gone.
    EXPECT_EQ(log, "dlistr");
    // The probes are declared after the world and so are destroyed before it, and must be taken
    // out first. The UI probe is not listed because it has already removed itself.
    for (PhaseProbe* s : {&draw, &sim, &input, &dev, &sim2, &late}) world.RemoveSystem(s);
}
