// Loading the "GamePlay" scene (every level) from the main menu, headless: once synchronously
// (the whole load in one frame) and once in the background (a share of the objects a frame).
// Goal: no frame of the background load, nor the level's first, above 2x a drawn frame's
// main-thread CPU (2.6 ms offscreen; a headless menu frame is a few microseconds, so the
// "worst/med" column against it only shows the scale).
//
//   LoadBench [--runs N] [--trace] [--background] [--instructions]
//     --runs N        loads of each kind (default 3; the medians are printed)
//     --trace         every frame of the last background load: CPU, wall, pages faulted in, preemptions
//     --background    background loads only (the first then meets fresh memory, as the game's does)
//     --instructions  then one background load again under callgrind, frame by frame: the main
//                     thread's instructions and simulated cache misses (data reads and writes missing the first level
//                     and the last level), which a busy machine does not change

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "CallgrindTotals.h"
#include "ThreadCounters.h"
#include "TempDir.h"
#include "app/GameRunner.h"
#include "app/TypeRegistration.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "platform/audio/AudioSystem.h"
#include "platform/render/StaticBatch.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/DataDir.h"
#include "platform/services/Log.h"
#include "platform/services/Sha256.h"

namespace {

// Under callgrind (--under-callgrind): every frame of the load is dumped and read back.
struct Counted {
    long long instructions = 0, firstLevelMisses = 0, lastLevelMisses = 0; // data misses, reads and writes
};
std::string gDumpPath;
int gNextDump = 1;

// Callgrind counts each thread on its own (--separate-threads): "<dump>.N-01" is the main thread's
// part N, the workers' parts (the merges, the parse) are other files, dropped unread.
Counted DumpAndRead() {
    CALLGRIND_DUMP_STATS;
    const std::string part = std::to_string(gNextDump++);
    const std::filesystem::path dumps = std::filesystem::path(gDumpPath).parent_path();
    const std::string prefix = std::filesystem::path(gDumpPath).filename().string() + "." + part + "-";
    const bench::CallgrindTotals t = bench::CallgrindTotals::Read(gDumpPath + "." + part + "-01");
    Counted c;
    c.instructions = t.instructions;
    c.firstLevelMisses = t.firstLevelDataMisses;
    c.lastLevelMisses = t.lastLevelDataMisses;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dumps, ignored))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(entry.path(), ignored);
    return c;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Run {
    double menuMedianUs = 0; // the main menu's frames before the load
    double loadWallMs = 0;   // from the request to the frame the level is active in
    double loadCpuMs = 0;
    int frames = 0;          // frames the load spanned (1: synchronous)
    double worstFrameUs = 0; // main-thread CPU of its most expensive frame
    double activationUs = 0; // the frame that switches to the level
    double firstFrameUs = 0; // the level's first frame after it (every Start, the pool's copies)
    double buildingUs = 0;   // the most expensive of the frames before the activation
    int batches = 0, batchesAhead = 0;       // static batches started, merged ahead by the load
    long activationFaults = 0, firstFrameFaults = 0, buildingFaults = 0; // minor page faults
    std::vector<bench::ThreadCounters> trace; // every frame from the request to the level's first
    std::vector<Counted> counted;             // the same frames under callgrind
};

// One frame, its counters (and under callgrind its instructions) kept.
template <class Frame>
bench::ThreadCounters TimeFrame(Run& out, Frame frame) {
    const bool counting = !gDumpPath.empty();
    if (counting) CALLGRIND_TOGGLE_COLLECT;
    const bench::ThreadCounters c = bench::ThreadCounters::Now();
    frame();
    const bench::ThreadCounters d = bench::ThreadCounters::Now() - c;
    if (counting) {
        CALLGRIND_TOGGLE_COLLECT;
        out.counted.push_back(DumpAndRead());
    }
    out.trace.push_back(d);
    return d;
}

bool Measure(bool background, Run& out) {
    GameManager::Instance() = GameManager{};
    GameManager::Instance().CurrentLevel = 1;
    GameManager::Instance().Initialized = true;
    SaveData::Instance = std::make_shared<SaveData>();
    engine::World world;
    if (!world.scenes().LoadBuildList()) return false;
    app::GameSession session(world, {});
    if (!session.Start("MainMenu")) return false;
    std::vector<double> menu;
    for (int f = 0; f < 180; ++f) {
        const double c = bench::ThreadCpuSeconds();
        session.Frame();
        if (f >= 60) menu.push_back((bench::ThreadCpuSeconds() - c) * 1e6);
    }
    out.menuMedianUs = Median(menu);
    const engine::Scene* before = &world.activeScene();
    const double wall0 = bench::WallSeconds(), cpu0 = bench::ThreadCpuSeconds();
    std::shared_ptr<engine::AsyncOperation> op;
    if (background) op = world.scenes().LoadSceneAsync("GamePlay");
    else world.scenes().LoadScene("GamePlay");
    for (int f = 0; f < 6000 && &world.activeScene() == before; ++f) {
        const bench::ThreadCounters d = TimeFrame(out, [&] { session.Frame(); });
        const double spent = d.cpu * 1e6;
        ++out.frames;
        out.worstFrameUs = std::max(out.worstFrameUs, spent);
        if (&world.activeScene() != before) {
            out.activationUs = spent;
            out.activationFaults = d.minorFaults;
        } else {
            out.buildingUs = std::max(out.buildingUs, spent);
            out.buildingFaults = std::max(out.buildingFaults, d.minorFaults);
        }
        if (op && op->failed) return false;
    }
    out.loadWallMs = (bench::WallSeconds() - wall0) * 1e3;
    out.loadCpuMs = (bench::ThreadCpuSeconds() - cpu0) * 1e3;
    const bench::ThreadCounters d = TimeFrame(out, [&] { session.Frame(); });
    out.firstFrameUs = d.cpu * 1e6;
    for (const engine::StaticBatch* b : world.FindObjectsOfType<engine::StaticBatch>()) {
        ++out.batches;
        out.batchesAhead += b->tookPrepared();
    }
    out.firstFrameFaults = d.minorFaults;
    return &world.activeScene() != before && world.activeScene().name() == "GamePlay";
}

} // namespace

int main(int argc, char** argv) {
    int runs = 3;
    bool trace = false, backgroundOnly = false, instructions = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--trace") == 0) trace = true;
        else if (std::strcmp(argv[i], "--background") == 0) backgroundOnly = true;
        else if (std::strcmp(argv[i], "--instructions") == 0) instructions = true;
        else if (std::strcmp(argv[i], "--dump-file") == 0 && i + 1 < argc) gDumpPath = argv[++i];
    }
    app::RegisterAllTypes();
    engine::PrepareSha256();
    engine::AudioSystem::UseBackend(engine::AudioBackendKind::Null);
    TempDir data;
    engine::DataDir::Set(data.Path());
    engine::LogCapture quiet;

    std::printf("%-12s %5s %8s %8s %7s %9s %10s %11s %11s %9s %9s  %s\n", "load", "runs", "wall ms", "CPU ms",
                "frames", "worst us", "building", "activation", "1st frame", "menu med", "worst/med",
                "page faults: building / activation / 1st frame");
    int status = 0;
    std::vector<bench::ThreadCounters> lastTrace;
    std::vector<Counted> lastCounted;
    for (const bool background : {false, true}) {
        if (backgroundOnly && !background) continue;
        std::vector<double> wall, cpu, worst, menu, frames, activation, first, building, faults[3];
        for (int r = 0; r < runs; ++r) {
            Run run;
            if (!Measure(background, run)) {
                std::printf("%-12s could not load GamePlay\n", background ? "background" : "synchronous");
                status = 1;
                break;
            }
            wall.push_back(run.loadWallMs);
            cpu.push_back(run.loadCpuMs);
            worst.push_back(run.worstFrameUs);
            menu.push_back(run.menuMedianUs);
            frames.push_back(run.frames);
            activation.push_back(run.activationUs);
            first.push_back(run.firstFrameUs);
            building.push_back(run.buildingUs);
            faults[0].push_back(static_cast<double>(run.buildingFaults));
            faults[1].push_back(static_cast<double>(run.activationFaults));
            faults[2].push_back(static_cast<double>(run.firstFrameFaults));
            if (r == 0)
                std::printf("%-12s static batches started: %d, merged ahead: %d\n",
                            background ? "background" : "synchronous", run.batches, run.batchesAhead);
            if (background) {
                lastTrace = std::move(run.trace);
                lastCounted = std::move(run.counted);
            }
        }
        if (wall.empty()) continue;
        const double m = Median(menu);
        std::printf("%-12s %5d %8.1f %8.1f %7.0f %9.0f %10.0f %11.0f %11.0f %9.1f %9.1f  %.0f / %.0f / %.0f\n",
                    background ? "background" : "synchronous", runs, Median(wall), Median(cpu), Median(frames),
                    Median(worst), Median(building), Median(activation), Median(first), m,
                    m > 0 ? Median(worst) / m : 0.0, Median(faults[0]), Median(faults[1]), Median(faults[2]));
    }
    std::printf("(microseconds of main-thread CPU; goal: the background load's worst frame <= 2x a drawn frame)\n");
    if (trace && !lastTrace.empty()) {
        const bool counted = lastCounted.size() == lastTrace.size();
        std::printf("\nthe last background load, frame by frame (the last two: the activation, the level's first)%s:\n",
                    counted ? ", under callgrind" : "");
        std::printf("%6s %10s %10s %8s %8s %9s", "frame", "CPU us", "wall us", "faults", "major", "preempted");
        if (counted) std::printf(" %12s %10s %10s", "instr", "D1 misses", "LL misses");
        std::printf("\n");
        for (std::size_t f = 0; f < lastTrace.size(); ++f) {
            const bench::ThreadCounters& t = lastTrace[f];
            std::printf("%6zu %10.0f %10.0f %8ld %8ld %9ld", f + 1, t.cpu * 1e6, t.wall * 1e6, t.minorFaults,
                        t.majorFaults, t.preempted);
            if (counted)
                std::printf(" %12lld %10lld %10lld", lastCounted[f].instructions, lastCounted[f].firstLevelMisses,
                            lastCounted[f].lastLevelMisses);
            std::printf("\n");
        }
    }
    if (instructions && gDumpPath.empty()) {
        std::fflush(stdout);
        if (!bench::ValgrindInstalled()) return status;
        TempDir dumps;
        const std::string out = (dumps.Path() / "cg.out").string();
        const std::string command = "valgrind --tool=callgrind --separate-threads=yes --cache-sim=yes --collect-atstart=no --dump-instr=no "
                                    "--callgrind-out-file=" + out + " '" + argv[0] +
                                    "' --runs 1 --background --trace --dump-file '" + out + "' 2>/dev/null";
        std::printf("\nonce more under callgrind (its CPU and wall times are valgrind's):\n");
        std::fflush(stdout);
        if (std::system(command.c_str()) != 0) status = 1;
    }
    return status;
}
