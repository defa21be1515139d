// The HUD minimap with 200 marked enemies and 100 vehicles on paths, one frame each, beside the
// same scene without the add-ons; and the heap allocations a steady frame makes (should be none).
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "AllocationCounter.h"
#include "platform/PlatformTypes.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

using namespace engine;

namespace {

constexpr int kMarked = 200;
constexpr int kCars = 100;

// The same objects every time; `map` and `paths` say which add-ons are on them.
std::string Scene(bool map, bool paths) {
    std::string s = R"({"scene": "bench", "objects": [{"name": "Player", "position": [0, 0, 0]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [{"name": "Map", "components": [
            {"type": "RectTransform", "sizeDelta": [200, 200]}, {"type": "Image"})";
    if (map) s += R"(, {"type": "Minimap", "target": "@Player", "range": 80})";
    // This closes Map and Canvas but leaves the objects array open, so every entry added below
    // starts with a comma and the return closes the array.
    s += "]}]}";
    for (int i = 0; i < kMarked; ++i) {
        // Enemies stand in 20 columns 7 apart and 10 rows 9 apart, the integer division picking
        // the row: i = 45 is column 5, row 2, so x = 35 - 70 = -35 and z = 18 - 45 = -27.
        s += R"(, {"name": "E)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 20 * 7 - 70) +
             ", 0, " + std::to_string(i / 20 * 9 - 45) + "]";
        if (map) s += R"(, "components": [{"type": "MinimapMarker"}])";
        s += "}";
    }
    for (int i = 0; i < kCars; ++i) {
        const std::string n = std::to_string(i);
        // The shared number ties each car to its own path: Car7 starts on point A of Path7 at x =
        // 7 and names it as "@Path7".
        s += R"(, {"name": "Path)" + n + R"(", "children": [{"name": "A", "position": [)" + n +
             R"(, 0, 0]}, {"name": "B", "position": [)" + n + R"(, 0, 30]}, {"name": "C", "position": [)" + n +
             R"(, 0, 60]}]}, {"name": "Car)" + n + R"(", "position": [)" + n + R"(, 0, 0])";
        if (paths) s += R"(, "components": [{"type": "PathMover", "path": "@Path)" + n + R"(", "speed": 9}])";
        s += "}";
    }
    return s + "]}";
}

struct Bench {
    // Declared before the world, so it is there while the scene loads and outlives the world's
    // destruction.
    LogCapture log;
    World world;
    bool ok;
    Bench(bool map, bool paths) {
        RegisterPlatformTypes();
        ok = world.scenes().LoadNowFromText(Scene(map, paths), "bench.json");
        if (!ok)
            for (const auto& line : log.Lines()) std::fprintf(stderr, "%s\n", line.text.c_str());
        for (int i = 0; i < 10; ++i) world.Step(1 / 60.0f); // pools filled, lists settled
    }
};

void Frame(benchmark::State& state, bool map, bool paths) {
    Bench b(map, paths);
    if (!b.ok) {
        state.SkipWithError("the scene did not load");
        return;
    }
    SceneObject* player = b.world.Find("Player");
    int frame = 0;
    // Read after the constructor has loaded the scene and run its warm-up steps, so neither counts
    // towards the frames below.
    const long long before = gAllocations.load();
    for (auto _ : state) {
        // One degree a frame, back to 0 after 359. All three benchmarks do this, so its cost
        // cancels out when they are compared.
        player->transform().SetEulerAngles({0, static_cast<float>(frame % 360), 0}); // the map turns each frame
        b.world.Step(1 / 60.0f);
        ++frame;
    }
    // Only operator new calls are in this figure, since gAllocations does not count plain malloc.
    // The max avoids dividing by zero when no frame ran.
    state.counters["allocs/frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(std::max<long long>(frame, 1));
}

void MinimapFrame(benchmark::State& state) { Frame(state, true, false); }
void PathMoverFrame(benchmark::State& state) { Frame(state, false, true); }
void BareFrame(benchmark::State& state) { Frame(state, false, false); }

} // namespace

BENCHMARK(MinimapFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(PathMoverFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
