// A crowd of 200 animated humanoids (16 transforms each) on the locomotion blend tree, half of
// them through an override set, beside the bare cost of writing the same poses. Both count the
// heap allocations of their frames after a one-second warm-up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/Files.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

#include "AllocationCounter.h"

using namespace engine;

namespace {

constexpr int kCharacters = 200;
constexpr int kWarmUpFrames = 60;

// Allocations per frame, counted from the frame after the warm-up.
class FrameAllocations {
public:
    // Expects the number of frames finished so far, counting from 1. The total is taken once frame
    // 60 is done, so frame 61 is the first one counted.
    void AfterFrame(int frame) {
        if (frame == kWarmUpFrames) before_ = gAllocations.load();
    }
    void Report(benchmark::State& state, int frames) const {
        // With 160 frames the allocations since the snapshot are divided by 100. A run of 60
        // frames or fewer never passed the warm-up, so its 0 means nothing was measured.
        state.counters["allocs/frame"] =
            frames > kWarmUpFrames
                ? static_cast<double>(gAllocations.load() - before_) / static_cast<double>(frames - kWarmUpFrames)
                : 0;
    }

private:
    long long before_ = 0;
};

std::string CrowdScene() {
    std::string why;
    auto body = ReadFileLimited(Resources::Root() / "anim/test/humanoid.body.json", 1 << 20, &why);
    // An unreadable body file gives an empty scene text; the benchmarks notice through their check
    // on the number of animators.
    if (!body) return {};
    std::string scene = R"({"scene": "crowd", "objects": [)";
    for (int i = 0; i < kCharacters; ++i) {
        if (i) scene += ",";
        // Odd characters take the override set and even ones the plain controller, which mixes the
        // two evenly through the grid of 20 columns.
        const char* controller = i % 2 ? "anim/test/zebra.override.json" : "anim/test/humanoid.controller.json";
        scene += R"({"name": "R)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 20) + ", 0, " +
                 std::to_string(i / 20) + R"(], "components": [{"type": "Animator", "controller": ")" + controller +
                 R"(", "applyRootMotion": true}], "children": [)" + *body + "]}";
    }
    return scene + "]}";
}

// There is no success flag: a failed load leaves the animators empty, and callers compare their
// number with kCharacters. The pointers are to components in this world, so they must not be used
// after the Crowd is gone.
struct Crowd {
    LogCapture log; // keeps the frame loop quiet
    World world;
    std::vector<Animator*> animators;

    Crowd() {
        RegisterAnimTypes();
        if (!world.scenes().LoadNowFromText(CrowdScene(), "crowd.json")) return;
        animators = world.FindObjectsOfType<Animator>();
    }
};

void CrowdFrame(benchmark::State& state) {
    Crowd crowd;
    if (crowd.animators.size() != static_cast<std::size_t>(kCharacters)) {
        state.SkipWithError("the crowd did not load");
        return;
    }
    // Interned once and kept across calls, so the timed loop passes ready ids and does no name
    // lookup of its own.
    static const NameId kForward = InternName("Forward");
    static const NameId kTurn = InternName("Turn");
    int frame = 0;
    FrameAllocations allocations;
    for (auto _ : state) {
        // Gameplay's share: every character steers a little differently each frame.
        for (std::size_t i = 0; i < crowd.animators.size(); ++i) {
            // Neighbours are 7 frames apart in phase, so they do not all steer alike. Character 10
            // on frame 30 gets (30 + 70) * 0.01 = 1.0, which makes Forward about 0.92 and Turn
            // about 0.23. Forward stays within 0 to 1 and Turn within -0.3 to 0.3.
            const float phase = static_cast<float>(frame + static_cast<int>(i) * 7) * 0.01f;
            crowd.animators[i]->SetFloat(kForward, 0.5f + 0.5f * std::sin(phase), 0.1f, 1 / 60.0f);
            crowd.animators[i]->SetFloat(kTurn, 0.3f * std::cos(phase * 0.7f), 0.1f, 1 / 60.0f);
        }
        crowd.world.Step(1 / 60.0f);
        allocations.AfterFrame(++frame);
    }
    allocations.Report(state, frame);
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(CrowdFrame)->Unit(benchmark::kMicrosecond);

// The floor under CrowdFrame: the same 200 x 16 transforms given a new local pose each frame.
void PoseWritesOnly(benchmark::State& state) {
    // The same crowd is loaded to get the same hierarchy, but the world is never stepped here, so
    // the loop times the transform writes without the animators' update.
    Crowd crowd;
    if (crowd.animators.size() != static_cast<std::size_t>(kCharacters)) {
        state.SkipWithError("the crowd did not load");
        return;
    }
    std::vector<Transform*> bones;
    for (Animator* a : crowd.animators) {
        // A lambda cannot name itself, so it is handed itself as self. Parents are added before
        // their children, and the animator's own transform is left out.
        auto walk = [&](auto&& self, Transform& t) -> void {
            for (Transform* c : t.children()) {
                bones.push_back(c);
                self(self, *c);
            }
        };
        walk(walk, a->transform());
    }
    float x = 0;
    int frame = 0;
    FrameAllocations allocations;
    for (auto _ : state) {
        x += 0.001f;
        // Worked out once a frame and shared by all bones, which keeps the trigonometry out of the
        // cost per bone.
        const Quat q = AngleAxis(x, kRight);
        for (Transform* t : bones) {
            t->SetLocalPosition({x, 0, 0});
            t->SetLocalRotation(q);
            t->SetLocalScale({1, 1, 1});
        }
        // Makes the compiler treat memory as read here, so it cannot drop the pose writes as
        // unused.
        benchmark::ClobberMemory();
        allocations.AfterFrame(++frame);
    }
    allocations.Report(state, frame);
    state.counters["bones"] = static_cast<double>(bones.size());
    // Counted in characters, not bones, so the rate compares directly with CrowdFrame's.
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(PoseWritesOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
