// The main menu drawn offscreen at phone-like and desktop sizes on whatever GL the machine has
// (Mesa llvmpipe on a server, so CPU-bound). "WithUi" is the whole frame with the UI painter
// attached, "NoUi" the same frame without it; the difference is the UI's cost. Counters: the UI
// pass's draw calls and vertices, labels rendered in the timed frames and heap allocations made
// inside the UI pass (both 0 when steady).
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <new>

#include "AllocationCounter.h"
#include "TempDir.h"
#include "app/TypeRegistration.h"
#include "platform/render/GLRenderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/DataDir.h"
#include "platform/services/Log.h"
#include "platform/ui/UiPainter.h"

using namespace engine;

namespace {

void MainMenu(benchmark::State& state, bool withUi) {
    app::RegisterAllTypes();
    LogCapture quiet;
    TempDir data;
    DataDir::Set(data.Path());
    World world;
    WindowOptions options;
    options.width = static_cast<int>(state.range(0));
    options.height = static_cast<int>(state.range(1));
    options.offscreen = true;
    GLRenderer gl(world, options);
    if (!gl.ok()) {
        state.SkipWithError(("no GL: " + gl.why()).c_str());
        return;
    }
    world.AddSystem(&gl);
    // Passes either side of the painter's count what it allocates.
    long long before = 0, uiAllocations = 0;
    gl.AddOverlayPass([&](Vec2) { before = gAllocations.load(); });
    UiPainter painter(world);
    if (withUi) painter.Attach(gl);
    gl.AddOverlayPass([&](Vec2) { uiAllocations += gAllocations.load() - before; });
    if (!world.scenes().LoadBuildList() || !world.scenes().LoadNow("MainMenu")) {
        state.SkipWithError("cannot load the MainMenu scene");
        return;
    }
    for (int i = 0; i < 10; ++i) world.Step(1.0f / 60); // uploads and first labels outside the timing
    long long renders = 0;
    uiAllocations = 0;
    for (auto _ : state) {
        world.Step(1.0f / 60);
        renders += painter.stats().textRenders;
    }
    state.counters["uiDrawCalls"] = painter.stats().drawCalls;
    state.counters["uiVertices"] = painter.stats().vertices;
    state.counters["atlasResets"] = painter.stats().atlasResets;
    state.counters["labelRenders"] = static_cast<double>(renders);
    state.counters["uiAllocations"] = static_cast<double>(uiAllocations);
    state.counters["drawCalls3d"] = gl.stats().drawCalls;
}

void BM_MainMenuWithUi(benchmark::State& state) { MainMenu(state, true); }
void BM_MainMenuNoUi(benchmark::State& state) { MainMenu(state, false); }

} // namespace

BENCHMARK(BM_MainMenuWithUi)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MainMenuNoUi)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
