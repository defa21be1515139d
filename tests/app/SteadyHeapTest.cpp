// What play does often makes no heap call once the level is loaded: a copy taken from the pool
// after it was prepared, a form switched on after the level built its tables, a swing arming its
// hit box, a save. Heap calls are counted on this thread (the test binary's allocator counter).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "../../bench/AllocationCounter.h"
#include "GameFixture.h"
#include "combat/ObjectPoolManager.h"
#include "combat/PlayerController.h"
#include "core/VLK_SaveLoad.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Template.h"
#include "platform/services/BackgroundWriter.h"

using namespace engine;

namespace {

// Heap calls this thread makes in `fn`; the call stacks of the first few go to the test's output.
template <typename Fn>
long long HeapCallsIn(Fn&& fn, bool show = true) {
    PrepareAllocationSites();
    gAllocationSiteCount = 0;
    const long long before = tHeapCalls;
    gRecordAllocationSites = true;
    fn();
    gRecordAllocationSites = false;
    const long long calls = tHeapCalls - before;
    const int recorded = std::min(gAllocationSiteCount.load(), 4);
    for (int i = 0; show && i < recorded && calls > 0; ++i) {
        char** names = backtrace_symbols(gAllocationSites[i].frames, gAllocationSites[i].depth);
        std::string stack;
        for (int d = 1; names && d < gAllocationSites[i].depth && d < 9; ++d) stack += std::string("  ") + names[d] + "\n";
        std::free(names);
        std::printf("heap call %d of %lld:\n%s", i + 1, calls, stack.c_str());
    }
    return calls;
}

// A switched-off body with what a form carries: an animator with its controller, a particle system.
SceneObject* SwitchedOffForm(World& w, const char* name) {
    SceneObject* o = w.CreateObject(name);
    o->SetActive(false);
    auto* anim = o->AddComponent<Animator>();
    anim->controller = AnimAssets::LoadController("anim/robot/enemy_melee.controller.json");
    o->AddComponent<ParticleSystem>()->maxParticles = 200;
    return o;
}

// A component on every frame list, with a Start.
class Ticker : public Component {
    TRIFORM_COMPONENT(Ticker, Component)
public:
    int ticks = 0;
    void Start() override {}
    void Update() override { ++ticks; }
    void FixedUpdate() override {}
    void LateUpdate() override {}
};

} // namespace

TEST(SteadyHeap, CopiesPreparedInAFreshWorldAreTakenWithRoomInItsIndexesAndLists) {
    GameFixture f;
    TypeRegistry::Register<Ticker>();
    f.w.Step();
    // A name, a tag and a type the world has not indexed yet, two levels deep.
    const TemplateRef tmpl{"steady/ticker", std::make_shared<const Json>(Json::parse(R"({"name":"FreshTicker","tag":"FreshTag",
      "components":[{"type":"Ticker"}],
      "children":[{"name":"FreshChild","tag":"ChildTag","components":[{"type":"Ticker"},{"type":"Ticker"}]}]})"))};
    ASSERT_TRUE(PrepareCopies(tmpl, 3));
    SceneObject* copies[3] = {};
    EXPECT_EQ(HeapCallsIn([&] {
                  for (SceneObject*& c : copies) c = Instantiate(tmpl, {0, 0, 0}, QuatIdentity());
              }),
              0);
    f.w.Step();
    for (SceneObject* c : copies) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetComponent<Ticker>()->ticks, 1) << "each copy runs in the frame";
    }
    EXPECT_EQ(f.w.world.FindObjectsOfType<Ticker>().size(), 9u);
}

TEST(SteadyHeap, AFormSwitchedOnAfterItsTablesWereBuiltAtLoadAllocatesNothing) {
    GameFixture f;
    // One form switched on and off first: the world's lists have grown to hold a form.
    SceneObject* first = SwitchedOffForm(f.w.world, "First");
    PrepareObjectsAhead(*first);
    first->SetActive(true);
    first->SetActive(false);
    f.w.Step();

    SceneObject* prepared = SwitchedOffForm(f.w.world, "Prepared");
    SceneObject* cold = SwitchedOffForm(f.w.world, "Cold");
    PrepareObjectsAhead(*prepared);
    EXPECT_EQ(HeapCallsIn([&] { prepared->SetActive(true); }), 0);
    // Its tables were the real thing: it plays its default state.
    f.w.Step(2);
    EXPECT_NE(prepared->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).name, NameId{});
    EXPECT_GT(HeapCallsIn([&] { cold->SetActive(true); }, false), 0) << "a form not prepared builds as it wakes";
    // Prepared again once awake, nothing is rebuilt.
    EXPECT_EQ(HeapCallsIn([&] { PrepareObjectsAhead(*prepared); }), 0);
}

TEST(SteadyHeap, ACopyTakenFromThePoolAfterItWasPreparedAllocatesNothing) {
    GameFixture f;
    f.w.world.CreateObject("WeaponSystem")->AddComponent<ObjectPoolManager>();
    const TemplateRef round{"steady/round", std::make_shared<const Json>(Json::parse(R"({"name":"Round","components":[
      {"type":"SphereCollider","radius":0.1,"isTrigger":true},
      {"type":"Rigidbody","useGravity":false},
      {"type":"ParticleSystem","maxParticles":50}],
      "children":[{"name":"Fin","components":[{"type":"BoxCollider","size":[0.1,0.1,0.3]}]},
                  {"name":"Fin","components":[{"type":"BoxCollider","size":[0.3,0.1,0.1]}]}]})"))};
    // Bodies in the world already, as in a level, and as many again that came and went: the
    // physics lists have held more than the copies will add.
    std::vector<SceneObject*> gone;
    for (int i = 0; i < 12; ++i) {
        SceneObject* o = f.w.world.CreateObject("Crate");
        o->transform().SetPosition({static_cast<float>(i) * 3, 0, 10});
        o->AddComponent<BoxCollider>();
        o->AddComponent<Rigidbody>()->isKinematic = true;
        o->AddComponent<ParticleSystem>()->maxParticles = 10;
        for (int k = 0; k < 2; ++k) { // a compound body, as the copies are
            SceneObject* part = f.w.world.CreateObject("Part");
            part->transform().SetParent(&o->transform(), false);
            part->transform().SetLocalPosition({0, 0.5f * static_cast<float>(k + 1), 0});
            part->AddComponent<BoxCollider>();
        }
        if (i >= 4) gone.push_back(o);
    }
    f.w.Step();
    for (SceneObject* o : gone) Destroy(o);
    f.w.Step();
    ObjectPoolManager::Prepare(round, 3);
    ASSERT_EQ(PreparedCopies(round), 3);
    SceneObject* taken[3] = {};
    EXPECT_EQ(HeapCallsIn([&] {
                  for (int i = 0; i < 3; ++i)
                      taken[i] = ObjectPoolManager::Spawn(round, {static_cast<float>(i), 1, 0}, QuatIdentity());
              }),
              0);
    for (SceneObject* o : taken) ASSERT_NE(o, nullptr);
    f.w.Step();
    // Back in the pool and out again.
    for (SceneObject* o : taken) ObjectPoolManager::End(*o);
    f.w.Step();
    EXPECT_EQ(HeapCallsIn([&] { ObjectPoolManager::Spawn(round, {0, 1, 0}, QuatIdentity()); }), 0);
}

TEST(SteadyHeap, ASwingArmsAndDisarmsItsHitBoxWithoutAHeapCall) {
    GameFixture f;
    ASSERT_TRUE(f.StartAt("LocomotionTest"));
    auto* pc = f.w.world.Find("Player")->GetComponent<PlayerController>();
    f.w.Step(20);
    ASSERT_FALSE(pc->HitBox.empty());
    Collider* box = pc->HitBox[0].Get();
    // What an attack state's entry and exit do to the limb's hit box, inside physics steps.
    const auto swing = [&] {
        box->SetEnabled(true);
        f.w.Step();
        box->SetEnabled(false);
    };
    swing(); // the first swing grows what the box needs in the world
    f.w.Step();
    long long calls = 0;
    for (int i = 0; i < 3; ++i) {
        box->SetEnabled(true);
        calls += HeapCallsIn([&] { box->SetEnabled(false); });
        calls += HeapCallsIn([&] { box->SetEnabled(true); });
        box->SetEnabled(false);
    }
    EXPECT_EQ(calls, 0);
}

TEST(SteadyHeap, ASaveInPlayAllocatesNothingOnTheGamesThread) {
    GameFixture f;
    SaveData::Instance = std::make_shared<SaveData>();
    ASSERT_TRUE(VLK_SaveLoad::SaveProgressInBackground());
    ASSERT_TRUE(VLK_SaveLoad::WaitForSaves()); // the first save grows the kept buffers
    SaveData::Instance->Coins = 1234;
    SaveData::Instance->LevelReward[3] = true;
    EXPECT_EQ(HeapCallsIn([] { EXPECT_TRUE(VLK_SaveLoad::SaveProgressInBackground()); }), 0);
    ASSERT_TRUE(VLK_SaveLoad::WaitForSaves());
    // What was written is the record with its digest, as a load reads it.
    auto loaded = std::make_shared<SaveData>();
    SaveData::Instance = loaded;
    VLK_SaveLoad::LoadProgress();
    EXPECT_EQ(SaveData::Instance->Coins, 1234);
    EXPECT_TRUE(SaveData::Instance->LevelReward[3]);
}
