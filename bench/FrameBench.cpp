// Frame times of each career level played by the demo bot, drawn offscreen with OpenGL (Mesa's
// llvmpipe on a server) or with the null renderer: wall and main-thread CPU per frame (median,
// p99, max), draw calls per frame (3D and UI), and the frames that allocate on the heap.
//
//   FrameBench [--size WxH] [--frames N] [--null] [--render-scale P]
//     --size WxH   offscreen frame (default 1280x720)
//     --render-scale P  the player's render scale, 50..100 percent (default 100)
//     --frames N   frames per level after a one-second warm-up (default 600)
//     --null       the null renderer instead of OpenGL
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchClock.h"
#include "AllocationCounter.h"
#include "TempDir.h"
#include "app/DemoBot.h"
#include "app/GameRunner.h"
#include "app/TypeRegistration.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "level/VLK_GameController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/DataDir.h"
#include "platform/services/Log.h"
#include "platform/services/Sha256.h"
#include "platform/ui/UiPainter.h"

namespace {

constexpr int kLevels = 6;
// These frames are played but not recorded, so with 600 requested frames the loop records f = 60
// to 659.
constexpr int kWarmUpFrames = 60;
bool gNoGl = false; // no OpenGL here: the drawn figures are skipped, not failed

// Takes the vector by value because it sorts its own copy; the caller's figures stay in play
// order. The index is p times the size, cut to the last element: with 600 samples 0.5 reads index
// 300, 0.99 reads 594, and 1 gives 600, which is clamped to 599, the maximum. An empty vector
// gives 0.
double At(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The three vectors grow together, one entry per recorded frame, so they have equal length. A
// level that ends early leaves fewer entries than the frames asked for.
struct Figures {
    std::vector<double> wall, cpu, draws; // per frame: ms, ms, calls
    long long allocatingFrames = 0, allocations = 0;
};

// Plays one level in a world of its own and appends its figures to out. False means that nothing
// was recorded: OpenGL is unavailable (gNoGl tells main so), the build list or scene did not load,
// there is no controller, or the level ended within the warm-up.
bool RunLevel(int level, long long frames, bool gl, int width, int height, Figures& out) {
    // The game state and the save are process-wide, so both are replaced here; otherwise a level
    // would start with what the previous one left behind.
    GameManager::Instance() = GameManager{};
    GameManager::Instance().CurrentLevel = level;
    GameManager::Instance().Initialized = true;
    SaveData::Instance = std::make_shared<SaveData>();
    SaveData::Instance->Level = kLevels;

    // Declared before the renderers, the session and the bot, which all refer to it, so that it is
    // destroyed after them.
    engine::World world;
    std::unique_ptr<engine::GLRenderer> renderer;
    std::unique_ptr<engine::NullRenderer> null;
    std::unique_ptr<engine::UiPainter> painter;
    if (gl) {
        engine::WindowOptions options;
        options.width = width;
        options.height = height;
        options.offscreen = true;
        renderer = std::make_unique<engine::GLRenderer>(world, options);
        if (!renderer->ok()) {
            std::printf("no OpenGL: %s; skipped (--null measures without drawing)\n", renderer->why().c_str());
            gNoGl = true;
            return false;
        }
        world.AddSystem(renderer.get());
        painter = std::make_unique<engine::UiPainter>(world);
        painter->Attach(*renderer);
    } else {
        null = std::make_unique<engine::NullRenderer>(world, engine::Vec2(width, height));
        world.AddSystem(null.get());
    }
    if (!world.scenes().LoadBuildList()) return false;
    app::GameSession session(world, {});
    app::DemoBot bot(world, session.input(), level);
    if (!session.Start("GamePlay")) return false;
    const auto* controller = world.FindObjectOfType<VLK_GameController>();
    const engine::Scene* levelScene = &world.activeScene();
    for (long long f = 0; f < kWarmUpFrames + frames; ++f) {
        // The scene is compared first, so the controller is not asked for its outcome once another
        // scene is active. A null controller ends the loop on its first pass and leaves the
        // vectors empty.
        if (&world.activeScene() != levelScene || !controller || controller->OutcomeBegun()) break;
        bot.BeforeFrame();
        const long long allocated = gAllocations.load();
        // The clocks start after the bot has chosen its input, which keeps the bot's own work out
        // of the frame's time.
        const double wall = bench::WallSeconds(), cpu = bench::ThreadCpuSeconds();
        session.Frame();
        if (f < kWarmUpFrames) continue;
        out.cpu.push_back((bench::ThreadCpuSeconds() - cpu) * 1e3);
        out.wall.push_back((bench::WallSeconds() - wall) * 1e3);
        // The painter exists whenever the OpenGL renderer does, so testing the renderer covers
        // both. The null renderer records 0.
        out.draws.push_back(renderer ? renderer->stats().drawCalls + painter->stats().drawCalls : 0);
        if (gAllocations.load() != allocated) {
            ++out.allocatingFrames;
            out.allocations += gAllocations.load() - allocated;
        }
    }
    // The world outlives both renderers, so the one in use is taken out before its unique_ptr
    // destroys it. The cast gives the two branches a common pointer type, which the conditional
    // operator needs.
    world.RemoveSystem(renderer ? static_cast<engine::WorldSystem*>(renderer.get()) : null.get());
    return !out.wall.empty();
}

} // namespace

int main(int argc, char** argv) {
    long long frames = 600;
    int width = 1280, height = 720;
    bool gl = true;
    for (int i = 1; i < argc; ++i) {
        // At least one frame is run: text that is not a number reads as 0 and becomes 1.
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::max(1LL, std::atoll(argv[++i]));
        else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (std::strcmp(argv[i], "--null") == 0) gl = false;
        else if (std::strcmp(argv[i], "--render-scale") == 0 && i + 1 < argc)
            engine::Renderer::SetPlayerRenderScale(static_cast<float>(std::atof(argv[++i])) / 100.0f);
    }
    app::RegisterAllTypes();
    engine::PrepareSha256();
    engine::AudioSystem::UseBackend(engine::AudioBackendKind::Null);
    TempDir data;
    engine::DataDir::Set(data.Path());
    engine::LogCapture quiet;
    std::printf("%s %dx%d, render scale %.0f %%, %lld frames a level\n", gl ? "OpenGL offscreen" : "null renderer", width,
                height, engine::Renderer::PlayerRenderScale() * 100, frames);
    std::printf("%-6s %6s %24s %24s %12s %14s\n", "level", "frames", "wall ms med/p99/max", "CPU ms med/p99/max",
                "draws med/max", "alloc frames");
    int status = 0;
    for (int level = 1; level <= kLevels; ++level) {
        Figures f;
        if (!RunLevel(level, frames, gl, width, height, f)) {
            // Without OpenGL the run stops at this level and exits with 0, as a skip. Other
            // failures set the status to 1 and go on to the next level.
            if (gNoGl) return 0;
            std::printf("%-6d could not run the level\n", level);
            status = 1;
            continue;
        }
        std::printf("%-6d %6zu %8.2f %7.2f %7.2f %8.3f %7.3f %7.3f %6.0f %5.0f %8lld/%lld\n", level, f.wall.size(),
                    At(f.wall, 0.5), At(f.wall, 0.99), At(f.wall, 1), At(f.cpu, 0.5), At(f.cpu, 0.99), At(f.cpu, 1),
                    At(f.draws, 0.5), At(f.draws, 1), f.allocatingFrames, f.allocations);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, so 204800 prints as 200.0 MB. It is the peak of the
    // whole process, over all levels run.
    std::printf("peak RSS %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return status;
}
