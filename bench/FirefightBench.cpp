// A firefight, one frame each: 100 armed enemies in a ring round the robot, each turning to it
// and firing homing rockets (about 500 in the air at once), split into what the rounds, the
// enemies' aiming and the physics queries cost; the heap allocations per shot with the pool (should
// be none); and the cost per round as the rounds in the air grow from 100 to 5,000.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <valgrind/callgrind.h>

#include "AllocationCounter.h"
#include "app/TypeRegistration.h"
#include "combat/AILook.h"
#include "combat/HealthManager.h"
#include "combat/MoverBullet.h"
#include "combat/MoverMissile.h"
#include "combat/ObjectPoolManager.h"
#include "combat/WeaponController.h"
#include "combat/WeaponLauncher.h"
#include "level/EnemyHealthManager.h"
#include "platform/input/VirtualInput.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

using namespace engine;

namespace {

constexpr int kGunners = 100;
constexpr float kGrid = 12; // metres between the rounds-alone launchers
constexpr float kRing = 50; // the rockets fly 22 m before they burst, well short of the robot

TemplateRef Template(const char* path) { return TemplateRef{path, TemplateLibrary::Get(path)}; }

struct Range {
    LogCapture log;
    VirtualInput input;
    World world;
    bool ok = false;
    std::vector<WeaponLauncher*> launchers;
    Range() {
        app::RegisterAllTypes();
        world.AddSystem(&input);
        ok = world.scenes().LoadBuildList() && world.scenes().LoadNow("LocomotionTest");
        if (!ok) {
            for (const auto& line : log.Lines()) std::fprintf(stderr, "%s\n", line.text.c_str());
            return;
        }
        world.Find("Player")->GetComponent<HealthManager>()->playerHealth = 1e9f;
        world.CreateObject("WeaponSystem")->AddComponent<ObjectPoolManager>();
    }
    ~Range() { world.RemoveSystem(&input); }
    void Settle(int frames) {
        for (int i = 0; i < frames; ++i) world.Step(1 / 60.0f);
    }
    int LiveRounds() const {
        return static_cast<int>(world.FindObjectsOfType<MoverBullet>().size() + world.FindObjectsOfType<MoverMissile>().size());
    }
    int Shots() const {
        int n = 0;
        for (const WeaponLauncher* l : launchers) n += l->shotCount();
        return n;
    }
};

// 100 gunners on a ring facing the robot. `rounds`: they fire the gunner car's homing rockets, else a launcher
// without ammunition (aiming and fire control alone); `aiming`: their AILook runs.
void Gunners(Range& r, bool rounds, bool aiming) {
    const TemplateRef rocket = Template("weapons/enemy_rocket");
    for (int i = 0; i < kGunners; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / kGunners;
        SceneObject* e = r.world.CreateObject("Gunner");
        e->SetTag("Enemy");
        e->SetLayer(10);
        e->transform().SetPosition({kRing * std::sin(a), 0, kRing * std::cos(a)});
        e->transform().SetRotation(LookRotation({-std::sin(a), 0, -std::cos(a)}));
        e->AddComponent<CapsuleCollider>()->center = {0, 0.9f, 0};
        e->AddComponent<EnemyHealthManager>();
        SceneObject* gun = r.world.CreateObject("Gun");
        gun->transform().SetParent(&e->transform());
        gun->transform().SetLocalPosition({0, 1.2f, 0.6f});
        auto* l = gun->AddComponent<WeaponLauncher>();
        if (rounds) l->Missile = rocket;
        l->InfinityAmmo = true;
        l->FireRate = 0.1f; // a rocket every 0.2 s, bursting after 1 s: 500 in the air
        l->MaxAimRange = 60;
        l->IgnoreTag = {"Enemy", "EnemyCar"};
        r.launchers.push_back(l);
        e->AddComponent<WeaponController>()->TargetTag = {"Player"};
        auto* look = e->AddComponent<AILook>();
        look->TargetTag = {"Player"};
        look->Distance = 200;
        if (!aiming) look->SetEnabled(false);
    }
}

void Measure(benchmark::State& state, Range& r, int shotsBefore, long long allocsBefore) {
    long long frames = 0;
    for (auto _ : state) {
        r.world.Step(1 / 60.0f);
        ++frames;
    }
    const int shots = r.Shots() - shotsBefore;
    state.counters["live rounds"] = r.LiveRounds();
    state.counters["shots/frame"] = static_cast<double>(shots) / static_cast<double>(std::max<long long>(frames, 1));
    state.counters["allocs/frame"] =
        static_cast<double>(gAllocations.load() - allocsBefore) / static_cast<double>(std::max<long long>(frames, 1));
    if (shots > 0) state.counters["allocs/shot"] = static_cast<double>(gAllocations.load() - allocsBefore) / shots;
}

// arg 0: the whole firefight; 1: the gunners aim and pull the trigger with nothing to fire;
// 2: the same scene with the gunners idle.
void Firefight(benchmark::State& state) {
    Range r;
    if (!r.ok) {
        state.SkipWithError("the scene did not load");
        return;
    }
    const int mode = static_cast<int>(state.range(0));
    Gunners(r, mode == 0, mode != 2);
    r.Settle(600); // rounds in the air, pools filled (impact effects live 3 s)
    Measure(state, r, r.Shots(), gAllocations.load());
}

// Rounds alone: launchers on a grid, each fired by hand every frame up and out, so a stream of
// 60 of the car's tracer rounds a launcher is in the air (1 s each) and no two streams cross.
void Rounds(benchmark::State& state) {
    Range r;
    if (!r.ok) {
        state.SkipWithError("the scene did not load");
        return;
    }
    const int wanted = static_cast<int>(state.range(0));
    const int count = std::max(1, (wanted + 59) / 60);
    const TemplateRef bullet = Template("weapons/car_bullet");
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
        SceneObject* gun = r.world.CreateObject("Gun");
        gun->transform().SetPosition({(i % side) * kGrid - side * kGrid / 2, 2, (i / side) * kGrid - side * kGrid / 2});
        gun->transform().SetRotation(LookRotation({0, 1, 0.3f}));
        auto* l = gun->AddComponent<WeaponLauncher>();
        l->Missile = bullet;
        l->InfinityAmmo = true;
        l->FireRate = 0;
        l->OnActive = false;
        r.launchers.push_back(l);
    }
    auto frame = [&] {
        for (WeaponLauncher* l : r.launchers) l->Shoot();
        r.world.Step(1 / 60.0f);
    };
    for (int i = 0; i < 120; ++i) frame();
    const int shotsBefore = r.Shots();
    const long long allocsBefore = gAllocations.load();
    long long frames = 0;
    // Under callgrind (--collect-atstart=no) only the timed frames are counted: instructions are
    // steady on a busy machine where times are not.
    CALLGRIND_TOGGLE_COLLECT;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    CALLGRIND_TOGGLE_COLLECT;
    const int live = r.LiveRounds();
    if (RUNNING_ON_VALGRIND)
        std::fprintf(stderr, "callgrind: %lld timed frames with %d rounds in the air (%lld round-frames)\n", frames,
                     live, frames * live);
    const int shots = r.Shots() - shotsBefore;
    state.counters["live rounds"] = live;
    state.counters["ns/round"] = benchmark::Counter(static_cast<double>(live) * static_cast<double>(frames),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/shot"] =
        shots > 0 ? static_cast<double>(gAllocations.load() - allocsBefore) / shots : 0.0;
}

// The physics queries of one firefight step on their own: 100 aiming rays and 500 round sweeps
// (1.4 m each, the way a round goes in a step) across the ring.
void Queries(benchmark::State& state) {
    Range r;
    if (!r.ok) {
        state.SkipWithError("the scene did not load");
        return;
    }
    Gunners(r, false, false);
    r.Settle(2);
    RaycastHit hit;
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kGunners; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / kGunners;
            const Vec3 from{kRing * std::sin(a), 1.2f, kRing * std::cos(a)};
            hits += Physics::Raycast(from, -glm::normalize(Vec3(from.x, 0, from.z)), hit, 60) ? 1 : 0;
            for (int k = 0; k < 5; ++k) {
                const Vec3 at = from * (1.0f - 0.14f * static_cast<float>(k));
                hits += Physics::Raycast(at, -glm::normalize(Vec3(from.x, 0, from.z)), hit, 1.4f) ? 1 : 0;
            }
        }
    }
    benchmark::DoNotOptimize(hits);
}

} // namespace

BENCHMARK(Firefight)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Rounds)->Arg(100)->Arg(1000)->Arg(2500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Queries)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
