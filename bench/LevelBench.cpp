// Headless frame cost of each career level with the demo bot playing, split into the physics
// step, the game's components, animation, UI and the rest; the main thread's CPU of every frame
// up to ten seconds after the level's outcome (the win's saves included; goal: no frame above 3x
// the median); then, when valgrind is installed, the instructions a frame of each level
// (callgrind counts them the same on a busy machine; goal: at most 100k).
//
//   LevelBench [--frames N] [--no-instructions]
//     --frames N          frames of the split after a one-second warm-up (default 1800; 600 under callgrind)
//     --no-instructions   skip the callgrind run
#include <valgrind/callgrind.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "TempDir.h"
#include "app/DemoBot.h"
#include "app/GameRunner.h"
#include "app/TypeRegistration.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "level/VLK_GameController.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/scene/FrameProfiler.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/DataDir.h"
#include "platform/services/Log.h"
#include "platform/services/Sha256.h"
#include "platform/ui/UiSystem.h"

namespace {

constexpr int kLevels = 6;
constexpr int kWarmUpFrames = 60;
constexpr int kOutcomeFrames = 600;  // after the outcome began: the win's saves, the panel, the freeze
constexpr long long kMaxFrames = 36000; // ten minutes of play: a level the bot cannot finish

struct Split {
    double physics = 0, components = 0, animation = 0, ui = 0, other = 0;
    long long frames = 0;
    long long allocations = 0;      // heap allocations over the timed frames, the bot's own excluded
    long long allocatingFrames = 0; // frames with any: events (a pickup dropped, an enemy removed)
    long long uiWalks = 0;          // timed frames whose UI routing walked the canvases again
    // Main-thread CPU of every frame from the warm-up's end through the outcome (the win and its
    // saves included), sorted: microseconds.
    std::vector<double> frameCpu;
    double outcomeMax = 0; // the most expensive frame from the outcome on (the win, its saves, the panel)
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

Split Measure(const engine::FrameProfiler& p) {
    Split s;
    s.frames = p.frames;
    s.components = p.ComponentSeconds();
    s.other = p.Seconds(engine::FrameProfiler::Work::EndOfFrame);
    for (const auto& t : p.systems) {
        if (dynamic_cast<const engine::PhysicsSystem*>(t.system)) s.physics += t.seconds;
        else if (dynamic_cast<const engine::AnimationSystem*>(t.system)) s.animation += t.seconds;
        else if (dynamic_cast<const engine::UiSystem*>(t.system)) s.ui += t.seconds;
        else s.other += t.seconds;
    }
    return s;
}

// One level from its start, the bot fighting; false when the scene would not load.
bool RunLevel(int level, long long frames, bool untilOutcome, Split& out) {
    GameManager::Instance() = GameManager{};
    GameManager::Instance().CurrentLevel = level;
    GameManager::Instance().Initialized = true;
    SaveData::Instance = std::make_shared<SaveData>();
    SaveData::Instance->Level = kLevels; // every career level open

    engine::World world;
    if (!world.scenes().LoadBuildList()) return false;
    app::GameSession session(world, {});
    app::DemoBot bot(world, session.input(), level);
    if (!session.Start("GamePlay")) return false;
    const auto* controller = world.FindObjectOfType<VLK_GameController>();
    if (!controller) return false;
    const engine::Scene* levelScene = &world.activeScene();
    engine::FrameProfiler profiler;
    long long allocations = 0, allocatingFrames = 0, uiWalks = 0;
    const engine::UiSystem* ui = engine::UiSystem::Find(world);
    std::vector<double> cpu;
    cpu.reserve(static_cast<std::size_t>(frames + kOutcomeFrames));
    long long outcomeFrames = -1; // counts once the outcome began
    const long long split = kWarmUpFrames + frames, last = untilOutcome ? kMaxFrames : split;
    for (long long f = 0; f < last && outcomeFrames < kOutcomeFrames; ++f) {
        if (f == split) world.SetProfiler(nullptr);
        if (f == kWarmUpFrames) world.SetProfiler(&profiler);
        // The split ends at the level's result: what follows is a result panel and the bot
        // pressing on to the next scene, not gameplay. The frame times go on through the win
        // and its saves, until the scene changes.
        if (&world.activeScene() != levelScene) break;
        if (outcomeFrames < 0 && controller->OutcomeBegun()) {
            outcomeFrames = 0;
            world.SetProfiler(nullptr);
        }
        bot.BeforeFrame();
        const long long before = gAllocations.load();
        const std::size_t walksBefore = ui ? ui->WalkCount() : 0;
        const bool timed = f >= kWarmUpFrames && f < split && outcomeFrames < 0;
        if (timed) CALLGRIND_TOGGLE_COLLECT;
        const double started = ThreadCpuSeconds();
        session.Frame();
        const double spent = (ThreadCpuSeconds() - started) * 1e6;
        if (timed) CALLGRIND_TOGGLE_COLLECT;
        if (&world.activeScene() != levelScene) break; // that frame loaded the next scene
        if (f >= kWarmUpFrames) cpu.push_back(spent);
        if (outcomeFrames >= 0) out.outcomeMax = std::max(out.outcomeMax, spent);
        if (timed && ui && ui->WalkCount() != walksBefore) ++uiWalks;
        if (timed && gAllocations.load() != before) {
            allocations += gAllocations.load() - before;
            ++allocatingFrames;
        }
        if (outcomeFrames >= 0) ++outcomeFrames;
    }
    world.SetProfiler(nullptr);
    const double outcomeMax = out.outcomeMax;
    out = Measure(profiler);
    out.outcomeMax = outcomeMax;
    std::sort(cpu.begin(), cpu.end());
    out.frameCpu = std::move(cpu);
    out.allocations = allocations;
    out.allocatingFrames = allocatingFrames;
    out.uiWalks = uiWalks;
    return true;
}

// Runs this program again under callgrind, collecting only inside the timed frames and dumping
// after each level, then prints the instructions a frame from the dumps.
int CountInstructions(const char* self, long long frames) {
    if (std::system("command -v valgrind >/dev/null 2>&1") != 0) {
        std::printf("(valgrind not installed: no instruction counts)\n");
        return 0;
    }
    TempDir dumps;
    const std::string out = (dumps.Path() / "cg.out").string();
    const std::string command = "valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=" + out + " '" +
                                self + "' --frames " + std::to_string(frames) + " --under-callgrind >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::printf("callgrind run failed\n");
        return 1;
    }
    std::printf("\n%-6s %7s %14s %s\n", "level", "frames", "instr/frame", "(callgrind, goal <= 100k)");
    int status = 0;
    for (int part = 1; part <= kLevels; ++part) {
        std::ifstream dump(out + "." + std::to_string(part));
        std::string line, level = "?";
        long long levelFrames = 0, total = -1;
        while (std::getline(dump, line)) {
            // The dump's trigger is "Client Request: level L frames F".
            if (const auto at = line.find("level "); line.rfind("desc: Trigger:", 0) == 0 && at != std::string::npos) {
                std::sscanf(line.c_str() + at, "level %*d frames %lld", &levelFrames);
                level = line.substr(at + 6, line.find(' ', at + 6) - at - 6);
            }
            if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) total = std::atoll(line.c_str() + line.find(':') + 1);
        }
        if (total < 0 || levelFrames <= 0) {
            std::printf("%-6d no count\n", part);
            status = 1;
            continue;
        }
        std::printf("%-6s %7lld %14.0f\n", level.c_str(), levelFrames, static_cast<double>(total) / levelFrames);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    long long frames = 1800, countedFrames = 600;
    bool instructions = true, underCallgrind = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = countedFrames = std::max(1LL, std::atoll(argv[++i]));
        else if (std::strcmp(argv[i], "--no-instructions") == 0) instructions = false;
        else if (std::strcmp(argv[i], "--under-callgrind") == 0) underCallgrind = true;
    }
    app::RegisterAllTypes();
    engine::PrepareSha256(); // as the game does at start-up
    engine::AudioSystem::UseBackend(engine::AudioBackendKind::Null); // as a headless run does
    TempDir data;
    engine::DataDir::Set(data.Path());
    engine::LogCapture quiet;

    std::printf("%-6s %7s %10s %10s %10s %10s %10s %12s %10s %10s %10s\n", "level", "frames", "physics", "components",
                "animation", "ui", "other", "rest/physics", "allocs", "frames", "ui walks");
    std::printf("%-6s %7s %10s %10s %10s %10s %10s %12s %10s %10s %10s\n", "", "", "us/frame", "us/frame", "us/frame",
                "us/frame", "us/frame", "(goal <=0.25)", "in all", "allocating", "(frames)");
    int status = 0;
    std::vector<Split> splits(kLevels);
    for (int level = 1; level <= kLevels; ++level) {
        Split& s = splits[static_cast<std::size_t>(level - 1)];
        const bool ran = RunLevel(level, frames, !underCallgrind, s) && s.frames > 0;
        if (underCallgrind) {
            const std::string what = "level " + std::to_string(level) + " frames " + std::to_string(s.frames);
            CALLGRIND_DUMP_STATS_AT(what.c_str());
        }
        if (!ran) {
            std::printf("%-6d could not run the level\n", level);
            status = 1;
            continue;
        }
        const double us = 1e6 / static_cast<double>(s.frames);
        const double rest = s.components + s.animation + s.ui + s.other;
        std::printf("%-6d %7lld %10.1f %10.1f %10.1f %10.1f %10.1f %12.2f %10lld %10lld %10lld\n", level, s.frames,
                    s.physics * us, s.components * us, s.animation * us, s.ui * us, s.other * us,
                    s.physics > 0 ? rest / s.physics : 0.0, s.allocations, s.allocatingFrames, s.uiWalks);
    }
    if (!underCallgrind) {
        std::printf("\n%-6s %7s %10s %10s %10s %12s %12s\n", "level", "frames", "median", "p99", "max", "max/median",
                    "outcome max");
        std::printf("%-6s %7s %10s %10s %10s %12s %12s\n", "", "", "CPU us", "CPU us", "CPU us", "(goal <= 3)",
                    "/median");
        for (int level = 1; level <= kLevels; ++level) {
            const std::vector<double>& cpu = splits[static_cast<std::size_t>(level - 1)].frameCpu;
            if (cpu.empty()) continue;
            const double median = Percentile(cpu, 0.5);
            const double outcome = splits[static_cast<std::size_t>(level - 1)].outcomeMax;
            std::printf("%-6d %7zu %10.1f %10.1f %10.1f %12.2f %12.2f\n", level, cpu.size(), median,
                        Percentile(cpu, 0.99), cpu.back(), median > 0 ? cpu.back() / median : 0.0,
                        median > 0 ? outcome / median : 0.0);
        }
    }
    if (instructions && !underCallgrind) {
        std::fflush(stdout);
        if (CountInstructions(argv[0], countedFrames) != 0) status = 1;
    }
    return status;
}
