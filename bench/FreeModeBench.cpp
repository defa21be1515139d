// Free mode's two costs. The reload after every won free-mode level: loading "GamePlay" (the
// open map and all fourteen levels) and its first frame, where every component starts. And the
// frame while roaming the open map with the demo bot walking to the open checkpoint, split as
// LevelBench splits a level's frame: physics step, the game's components, animation, UI, the rest.
//
//   FreeModeBench [--reloads N] [--frames N]   (defaults 20 reloads, at most 1800 roaming frames per seed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AllocationCounter.h"
#include "TempDir.h"
#include "app/DemoBot.h"
#include "app/GameRunner.h"
#include "app/TypeRegistration.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/scene/FrameProfiler.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/DataDir.h"
#include "platform/services/Log.h"
#include "platform/ui/UiSystem.h"
#include "player/GamePlayManager.h"

namespace {

using Clock = std::chrono::steady_clock;
// Roam plays this many frames before it attaches the profiler and counts heap calls; Reloads has
// no such warm-up and runs a single untimed frame instead.
constexpr int kWarmUpFrames = 60;
constexpr int kSeeds = 3;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Replaces the process-wide game state and save, so that a run does not inherit the one before it.
// The pose and health are set in both cases; only SpawnNow tells a reload after a win from a fresh
// entry.
void FreshFreeMode(bool reloaded) {
    GameManager::Instance() = GameManager{};
    GameManager& gm = GameManager::Instance();
    gm.Initialized = true;
    gm.FreeMode = true;
    // As after a win: the pose and health carried over.
    gm.SpawnNow = reloaded;
    gm.currenPos = {0, 0.1f, -42};
    gm.currentRot = {0, 0, 0, 1};
    gm.playerHealth = gm.zebraHealth = gm.carHealth = 700;
    SaveData::Instance = std::make_shared<SaveData>();
}

// Totals over the profiled frames, with times in seconds; main divides them by frames. Add fills
// in the times and the frame count, Roam the two allocation counts.
struct Split {
    double physics = 0, components = 0, animation = 0, ui = 0, other = 0;
    long long frames = 0, allocations = 0, allocatingFrames = 0;
};

// Adds the profiler's totals to s, sorting each system by its dynamic type. A system that is not
// physics, animation or UI falls into other, together with the end-of-frame work, so no profiled
// system's time is dropped.
void Add(const engine::FrameProfiler& p, Split& s) {
    s.frames += p.frames;
    s.components += p.ComponentSeconds();
    s.other += p.Seconds(engine::FrameProfiler::Work::EndOfFrame);
    for (const auto& t : p.systems) {
        if (dynamic_cast<const engine::PhysicsSystem*>(t.system)) s.physics += t.seconds;
        else if (dynamic_cast<const engine::AnimationSystem*>(t.system)) s.animation += t.seconds;
        else if (dynamic_cast<const engine::UiSystem*>(t.system)) s.ui += t.seconds;
        else s.other += t.seconds;
    }
}

bool Reloads(int count) {
    FreshFreeMode(true);
    engine::World world;
    if (!world.scenes().LoadBuildList()) return false;
    app::GameSession session(world, {});
    if (!session.Start("GamePlay")) return false;
    // One untimed frame, so that the first timed load already replaces a scene that has run, as
    // the later ones do.
    session.Frame();
    std::vector<double> load, first;
    for (int i = 0; i < count; ++i) {
        const auto t0 = Clock::now();
        if (!world.scenes().LoadNow("GamePlay")) return false;
        const auto t1 = Clock::now();
        // Timed apart from the load, because the components start in this frame and not in
        // LoadNow.
        session.Frame();
        const auto t2 = Clock::now();
        load.push_back(Ms(t1 - t0));
        first.push_back(Ms(t2 - t1));
    }
    std::sort(load.begin(), load.end());
    std::sort(first.begin(), first.end());
    // Needs a sorted, non-empty vector; main keeps count at 1 or more. For an even count it takes
    // the upper of the two middle values: 20 reloads read index 10, the eleventh smallest.
    const auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
    std::printf("reload of \"GamePlay\" (%d times): scene load %.1f ms median (%.1f min, %.1f max), first frame %.1f ms "
                "median (%.1f max), %zu root objects\n",
                count, median(load), load.front(), load.back(), median(first), first.back(),
                world.activeScene().rootObjects().size());
    return true;
}

// The bot walking from the free-mode spawn to the farthest checkpoint; stops at the hand-over.
bool Roam(unsigned seed, long long frames, Split& out) {
    FreshFreeMode(false);
    engine::World world;
    // Seeded before the scene loads, so that draws from the world's generator during loading and
    // placement follow the seed too.
    world.random().Seed(seed);
    if (!world.scenes().LoadBuildList()) return false;
    app::GameSession session(world, {});
    app::DemoBot bot(world, session.input(), 0, 1);
    if (!session.Start("GamePlay")) return false;
    session.Frame(); // the placement runs in the first frame and opens the checkpoint
    const auto* manager = world.FindObjectOfType<GamePlayManager>();
    if (!manager || !manager->FreeModeSpawner) return false;
    // The checkpoint farthest from the robot instead of the drawn one: the longest walk.
    engine::Transform& checkpoints = manager->FreeModeSpawner->transform();
    // Measured once, where the first frame placed the player, so all checkpoints are compared from
    // the same point.
    const engine::Vec3 at = manager->Player->transform().position();
    // Child 0 is neither compared nor switched off; the search covers the children from 1 on. At
    // distances of 30, 80 and 50 for children 1, 2 and 3, far moves from 1 to 2 and stays there.
    // On a tie the earlier child is kept.
    int far = 1;
    for (int i = 1; i < checkpoints.childCount(); ++i) {
        // Every candidate is switched off, including the one the first frame opened, so that only
        // the farthest is active after the loop.
        checkpoints.GetChild(i)->gameObject().SetActive(false);
        if (glm::length(checkpoints.GetChild(i)->position() - at) > glm::length(checkpoints.GetChild(far)->position() - at))
            far = i;
    }
    checkpoints.GetChild(far)->gameObject().SetActive(true);
    engine::FrameProfiler profiler;
    for (long long f = 0; f < kWarmUpFrames + frames; ++f) {
        // Attached only now, so the warm-up stays out of the split. If the walk ends sooner, the
        // profiler is never attached and main reports the seed as failed.
        if (f == kWarmUpFrames) world.SetProfiler(&profiler);
        if (!manager->FreeModeSpawner->activeInHierarchy() || (manager->Fader && manager->Fader->activeInHierarchy())) break;
        bot.BeforeFrame();
        // Read after the bot's turn, so heap calls made in BeforeFrame are not charged to the
        // game's frame.
        const long long before = gAllocations.load();
        session.Frame();
        if (f >= kWarmUpFrames && gAllocations.load() != before) {
            out.allocations += gAllocations.load() - before;
            ++out.allocatingFrames;
        }
    }
    // The profiler is a local that is destroyed before the world, so the world must let go of it
    // first.
    world.SetProfiler(nullptr);
    Add(profiler, out);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int reloads = 20;
    long long frames = 1800;
    // Stops one short of the end because each option reads the argument after it; an option given
    // last, without a value, is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--reloads") == 0) reloads = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1LL, std::atoll(argv[i + 1]));
    }
    app::RegisterAllTypes();
    TempDir data;
    engine::DataDir::Set(data.Path());
    engine::LogCapture quiet;

    // A failed reload only sets the exit status; the roaming runs still follow.
    int status = Reloads(reloads) ? 0 : 1;
    if (status) std::printf("could not load the gameplay scene\n");

    std::printf("%-6s %7s %10s %10s %10s %10s %10s %12s %10s %10s\n", "roam", "frames", "physics", "components",
                "animation", "ui", "other", "rest/physics", "allocs", "frames");
    std::printf("%-6s %7s %10s %10s %10s %10s %10s %12s %10s %10s\n", "run", "", "us/frame", "us/frame", "us/frame",
                "us/frame", "us/frame", "(goal <=0.25)", "in all", "allocating");
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        Split s;
        // No profiled frame counts as a failure too, which also keeps the division below from
        // dividing by zero.
        if (!Roam(seed, frames, s) || s.frames == 0) {
            std::printf("%-6u could not roam the open map\n", seed);
            status = 1;
            continue;
        }
        // Turns total seconds into microseconds per frame: 0.9 s of physics over 1800 frames
        // prints as 500.0. With 0.18 s for all the rest, rest/physics is 0.20, within the goal of
        // 0.25.
        const double us = 1e6 / static_cast<double>(s.frames);
        const double rest = s.components + s.animation + s.ui + s.other;
        std::printf("%-6u %7lld %10.1f %10.1f %10.1f %10.1f %10.1f %12.2f %10lld %10lld\n", seed, s.frames, s.physics * us,
                    s.components * us, s.animation * us, s.ui * us, s.other * us, s.physics > 0 ? rest / s.physics : 0.0,
                    s.allocations, s.allocatingFrames);
    }
    return status;
}
