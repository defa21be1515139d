// A fight, one frame each: the robot holding the attack button through its combo while 40
// close-combat enemies walk in and swing, beside the same scene with the enemies standing idle
// and the robot at rest; and the heap allocations a steady frame makes (should be none).
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "AllocationCounter.h"
#include "app/TypeRegistration.h"
#include "combat/EnemyMelee.h"
#include "combat/HealthManager.h"
#include "platform/anim/Animator.h"
#include "platform/input/VirtualInput.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

using namespace engine;

namespace {

constexpr int kEnemies = 40;

struct Fight {
    LogCapture log;
    VirtualInput input;
    World world;
    bool ok = false;
    explicit Fight(bool fighting) {
        app::RegisterAllTypes();
        world.AddSystem(&input);
        ok = world.scenes().LoadBuildList() && world.scenes().LoadNow("LocomotionTest");
        if (!ok) {
            for (const auto& line : log.Lines()) std::fprintf(stderr, "%s\n", line.text.c_str());
            return;
        }
        // Nobody dies during the run.
        world.Find("Player")->GetComponent<HealthManager>()->playerHealth = 1e9f;
        auto controller = AnimAssets::LoadController("anim/robot/enemy_melee.controller.json");
        for (int i = 0; i < kEnemies; ++i) {
            SceneObject* e = world.CreateObject("Enemy");
            e->SetTag("Enemy");
            e->SetLayer(10);
            const float a = static_cast<float>(i) * 6.2831853f / kEnemies;
            e->transform().SetPosition({8 * std::sin(a), 0, 8 * std::cos(a)});
            e->AddComponent<CapsuleCollider>()->center = {0, 0.9f, 0};
            e->AddComponent<Animator>()->SetController(controller);
            auto* melee = e->AddComponent<EnemyMelee>();
            if (!fighting) melee->SetEnabled(false);
        }
        input.SetButton("FireBullets", fighting);
        for (int i = 0; i < 240; ++i) world.Step(1 / 60.0f); // enemies arrive, pools fill
    }
    ~Fight() { world.RemoveSystem(&input); }
};

void Frame(benchmark::State& state, bool fighting) {
    Fight f(fighting);
    if (!f.ok) {
        state.SkipWithError("the scene did not load");
        return;
    }
    long long frames = 0;
    const long long before = gAllocations.load();
    for (auto _ : state) {
        f.world.Step(1 / 60.0f);
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(std::max<long long>(frames, 1));
}

void FightFrame(benchmark::State& state) { Frame(state, true); }
void IdleFrame(benchmark::State& state) { Frame(state, false); }

} // namespace

BENCHMARK(FightFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(IdleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
