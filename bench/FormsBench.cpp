// Form changes in the shipped gameplay scene, level 1: the frame of a departure (the press, the
// model shown, the sound started) and the frame of an arrival (the form placed and shown, health
// handed over), each against a steady frame of the same scene, with the heap allocations each
// makes. Changes go robot → car → robot … so every one has the same work.
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

#include "AllocationCounter.h"
#include "TempDir.h"
#include "app/TypeRegistration.h"
#include "combat/EnemyMelee.h"
#include "combat/HealthManager.h"
#include "core/GameManager.h"
#include "platform/input/VirtualInput.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/DataDir.h"
#include "platform/services/Log.h"
#include "player/Transformation.h"

using namespace engine;

namespace {

struct Level {
    TempDir dir;
    LogCapture log;
    VirtualInput input;
    World world;
    Transformation* forms = nullptr;
    Level() {
        app::RegisterAllTypes();
        DataDir::Set(dir.Path());
        GameManager::Instance().CurrentLevel = 1;
        world.AddSystem(&input);
        if (!world.scenes().LoadBuildList() || !world.scenes().LoadNow("GamePlay")) {
            for (const auto& line : log.Lines()) std::fprintf(stderr, "%s\n", line.text.c_str());
            return;
        }
        // A level that goes on for the whole run: no form dies, the enemies stand.
        for (Component* c : world.FindObjectsOfType(TypeOf<HealthManager>(), true))
            static_cast<HealthManager*>(c)->playerHealth = 1e9f;
        for (Component* c : world.FindObjectsOfType(TypeOf<EnemyMelee>(), true)) c->SetEnabled(false);
        for (int i = 0; i < 120; ++i) world.Step(1 / 60.0f);
        forms = world.FindObjectOfType<Transformation>();
        log.Clear();
    }
    ~Level() { world.RemoveSystem(&input); }
    bool Running() const { return !GameManager::Instance().GameStatus.has_value(); }
    void Press() { forms->RobotPlayer ? forms->TransformOptionOne() : forms->TransformOptionTwo(); }
};

enum class Measured { Steady, Departure, Arrival };

// One stepped frame (with a press before it, for a departure): its time and its allocations.
struct FrameCost {
    double seconds = 0;
    long long allocations = 0;
};

FrameCost Step(Level& l, bool press) {
    const long long before = gAllocations.load();
    const auto t0 = std::chrono::steady_clock::now();
    if (press) l.Press();
    l.world.Step(1 / 60.0f);
    const auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(t1 - t0).count(), gAllocations.load() - before};
}

void Run(benchmark::State& state, Measured what) {
    Level l;
    if (!l.forms) {
        state.SkipWithError("the scene did not load");
        return;
    }
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        if (!l.Running()) {
            state.SkipWithError("the level ended during the run");
            break;
        }
        FrameCost cost;
        if (what == Measured::Steady) {
            cost = Step(l, false);
        } else {
            const FrameCost departure = Step(l, true);
            FrameCost last;
            while (l.forms->InTransit()) last = Step(l, false); // the last one is the arrival
            cost = what == Measured::Departure ? departure : last;
        }
        state.SetIterationTime(cost.seconds);
        allocations += cost.allocations;
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(std::max(frames, 1LL));
}

void SteadyFrame(benchmark::State& state) { Run(state, Measured::Steady); }
void DepartureFrame(benchmark::State& state) { Run(state, Measured::Departure); }
void ArrivalFrame(benchmark::State& state) { Run(state, Measured::Arrival); }

} // namespace

BENCHMARK(SteadyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(DepartureFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(ArrivalFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK_MAIN();
