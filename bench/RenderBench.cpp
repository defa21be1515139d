// A drawn frame of N cubes sharing one material, offscreen on whatever GL the machine has (Mesa
// llvmpipe on a server, so the numbers are CPU-bound): gathering, culling, grouping, instanced
// draws and the copy to the window. The "behind" variant puts nine in ten cubes behind the
// camera, so it shows what culling saves. Draw calls are reported as a counter.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/render/Camera.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/World.h"

using namespace engine;

namespace {

void Frame(benchmark::State& state, bool mostlyBehind) {
    RegisterRenderTypes();
    World world;
    WindowOptions options;
    options.width = 320;
    options.height = 240;
    options.offscreen = true;
    GLRenderer gl(world, options);
    if (!gl.ok()) {
        state.SkipWithError(("no GL: " + gl.why()).c_str());
        return;
    }
    world.AddSystem(&gl);
    world.CreateObject("Cam")->AddComponent<Camera>();
    world.CreateObject("Sun")->AddComponent<DirectionalLight>();
    auto material = MaterialLibrary::Fallback();
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        SceneObject* o = world.CreateObject("C" + std::to_string(i));
        const bool behind = mostlyBehind && i % 10 != 0;
        o->transform().SetPosition({static_cast<float>(i % 50) - 25, static_cast<float>(i / 50 % 40) - 20, behind ? -60.0f : 60.0f});
        o->AddComponent<MeshFilter>()->SetMesh("Cube");
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    }
    world.Step(1.0f / 60); // first upload outside the timing
    for (auto _ : state) world.Step(1.0f / 60);
    state.counters["drawCalls"] = gl.stats().drawCalls;
    state.counters["culled"] = gl.stats().objectsCulled;
}

void BM_Frame(benchmark::State& state) { Frame(state, false); }
void BM_FrameMostlyBehind(benchmark::State& state) { Frame(state, true); }

} // namespace

BENCHMARK(BM_Frame)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMostlyBehind)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
