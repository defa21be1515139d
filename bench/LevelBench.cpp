// Headless frame cost of each career level with the demo bot playing, split into the physics
// step, the game's components, animation, UI and the rest; the main thread's CPU of every frame
// up to ten seconds after the level's outcome (the win's saves included; goal: no frame above 3x
// the median); the heap calls of steady play (from the warm-up's end through the frame the
// level's outcome begins in: goal none); then, when valgrind is installed, the instructions a frame of each level
// (callgrind counts them the same on a busy machine; goal: at most 100k).
//
//   LevelBench [--frames N] [--no-instructions] [--spikes [--alloc-sites]]
//     --frames N          frames of the split after a one-second warm-up (default 1800; 600 under callgrind)
//     --no-instructions   skip the callgrind run
//     --spikes            instead: what ran in each level's worst frames (systems, components,
//                         objects made, switched on and removed, sequences started, heap calls,
//                         the pages the main thread faulted in, its preemptions and wall time),
//                         the causes of the frames above 3x the median tallied, then the same in
//                         instructions a frame under callgrind
//     --alloc-sites       with --spikes: the call stacks of the heap calls made in play
#include <dlfcn.h>
#include <valgrind/callgrind.h>


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "CallgrindTotals.h"
#include "ThreadCounters.h"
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
#include "platform/services/BackgroundWriter.h"
#include "platform/services/DataDir.h"
#include "platform/services/Log.h"
#include "platform/services/Sha256.h"
#include "platform/ui/UiSystem.h"

namespace {

constexpr int kLevels = 6;
constexpr int kWarmUpFrames = 60;
constexpr int kOutcomeFrames = 600;  // after the outcome began: the win's saves, the panel, the freeze
constexpr long long kMaxFrames = 36000; // ten minutes of play: a level the bot cannot finish
constexpr double kSpikeFactor = 3;     // a frame above this many medians is a spike
constexpr int kWorstFramesShown = 8;
bool gRecordSitesInPlay = false;       // --alloc-sites

struct Split {
    double physics = 0, components = 0, animation = 0, ui = 0, other = 0;
    long long frames = 0;
    // Heap calls (malloc and its kin: operator new's, Bullet's and every thread's) in steady play,
    // from the warm-up's end through the frame the outcome begins in; the bot's own excluded.
    long long allocations = 0;
    long long allocatingFrames = 0; // frames with any
    long long uiWalks = 0;          // timed frames whose UI routing walked the canvases again
    // Main-thread CPU of every frame from the warm-up's end through the outcome (the win and its
    // saves included), sorted: microseconds.
    std::vector<double> frameCpu;
    double outcomeMax = 0; // the most expensive frame from the outcome on (the win, its saves, the panel)
};

// One frame of the spike log: its cost (CPU microseconds, or instructions under callgrind) and
// what ran in it.
struct FrameRecord {
    long long frame = 0;
    double cost = 0;
    double physics = 0, components = 0, animation = 0, ui = 0, other = 0; // microseconds (profiler)
    long long fixedSteps = 0, made = 0, destroyed = 0, enabled = 0, sequences = 0;
    long long heapCalls = 0;
    bool uiWalk = false; // the UI's routing walked its canvases again
    bool outcome = false;
    // What the kernel counted for the main thread in the frame: pages faulted in, times it was
    // taken off the CPU, and the wall time (CPU plus the waits and the preemptions).
    long faults = 0, preempted = 0;
    double wall = 0; // microseconds
    long long firstLevelMisses = 0, lastLevelMisses = 0; // simulated, under callgrind
};

struct SpikeLog {
    bool perFrameInstructions = false; // under callgrind: every frame dumped and read back
    std::string dumpPath;              // callgrind's --callgrind-out-file
    int* nextDump = nullptr;           // callgrind numbers its dumps through the whole run
    std::vector<FrameRecord> frames;
};

// The instructions callgrind counted since its last dump, and its simulated cache misses
// (first level: instruction and data; last level: both): dumps again and reads them back.
struct Counted {
    long long instructions = 0, firstLevelMisses = 0, lastLevelMisses = 0;
};

Counted DumpAndReadInstructions(SpikeLog& log) {
    CALLGRIND_DUMP_STATS;
    const std::string file = log.dumpPath + "." + std::to_string((*log.nextDump)++);
    const bench::CallgrindTotals t = bench::CallgrindTotals::Read(file);
    Counted c;
    c.instructions = t.instructions;
    c.firstLevelMisses = t.firstLevelInstructionMisses + t.firstLevelDataMisses;
    c.lastLevelMisses = t.lastLevelInstructionMisses + t.lastLevelDataMisses;
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return c;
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

// One level from its start, the bot fighting; false when the scene would not load. With a spike
// log, the profiler stays on from the warm-up's end through the outcome and every frame is logged.
bool RunLevel(int level, long long frames, bool untilOutcome, Split& out, SpikeLog* spikes = nullptr) {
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
    Split totalsBefore; // the profiler's totals before the frame (spike log)
    engine::FrameProfiler counted;
    if (spikes) spikes->frames.reserve(static_cast<std::size_t>(frames + kOutcomeFrames));
    for (long long f = 0; f < last && outcomeFrames < kOutcomeFrames; ++f) {
        if (f == split && !spikes) world.SetProfiler(nullptr);
        if (f == kWarmUpFrames) world.SetProfiler(&profiler);
        // The split ends at the level's result: what follows is a result panel and the bot
        // pressing on to the next scene, not gameplay. The frame times go on through the win
        // and its saves, until the scene changes.
        if (&world.activeScene() != levelScene) break;
        if (outcomeFrames < 0 && controller->OutcomeBegun()) {
            outcomeFrames = 0;
            if (!spikes) world.SetProfiler(nullptr);
        }
        bot.BeforeFrame();
        if (spikes && f >= kWarmUpFrames) {
            totalsBefore = Measure(profiler);
            counted = profiler;
            if (spikes->perFrameInstructions) CALLGRIND_TOGGLE_COLLECT;
        }
        const long long heapBefore = gHeapCalls.load();
        const int sitesBefore = gAllocationSiteCount.load();
        if (spikes && f >= kWarmUpFrames) gRecordAllocationSites = gRecordSitesInPlay;
        const std::size_t walksBefore = ui ? ui->WalkCount() : 0;
        const bool steady = f >= kWarmUpFrames && outcomeFrames < 0;
        const bool timed = steady && f < split;
        const bool collect = timed && !spikes; // the spike log toggles callgrind itself
        if (collect) CALLGRIND_TOGGLE_COLLECT;
        const bench::ThreadCounters started = bench::ThreadCounters::Now();
        session.Frame();
        const bench::ThreadCounters kernel = bench::ThreadCounters::Now() - started;
        const double spent = kernel.cpu * 1e6;
        const long long frameHeapCalls = gHeapCalls.load() - heapBefore;
        gRecordAllocationSites = false;
        if (collect) CALLGRIND_TOGGLE_COLLECT;
        if (spikes && f >= kWarmUpFrames) {
            FrameRecord r;
            r.cost = spent;
            r.faults = kernel.minorFaults + kernel.majorFaults;
            r.preempted = kernel.preempted;
            r.wall = kernel.wall * 1e6;
            r.heapCalls = frameHeapCalls; // before the dump is read back
            if (spikes->perFrameInstructions) {
                CALLGRIND_TOGGLE_COLLECT;
                const Counted counted = DumpAndReadInstructions(*spikes);
                r.cost = static_cast<double>(counted.instructions);
                r.firstLevelMisses = counted.firstLevelMisses;
                r.lastLevelMisses = counted.lastLevelMisses;
            }
            const Split now = Measure(profiler);
            r.frame = f;
            r.physics = (now.physics - totalsBefore.physics) * 1e6;
            r.components = (now.components - totalsBefore.components) * 1e6;
            r.animation = (now.animation - totalsBefore.animation) * 1e6;
            r.ui = (now.ui - totalsBefore.ui) * 1e6;
            r.other = (now.other - totalsBefore.other) * 1e6;
            r.fixedSteps = profiler.fixedSteps - counted.fixedSteps;
            r.made = profiler.objectsMade - counted.objectsMade;
            r.destroyed = profiler.objectsDestroyed - counted.objectsDestroyed;
            r.enabled = profiler.componentsEnabled - counted.componentsEnabled;
            r.sequences = profiler.sequencesStarted - counted.sequencesStarted;
            r.outcome = outcomeFrames >= 0;
            r.uiWalk = ui && ui->WalkCount() != walksBefore;
            if (&world.activeScene() == levelScene) spikes->frames.push_back(r);
            else gAllocationSiteCount = std::min(sitesBefore, kMaxAllocationSites); // a load, not play
        }
        if (&world.activeScene() != levelScene) break; // that frame loaded the next scene
        if (f >= kWarmUpFrames) cpu.push_back(spent);
        if (outcomeFrames >= 0) out.outcomeMax = std::max(out.outcomeMax, spent);
        if (timed && ui && ui->WalkCount() != walksBefore) ++uiWalks;
        if (steady && frameHeapCalls > 0) {
            allocations += frameHeapCalls;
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
    if (!bench::ValgrindInstalled()) return 0;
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


// What a spike frame is, from what ran in it: the first of these that fits.
const char* SpikeCause(const FrameRecord& r, const FrameRecord& median) {
    if (r.made > 0) return "objects made";
    if (r.enabled > 0) return "objects switched on";
    if (r.destroyed > 0) return "objects removed";
    if (r.sequences > 0) return "sequence started";
    if (r.fixedSteps > median.fixedSteps) return "two physics steps";
    if (r.uiWalk) return "UI walk";
    if (r.physics > kSpikeFactor * std::max(median.physics, 1.0)) return "physics step";
    if (r.components > kSpikeFactor * std::max(median.components, 1.0)) return "game components";
    if (r.heapCalls > 0) return "heap calls";
    return "none of these (scheduler)";
}

// Prints the worst frames of one level and the causes of its spikes; false when a frame of
// ours (not the scheduler's) passes the goal.
void ReportSpikes(int level, std::vector<FrameRecord> frames, bool instructions) {
    if (frames.empty()) return;
    const auto medianOf = [&](auto field) {
        std::vector<double> v;
        v.reserve(frames.size());
        for (const FrameRecord& r : frames) v.push_back(static_cast<double>(r.*field));
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    FrameRecord median;
    median.cost = medianOf(&FrameRecord::cost);
    median.physics = medianOf(&FrameRecord::physics);
    median.components = medianOf(&FrameRecord::components);
    median.fixedSteps = static_cast<long long>(medianOf(&FrameRecord::fixedSteps));
    long long heapFrames = 0, heapCalls = 0, steadyHeapFrames = 0;
    for (const FrameRecord& r : frames) {
        heapFrames += r.heapCalls > 0;
        heapCalls += r.heapCalls;
        steadyHeapFrames += r.heapCalls > 0 && !r.outcome;
    }
    std::map<std::string, std::pair<int, double>> causes; // count, worst multiple
    for (const FrameRecord& r : frames)
        if (r.cost > kSpikeFactor * median.cost) {
            auto& [n, worst] = causes[SpikeCause(r, median)];
            ++n;
            worst = std::max(worst, r.cost / median.cost);
        }
    std::sort(frames.begin(), frames.end(), [](const FrameRecord& a, const FrameRecord& b) { return a.cost > b.cost; });
    const char* unit = instructions ? "instr" : "CPU us";
    std::printf("\nlevel %d: %zu frames, median %.0f %s, max %.0f (%.1fx); heap calls in %lld frames (%lld before the "
                "outcome), %lld in all\n",
                level, frames.size(), median.cost, unit, frames.front().cost, frames.front().cost / median.cost,
                heapFrames, steadyHeapFrames, heapCalls);
    std::printf("  %6s %9s %6s %8s %8s %8s %8s %8s %5s %5s %5s %5s %5s %5s %4s %6s %4s %8s\n", "frame", unit, "xmed",
                "phys us", "comp us", "anim us", "ui us", "other us", "steps", "made", "gone", "on", "seqs", "heap", "walk",
                "faults", "pre", "wall us");
    for (int i = 0; i < kWorstFramesShown && i < static_cast<int>(frames.size()); ++i) {
        const FrameRecord& r = frames[static_cast<std::size_t>(i)];
        std::printf("  %6lld %9.0f %6.1f %8.1f %8.1f %8.1f %8.1f %8.1f %5lld %5lld %5lld %5lld %5lld %5lld %4s %6ld %4ld "
                    "%8.0f %s%s\n",
                    r.frame, r.cost, r.cost / median.cost, r.physics, r.components, r.animation, r.ui, r.other,
                    r.fixedSteps, r.made, r.destroyed, r.enabled, r.sequences, r.heapCalls, r.uiWalk ? "yes" : "",
                    r.faults, r.preempted, r.wall, r.outcome ? "outcome, " : "", SpikeCause(r, median));
    }
    std::printf("  frames above %.0fx the median:", kSpikeFactor);
    if (causes.empty()) std::printf(" none");
    for (const auto& [cause, what] : causes) std::printf(" %s %d (to %.1fx);", cause.c_str(), what.first, what.second);
    std::printf("\n");
    if (instructions) {
        // Under callgrind the kernel's counts mean nothing; the simulated caches say how much
        // colder a spike's memory and code are than a median frame's.
        std::vector<double> l1, ll;
        for (const FrameRecord& r : frames) l1.push_back(static_cast<double>(r.firstLevelMisses)), ll.push_back(static_cast<double>(r.lastLevelMisses));
        std::sort(l1.begin(), l1.end());
        std::sort(ll.begin(), ll.end());
        std::printf("  simulated cache misses a frame, median: %.0f first level, %.0f last level; the worst frames:",
                    l1[l1.size() / 2], ll[ll.size() / 2]);
        for (int i = 0; i < kWorstFramesShown && i < static_cast<int>(frames.size()); ++i)
            std::printf(" %lld/%lld", frames[static_cast<std::size_t>(i)].firstLevelMisses,
                        frames[static_cast<std::size_t>(i)].lastLevelMisses);
        std::printf("\n");
        return;
    }
    // The CPU beyond the instructions: pages faulted in (about a microsecond each on this
    // machine), the scheduler (a preempted frame's CPU clock also carries cold caches after it).
    long spikes = 0, faulting = 0, faults = 0, preempted = 0, allFaults = 0, faultingFrames = 0;
    for (const FrameRecord& r : frames) {
        allFaults += r.faults;
        faultingFrames += r.faults > 0;
        if (r.cost <= kSpikeFactor * median.cost) continue;
        ++spikes;
        faulting += r.faults > 0;
        faults += r.faults;
        preempted += r.preempted > 0;
    }
    std::printf("  page faults in %ld frames (%ld in all); of the %ld frames above %.0fx: %ld faulted (%ld faults), %ld "
                "were preempted\n",
                faultingFrames, allFaults, spikes, kSpikeFactor, faulting, faults, preempted);
}

// The call stacks recorded by the allocation counter, grouped by their first frames outside
// the allocator and the standard library, most frequent first.
void ReportAllocationSites() {
    const int n = std::min(gAllocationSiteCount.load(), kMaxAllocationSites);
    if (n == 0) {
        std::printf("\nno heap calls recorded in play\n");
        return;
    }
    // Symbols through addr2line, one call per module.
    std::map<void*, std::string> names;
    std::map<std::string, std::vector<std::pair<void*, std::uintptr_t>>> byModule;
    for (int i = 0; i < n; ++i)
        for (int d = 1; d < gAllocationSites[i].depth; ++d) {
            void* a = gAllocationSites[i].frames[d];
            if (names.count(a)) continue;
            names[a] = "?";
            Dl_info info{};
            if (dladdr(a, &info) && info.dli_fname)
                byModule[info.dli_fname].push_back(
                    {a, reinterpret_cast<std::uintptr_t>(a) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1});
        }
    for (const auto& [module, addresses] : byModule) {
        TempDir tmp;
        const std::string list = (tmp.Path() / "addresses").string();
        {
            std::ofstream out(list);
            for (const auto& [a, offset] : addresses) out << std::hex << "0x" << offset << "\n";
        }
        const std::string command = "addr2line -f -C -e '" + module + "' < '" + list + "'";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) continue;
        char line[4096];
        for (const auto& [a, offset] : addresses) {
            if (!std::fgets(line, sizeof line, pipe)) break;
            std::string name(line);
            if (!name.empty() && name.back() == '\n') name.pop_back();
            if (name == "??") name = std::filesystem::path(module).filename().string();
            names[a] = name.substr(0, 90);
            if (!std::fgets(line, sizeof line, pipe)) break; // file:line
        }
        pclose(pipe);
    }
    const auto ours = [](const std::string& name) {
        for (const char* skip : {"malloc", "calloc", "realloc", "operator new", "std::", "void std::", "__gnu_cxx",
                                 "CountHeapCall", "nlohmann", "btAlignedAlloc", "btAlignedAllocInternal", "?"})
            if (name.rfind(skip, 0) == 0) return false;
        return name.find("std::") != 0;
    };
    std::map<std::string, int> sites;
    for (int i = 0; i < n; ++i) {
        std::string key;
        int kept = 0;
        for (int d = 1; d < gAllocationSites[i].depth && kept < 4; ++d) {
            const std::string& name = names[gAllocationSites[i].frames[d]];
            if (kept == 0 && !ours(name)) continue;
            key += (kept ? " < " : "") + name;
            ++kept;
        }
        ++sites[key.empty() ? "(allocator only)" : key];
    }
    // Copies built in play, by who asked for them (the first caller outside the copy's build).
    std::map<std::string, int> builders;
    for (int i = 0; i < n; ++i) {
        const AllocationSite& site = gAllocationSites[i];
        for (int d = 1; d + 1 < site.depth; ++d) {
            const std::string& name = names[site.frames[d]];
            if (name.rfind("engine::Instantiate", 0) != 0 && name.rfind("engine::PrepareCopies", 0) != 0) continue;
            std::string who;
            for (int e = d + 1; e < site.depth && e < d + 4; ++e) {
                const std::string& caller = names[site.frames[e]];
                who += (who.empty() ? "" : " < ") + caller.substr(0, 60);
            }
            ++builders[who];
            break;
        }
    }
    std::printf("\ncopies built in play, heap calls by who asked:\n");
    for (const auto& [who, count] : builders) std::printf("  %6d  %s\n", count, who.c_str());

    std::vector<std::pair<int, std::string>> sorted;
    for (const auto& [key, count] : sites) sorted.push_back({count, key});
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("\nheap calls in play by caller (%d recorded):\n", n);
    for (std::size_t i = 0; i < sorted.size() && i < 40; ++i) std::printf("  %6d  %s\n", sorted[i].first, sorted[i].second.c_str());
}

// The spike log of every level, then (when valgrind is there and this is not already under it)
// the same in instructions from a callgrind run of this program.
int RunSpikes(const char* self, long long frames, bool underCallgrind, bool instructions, const std::string& dumpPath) {
    int status = 0;
    if (gRecordSitesInPlay) PrepareAllocationSites();
    int nextDump = 1;
    for (int level = 1; level <= kLevels; ++level) {
        SpikeLog log;
        log.perFrameInstructions = underCallgrind;
        log.dumpPath = dumpPath;
        log.nextDump = &nextDump;
        Split s;
        if (!RunLevel(level, frames, true, s, &log)) {
            std::printf("level %d could not run\n", level);
            status = 1;
            continue;
        }
        ReportSpikes(level, std::move(log.frames), underCallgrind);
    }
    if (gRecordSitesInPlay) ReportAllocationSites();
    if (underCallgrind || !instructions) return status;
    std::fflush(stdout);
    if (!bench::ValgrindInstalled()) return status;
    TempDir dumps;
    const std::string out = (dumps.Path() / "cg.out").string();
    std::printf("\nthe same frames in instructions (callgrind):\n");
    std::fflush(stdout);
    const std::string command = "valgrind --tool=callgrind --cache-sim=yes --collect-atstart=no --dump-instr=no "
                                "--callgrind-out-file=" + out + " '" + self + "' --spikes --frames " + std::to_string(frames) +
                                " --under-callgrind --dump-file '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) status = 1;
    return status;
}

} // namespace

int main(int argc, char** argv) {
    long long frames = 1800, countedFrames = 600;
    bool instructions = true, underCallgrind = false, spikes = false;
    std::string dumpPath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = countedFrames = std::max(1LL, std::atoll(argv[++i]));
        else if (std::strcmp(argv[i], "--no-instructions") == 0) instructions = false;
        else if (std::strcmp(argv[i], "--under-callgrind") == 0) underCallgrind = true;
        else if (std::strcmp(argv[i], "--spikes") == 0) spikes = true;
        else if (std::strcmp(argv[i], "--alloc-sites") == 0) gRecordSitesInPlay = true;
        else if (std::strcmp(argv[i], "--dump-file") == 0 && i + 1 < argc) dumpPath = argv[++i];
    }
    app::RegisterAllTypes();
    engine::PrepareSha256(); // as the game does at start-up
    engine::AudioSystem::UseBackend(engine::AudioBackendKind::Null); // as a headless run does
    TempDir data;
    // The saves still in flight go to the data folder before it is removed.
    struct WaitForWrites {
        ~WaitForWrites() { engine::BackgroundWriter::Shared().Wait(); }
    } waitForWrites;
    engine::DataDir::Set(data.Path());
    engine::LogCapture quiet;
    if (spikes) return RunSpikes(argv[0], frames, underCallgrind, instructions, dumpPath);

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
