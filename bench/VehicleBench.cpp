// A frame with 20 raycast cars driving circles on a ground plane (80 wheel rays a step), beside
// the same frame with the cars as plain bodies; and the heap allocations a steady frame makes
// (should be none).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

#include "AllocationCounter.h"
#include "platform/PlatformTypes.h"
#include "platform/addons/VehicleController.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

using namespace engine;

namespace {

// Builds a scene as JSON text, loads it into a fresh World, drives it for 120 unmeasured steps and
// then times steering plus one Step per iteration. Both benchmarks share that path, and their flag
// decides only whether the cars get a VehicleController. Bodies, colliders and wheel children stay
// the same, so the gap between the two times is what the controllers add.
constexpr int kCars = 20;

std::string Scene(bool vehicles) {
    // The ground box is 1 thick and centred at y = -0.5, which puts its top at y = 0.
    std::string s = R"({"scene": "bench", "objects": [{"name": "Ground", "position": [0, -0.5, 0],
        "components": [{"type": "BoxCollider", "size": [600, 1, 600]}]})";
    for (int i = 0; i < kCars; ++i) {
        const std::string n = "Car" + std::to_string(i);
        // Cars stand on a grid five wide with 25 between them: car 7 gets x = 2 * 25 - 50 = 0 and
        // z = 1 * 25 - 50 = -25.
        s += R"(, {"name": ")" + n + R"(", "position": [)" + std::to_string(i % 5 * 25 - 50) + ", 0.2, " +
             std::to_string(i / 5 * 25 - 50) + R"(], "components": [{"type": "Rigidbody", "mass": 900},
             {"type": "BoxCollider", "size": [1.8, 0.9, 3.8], "center": [0, 0.85, 0]})";
        // The components array is still open here and is closed by the next append, which also
        // declares the children these "@Car7/FL" style references name.
        if (vehicles)
            s += R"(, {"type": "VehicleController", "frontWheels": ["@)" + n + "/FL\", \"@" + n + R"(/FR"],
                 "rearWheels": ["@)" + n + "/RL\", \"@" + n + R"(/RR"]})";
        s += R"(], "children": [{"name": "FL", "position": [-0.92, 0.38, 1.25]}, {"name": "FR", "position": [0.92, 0.38, 1.25]},
             {"name": "RL", "position": [-0.92, 0.38, -1.25]}, {"name": "RR", "position": [0.92, 0.38, -1.25]}]})";
    }
    return s + "]}";
}

void Frame(benchmark::State& state, bool vehicles) {
    LogCapture log;
    World world;
    RegisterPlatformTypes();
    if (!world.scenes().LoadNowFromText(Scene(vehicles), "bench.json")) {
        for (const auto& line : log.Lines()) std::fprintf(stderr, "%s\n", line.text.c_str());
        state.SkipWithError("the scene did not load");
        return;
    }
    std::vector<VehicleController*> cars;
    // Without controllers the list stays empty, so steer does nothing in the plain run.
    for (int i = 0; i < kCars; ++i)
        if (auto* v = world.Find("Car" + std::to_string(i))->GetComponent<VehicleController>()) cars.push_back(v);
    auto steer = [&] {
        for (VehicleController* v : cars) v->SetInput(0.6f, 0.5f, false);
    };
    for (int i = 0; i < 120; ++i) { // on their wheels and driving
        steer();
        world.Step(1 / 50.0f);
    }
    long long frames = 0;
    const long long before = gAllocations.load();
    for (auto _ : state) {
        steer();
        world.Step(1 / 50.0f); // one physics step a frame
        ++frames;
    }
    // The max keeps the divisor at 1 or more if no frame was counted.
    state.counters["allocs/frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(std::max<long long>(frames, 1));
}

void VehicleFrame(benchmark::State& state) { Frame(state, true); }
void PlainBodyFrame(benchmark::State& state) { Frame(state, false); }

} // namespace

BENCHMARK(VehicleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainBodyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
