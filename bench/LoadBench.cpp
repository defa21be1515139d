// Loading the "GamePlay" scene (every level) from the main menu, headless: once synchronously
// (the whole load in one frame) and once in the background (a share of the objects a frame).
// Goal: no frame of the background load above 2x the menu's median frame.
//
//   LoadBench [--runs N]   loads of each kind (default 3; the medians are printed)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchClock.h"
#include "TempDir.h"
#include "app/GameRunner.h"
#include "app/TypeRegistration.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/DataDir.h"
#include "platform/services/Log.h"
#include "platform/services/Sha256.h"

namespace {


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
};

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
        const double c = bench::ThreadCpuSeconds();
        session.Frame();
        const double spent = (bench::ThreadCpuSeconds() - c) * 1e6;
        ++out.frames;
        out.worstFrameUs = std::max(out.worstFrameUs, spent);
        if (&world.activeScene() != before) out.activationUs = spent;
        else out.buildingUs = std::max(out.buildingUs, spent);
        if (op && op->failed) return false;
    }
    out.loadWallMs = (bench::WallSeconds() - wall0) * 1e3;
    out.loadCpuMs = (bench::ThreadCpuSeconds() - cpu0) * 1e3;
    const double c = bench::ThreadCpuSeconds();
    session.Frame();
    out.firstFrameUs = (bench::ThreadCpuSeconds() - c) * 1e6;
    return &world.activeScene() != before && world.activeScene().name() == "GamePlay";
}

} // namespace

int main(int argc, char** argv) {
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    app::RegisterAllTypes();
    engine::PrepareSha256();
    engine::AudioSystem::UseBackend(engine::AudioBackendKind::Null);
    TempDir data;
    engine::DataDir::Set(data.Path());
    engine::LogCapture quiet;

    std::printf("%-12s %8s %10s %10s %8s %12s %12s %14s %14s %12s %12s\n", "load", "runs", "wall ms", "CPU ms",
                "frames", "worst us", "building us", "activation us", "1st frame us", "menu med us", "worst/med");
    int status = 0;
    for (const bool background : {false, true}) {
        std::vector<double> wall, cpu, worst, menu, frames, activation, first, building;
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
        }
        if (wall.empty()) continue;
        const double m = Median(menu);
        std::printf("%-12s %8d %10.1f %10.1f %8.0f %12.0f %12.0f %14.0f %14.0f %12.1f %12.1f\n",
                    background ? "background" : "synchronous", runs, Median(wall), Median(cpu), Median(frames),
                    Median(worst), Median(building), Median(activation), Median(first), m,
                    m > 0 ? Median(worst) / m : 0.0);
    }
    std::printf("(goal: the background load's worst frame <= 2x the menu's median)\n");
    return status;
}
