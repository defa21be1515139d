#include "app/GameRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <thread>

#include <SDL.h>

#include "app/DemoBot.h"
#include "app/OptionsApplier.h"
#include "app/SessionRecorder.h"
#include "app/StateDump.h"
#include "app/Trace.h"
#include "app/TypeRegistration.h"
#include "core/VLK_SaveLoad.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/SdlInput.h"
#include "platform/render/FramePacing.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/AdService.h"
#include "platform/services/Application.h"
#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"
#include "platform/services/Settings.h"
#include "platform/services/Sha256.h"
#include "platform/ui/FpsCounter.h"
#include "platform/ui/Display.h"
#include "platform/ui/ScreenNote.h"
#include "platform/ui/UiPainter.h"

namespace app {

using engine::Log::Error;

GameSession::GameSession(engine::World& world, Options options)
    : world_(world), options_(std::move(options)), baseFrame_(world.clock().frameCount) {
    world_.AddSystem(&input_);
    if (options_.timeline) scenario_ = std::make_unique<ScenarioRunner>(world_, input_, std::move(*options_.timeline), 0);
    options_.timeline.reset();
    auto& scenes = world_.scenes();
    listenerId_ = scenes.AddActivatedListener([this](const engine::Scene& scene) { OnSceneActivated(scene); });
}

GameSession::~GameSession() {
    world_.scenes().RemoveActivatedListener(listenerId_);
    world_.RemoveSystem(&input_);
}

long long GameSession::frame() const { return world_.clock().frameCount - baseFrame_; }

void GameSession::OnSceneActivated(const engine::Scene& scene) {
    // Inside a step the clock already counts that step, so this is the first frame the scene runs.
    const long long f = frame();
    if (scenario_) scenario_->OnSceneActivated(scene, f);
    if (options_.trace) options_.trace->SceneSwitch(f, scene.name());
}

bool GameSession::Start(std::string_view scene) { return world_.scenes().LoadNow(scene); }

void GameSession::Frame(float dt) {
    if (scenario_) {
        scenario_->BeforeFrame(frame());
        if (scenario_->ended()) return;
        if (scenario_->frameTime() > 0) dt = scenario_->frameTime();
    }
    if (recorder_) recorder_->BeginFrame(frame(), dt);
    world_.Step(dt);
    if (recorder_) recorder_->EndFrame();
    if (options_.trace && options_.dumpEvery > 0 && frame() % options_.dumpEvery == 0)
        options_.trace->Dump(frame(), Dump());
}

bool GameSession::ended() const { return scenario_ && scenario_->ended(); }

engine::Json GameSession::Dump() const { return StateDump(world_, options_.watch); }

namespace {

volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void OnStopSignal(int sig) { gStopSignal = sig; }

// Ctrl-C or a kill ends the run like a quit, so the dump is still written.
class StopSignals {
public:
    StopSignals() {
        gStopSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &oldInt_);
        sigaction(SIGTERM, &sa, &oldTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

bool IsSceneFile(std::string_view s) { return s.ends_with(".json"); }

// F9 in a window: the first press saves the session so far into the data dir's recordings/ and
// goes on recording there; the next one ends that file.
void ToggleRecording(SessionRecorder& recorder, long long frame) {
    if (recorder.IsOpen()) {
        const std::filesystem::path file = recorder.file();
        recorder.Close(frame);
        engine::Log::Info("recording saved: " + file.string());
        engine::ScreenNote::Show("Recording saved: recordings/" + file.filename().string());
        return;
    }
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::filesystem::path dir = engine::DataDir::Get() / "recordings";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::filesystem::path file = dir / ("rec-" + std::string(stamp) + ".json");
    for (int n = 2; std::filesystem::exists(file, ec); ++n)
        file = dir / ("rec-" + std::string(stamp) + "-" + std::to_string(n) + ".json");
    std::string why;
    if (!recorder.Open(file, &why)) {
        engine::ScreenNote::Show("Cannot record: " + why);
        return engine::Log::Error("recording: cannot write " + file.string() + ": " + why);
    }
    engine::Log::Info("recording into " + file.string() + " (F9 again to stop)");
    engine::ScreenNote::Show("Recording from the start of the session - F9 to stop");
}

// Undoes the process-wide settings of a run, for callers that go on after RunGame.
struct ServicesGuard {
    bool ads = false;
    bool logFile = false;
    ~ServicesGuard() {
        if (ads) engine::AdService::Uninstall();
        if (logFile) engine::Log::SetFile({});
    }
};

} // namespace

int RunGame(const CommandLine& options) {
    // Everything the run reads from outside is checked before anything is touched.
    std::optional<Timeline> timeline;
    if (!options.input.empty()) {
        std::string why;
        timeline = LoadTimeline(options.input, &why);
        if (!timeline) {
            Error("--input " + why);
            return kExitUsage;
        }
    }

    // Made now (an empty timeline) so a path that cannot be written stops the run before it starts.
    if (!options.record.empty()) {
        std::string why;
        if (!engine::WriteFileAtomic(options.record, "{\"steps\": []}\n", &why)) {
            Error("--record: cannot write " + options.record + ": " + why);
            return kExitUsage;
        }
    }

    ServicesGuard services;
    if (!options.logFile.empty()) {
        if (!engine::Log::SetFile(options.logFile)) {
            Error("--log-file: cannot open " + options.logFile);
            return kExitUsage;
        }
        services.logFile = true;
    }
    Trace trace;
    if (!options.trace.empty()) {
        std::string why;
        if (!trace.Open(options.trace, &why)) {
            Error("--trace: " + why);
            return kExitUsage;
        }
    }
    if (!options.dataDir.empty()) engine::DataDir::Set(options.dataDir);
    // Opened (and locked) for the whole run before anything reads it; a second game on the same
    // folder says so here, once, and plays on without saving.
    engine::DataDir::Get();
    if (!options.noAds) {
        engine::AdService::Install(std::make_unique<engine::AdService>());
        services.ads = true;
    }
    engine::Application::ResetQuit();
    if (!RegisterAllTypes()) {
        Error("two component types share a name (see the lines above); nothing to start");
        return kExitFailure;
    }
    // Read now, so a broken settings file is reported at start and not when a link is first opened.
    engine::Settings::Get();
    // OpenSSL sets itself up on the first digest (millions of instructions): here, not in the
    // frame that wins a level and saves.
    engine::PrepareSha256();

    engine::World world;
    // A recording says what it was made with; the command line still wins.
    unsigned seed = engine::Random::kDefaultSeed;
    if (options.seed) seed = *options.seed;
    else if (timeline && timeline->seed) seed = *timeline->seed;
    world.random().Seed(seed);

    // A scene file can run on its own; everything else needs the build list.
    auto& scenes = world.scenes();
    const bool haveBuildList = std::filesystem::exists(engine::Resources::Root() / "build.json");
    if (haveBuildList) {
        if (!scenes.LoadBuildList()) return kExitFailure;
    } else if (IsSceneFile(options.scene)) {
        engine::Log::Warning("no build list in " + engine::Resources::Root().string() +
                             "; scene switches by name will fail");
    } else {
        Error("no build list in " + engine::Resources::Root().string() + "; nothing to start");
        return kExitFailure;
    }
    std::string start = options.scene;
    if (start.empty() && timeline) start = timeline->scene;
    if (start.empty()) {
        if (scenes.buildList().empty()) {
            Error("the build list is empty; nothing to start");
            return kExitFailure;
        }
        start = scenes.buildList().front().name;
    }

    // Devices only in a played run: a --headless run reads its timeline alone, so a gamepad left
    // plugged in cannot change what a scripted run does.
    if (!options.headless) world.System<engine::SdlInput>();
    // Nobody listens to a headless run: it opens no sound device (nor makes its driver talk on
    // standard error); sources play silently with the same state.
    if (options.headless) engine::AudioSystem::UseBackend(engine::AudioBackendKind::Null);
    // After the devices, so the window hears their events (F11, F12). A --headless run draws
    // only to take screenshots, offscreen. Destroyed before the world.
    engine::WindowOptions window;
    window.offscreen = options.headless;
    if (options.width > 0) {
        window.width = options.width;
        window.height = options.height;
    }
    auto renderer = engine::MakeRenderer(world, !options.headless || !options.screenshotDir.empty(), window);
    // Without pixels the UI still lays out for the size asked.
    if (options.width > 0 && !renderer->DrawsPixels())
        engine::Display::SetWindowSize(static_cast<float>(options.width), static_cast<float>(options.height));
    if (!options.screenshotDir.empty()) renderer->SetScreenshots(options.screenshotDir, options.screenshotEvery);
    // The UI over the 3D, when pixels are drawn; goes before the renderer it draws in.
    engine::UiPainter uiPainter(world);
    uiPainter.Attach(*renderer);

    GameSession session(world, {std::move(timeline), trace.IsOpen() ? &trace : nullptr, options.dumpEvery, options.watch});
    if (!session.Start(start)) {
        Error("cannot start: scene '" + start + "' failed to load");
        return kExitFailure;
    }

    // In a window every run is kept in memory, so F9 can save it from its first frame; a replay is
    // not recorded again.
    std::unique_ptr<SessionRecorder> recorder;
    if (!options.record.empty() || (!options.headless && options.input.empty())) {
        recorder = std::make_unique<SessionRecorder>(session.input(), seed, start);
        session.SetRecorder(recorder.get());
        if (!options.record.empty()) {
            std::string why;
            if (!recorder->Open(options.record, &why)) {
                Error("--record: cannot write " + options.record + ": " + why);
                return kExitFailure;
            }
        }
    }
    bool toggleRecording = false;
    if (!options.headless && recorder)
        world.System<engine::SdlInput>().AddEventListener([&toggleRecording](const SDL_Event& e) {
            if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F9) toggleRecording = true;
        });

    // The player's options (volumes, look, pacing) from the data dir, headless too: a replay on a
    // copy of that folder then plays as the recorded run did.
    std::function<void(bool)> setFullscreen;
    if (!options.headless)
        if (auto* gl = dynamic_cast<engine::GLRenderer*>(renderer.get()))
            setFullscreen = [gl](bool on) {
                if (gl->fullscreen() != on) gl->SetFullscreen(on);
            };
    OptionsApplier playerOptions(world, std::move(setFullscreen));
    if (!options.headless)
        world.System<engine::SdlInput>().AddEventListener([&playerOptions](const SDL_Event& e) {
            if (e.type != SDL_WINDOWEVENT) return;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) playerOptions.SetFocused(false);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) playerOptions.SetFocused(true);
        });

    std::unique_ptr<DemoBot> demo;
    if (options.demo) demo = std::make_unique<DemoBot>(world, session.input(), options.demoLevels, options.demoFree);

    StopSignals signals;
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    engine::FramePacing::LoadSettings();
    int vsync = -1; // what the window was last told
    auto due = Clock::now();
    auto last = due;
    while (!options.frames || session.frame() < *options.frames) {
        // A played run moves by the real time between frames, so the pace game code asks for
        // (FramePacing) changes the frame rate, not the game's speed; headless runs step fixed.
        float dt = kFrameTime;
        if (!options.headless && session.frame() > 0) {
            const auto now = Clock::now();
            dt = std::clamp(std::chrono::duration<float>(now - last).count(), 1e-4f, 0.1f);
        }
        last = Clock::now();
        if (demo) demo->BeforeFrame();
        session.Frame(dt);
        engine::FpsCounter::Tick(dt);
        if (toggleRecording) {
            toggleRecording = false;
            ToggleRecording(*recorder, session.frame());
        }
        if (session.ended() || engine::Application::QuitRequested() || gStopSignal || (demo && demo->finished())) break;
        if (!options.headless) {
            if (engine::FramePacing::VSyncCount() != vsync) {
                vsync = engine::FramePacing::VSyncCount();
                renderer->SetVsync(vsync > 0);
            }
            const double period = engine::FramePacing::FramePeriod();
            const auto now = Clock::now();
            // With vertical sync the swap waits already; unpaced runs go as fast as they can.
            if (period <= 0 || (vsync > 0 && renderer->DrawsPixels())) {
                due = now;
                continue;
            }
            due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
            if (now - due > std::chrono::milliseconds(250)) due = now; // after a stall, do not race to catch up
            std::this_thread::sleep_until(due);
        }
    }

    if (recorder && recorder->IsOpen()) {
        const std::filesystem::path file = recorder->file();
        recorder->Close(session.frame());
        if (options.record.empty() || file != options.record) engine::Log::Info("recording saved: " + file.string());
    }
    // Saves write in the background; the last one is on disk before the run reports or ends.
    VLK_SaveLoad::WaitForSaves();
    if (demo) {
        const double wall = std::chrono::duration<double>(Clock::now() - started).count();
        std::printf("%s\n", demo->SummaryLine(wall).c_str());
        std::fflush(stdout);
    }
    int code = kExitOk;
    if (!options.dump.empty()) {
        std::string why;
        if (!WriteDump(options.dump, session.Dump(), &why)) {
            Error("--dump: cannot write " + options.dump + ": " + why);
            code = kExitFailure;
        }
    }
    if (demo && !demo->finished() && options.frames && session.frame() >= *options.frames) {
        Error("demo: --frames " + std::to_string(*options.frames) + " ran out before it won its levels");
        code = kExitFailure;
    }
    if (demo && demo->gaveUp()) code = kExitFailure;
    if (gStopSignal) code = 128 + gStopSignal;
    return code;
}

} // namespace app
