// A drawn frame of N cubes sharing one material, offscreen on whatever GL the machine has (Mesa
// llvmpipe on a server, so the numbers are CPU-bound): gathering, culling, grouping, instanced
// draws and the copy to the window. The "behind" variant puts nine in ten cubes behind the
// camera, so it shows what culling saves. Draw calls are reported as a counter. Shadows are on
// unless the name says otherwise (the shadow pass draws the casters once more, depth only). The
// particle runs keep 500 particles alive: drawn as one instanced call, and simulated headless
// with and without a raycast per particle step.
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "AllocationCounter.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/World.h"

using namespace engine;

namespace {

// Runs the timed frames and reports heap allocations per frame.
void TimedFrames(benchmark::State& state, World& world) {
    const long long before = gAllocations.load();
    long long frames = 0;
    for (auto _ : state) {
        world.Step(1.0f / 60);
        ++frames;
    }
    state.counters["allocsPerFrame"] =
        frames ? static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames) : 0;
}

void Frame(benchmark::State& state, bool mostlyBehind, bool shadows = true) {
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
    gl.settings.shadows = shadows;
    world.CreateObject("Cam")->AddComponent<Camera>();
    world.CreateObject("Sun")->AddComponent<DirectionalLight>();
    auto material = MaterialLibrary::Fallback();
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        SceneObject* o = world.CreateObject("C" + std::to_string(i));
        const bool behind = mostlyBehind && i % 10 != 0;
        o->transform().SetPosition(
            {static_cast<float>(i % 50) - 25, static_cast<float>(i / 50 % 40) - 20, behind ? -60.0f : 60.0f});
        o->AddComponent<MeshFilter>()->SetMesh("Cube");
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    }
    world.Step(1.0f / 60); // first upload outside the timing
    world.Step(1.0f / 60);
    TimedFrames(state, world);
    state.counters["drawCalls"] = gl.stats().drawCalls;
    state.counters["culled"] = gl.stats().objectsCulled;
}

void BM_Frame(benchmark::State& state) { Frame(state, false); }
void BM_FrameNoShadows(benchmark::State& state) { Frame(state, false, false); }
void BM_FrameMostlyBehind(benchmark::State& state) { Frame(state, true); }

// An emitter keeping about 500 particles alive in front of the camera.
ParticleSystem& Fountain(World& world, bool collide) {
    SceneObject* fx = world.CreateObject("Fx");
    fx->transform().SetPosition({0, -2, 8});
    fx->transform().SetEulerAngles({-90, 0, 0}); // up
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->maxParticles = 500;
    ps->rateOverTime = 500;
    ps->startLifetime = 1.5f;
    ps->startSpeed = 6;
    ps->startSize = 0.2f;
    ps->gravityModifier = 1;
    ps->collision = collide;
    if (collide) {
        SceneObject* ground = world.CreateObject("Ground");
        ground->transform().SetPosition({0, -3, 8});
        ground->AddComponent<PlaneCollider>();
    }
    return *ps;
}

void BM_Particles500Drawn(benchmark::State& state) {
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
    ParticleSystem& ps = Fountain(world, false);
    for (int i = 0; i < 120; ++i) world.Step(1.0f / 60); // fill up
    TimedFrames(state, world);
    state.counters["particles"] = ps.particleCount();
    state.counters["drawCalls"] = gl.stats().drawCalls;
}

void BM_Particles500Simulated(benchmark::State& state) {
    RegisterRenderTypes();
    World world;
    ParticleSystem& ps = Fountain(world, state.range(0) != 0);
    for (int i = 0; i < 120; ++i) world.Step(1.0f / 60);
    TimedFrames(state, world);
    state.counters["particles"] = ps.particleCount();
}

} // namespace

BENCHMARK(BM_Frame)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameNoShadows)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMostlyBehind)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Particles500Drawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Particles500Simulated)->Arg(0)->Arg(1)->ArgName("collide")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
