// Recording a session and playing it back: what the input layer reads in the replay is what it
// read in the recorded run, frame by frame; a game replays to the same state at another frame
// pacing; a recording cut short by a kill still replays what it holds.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "GameFixture.h"
#include "RunTriform.h"
#include "TempDir.h"
#include "TestWorld.h"
#include "app/DemoBot.h"
#include "app/GameRunner.h"
#include "app/ScenarioRunner.h"
#include "app/SessionRecorder.h"
#include "app/StateDump.h"
#include "app/Timeline.h"
#include "platform/services/Json.h"
#include "platform/ui/Display.h"

using namespace engine;

namespace {

// Everything a frame's readers can see of the names the script uses.
struct Reading {
    bool fire = false, fireDown = false, key = false, keyDown = false;
    float axis = 0;
    PointerState mouse;
    std::vector<TouchState> touches;
    Vec2 screen{0.0f};
    float dt = 0;

    // Numbers are compared exactly, without tolerance: a replay has to give back the very same
    // values.
    bool operator==(const Reading& o) const {
        auto same = [](const PointerState& a, const PointerState& b) {
            return a.position == b.position && a.down == b.down && a.pressedThisFrame == b.pressedThisFrame &&
                   a.releasedThisFrame == b.releasedThisFrame;
        };
        // Sizes first, so the loop can index both lists. The order of the fingers counts too.
        if (touches.size() != o.touches.size()) return false;
        for (std::size_t i = 0; i < touches.size(); ++i)
            if (touches[i].id != o.touches[i].id || !same(touches[i], o.touches[i])) return false;
        return fire == o.fire && fireDown == o.fireDown && key == o.key && keyDown == o.keyDown && axis == o.axis &&
               same(mouse, o.mouse) && screen == o.screen && dt == o.dt;
    }
};

// Lets the test library print both sides when a frame differs. Of the touches only the number is
// shown.
std::ostream& operator<<(std::ostream& out, const Reading& r) {
    out << "fire " << r.fire << "/" << r.fireDown << " key " << r.key << "/" << r.keyDown << " axis " << r.axis
        << " mouse (" << r.mouse.position.x << "," << r.mouse.position.y << ") " << r.mouse.down << "/"
        << r.mouse.pressedThisFrame << "/" << r.mouse.releasedThisFrame << " touches " << r.touches.size()
        << " screen " << r.screen.x << "x" << r.screen.y << " dt " << r.dt;
    return out;
}

// Meant for after BeginFrame, when the frame's presses and releases are settled. The touches are
// copied, since the input's own list changes in later frames.
Reading Read(const VirtualInput& in, float dt) {
    Reading r;
    r.fire = in.GetButton("Fire");
    r.fireDown = in.GetButtonDown("Fire");
    r.key = in.GetKey("J");
    r.keyDown = in.GetKeyDown("J");
    r.axis = in.GetAxis("Horizontal");
    r.mouse = in.Mouse();
    r.touches.assign(in.Touches().begin(), in.Touches().end());
    r.screen = Display::WindowSize();
    r.dt = dt;
    return r;
}

// Keeps the last line that parses and has a dump. The frame number is written only with such a
// line, so with none, or no file yet, the caller's value stays and the result is empty. That makes
// it fit for polling a file that is still being written.
std::optional<Json> LastDumpInTrace(const std::filesystem::path& trace, long long& frame) {
    std::ifstream in(trace);
    std::optional<Json> last;
    for (std::string line; std::getline(in, line);) {
        auto j = ParseJson(line, nullptr);
        if (!j || !j->contains("dump")) continue; // a line cut by the kill, or a scene switch
        frame = (*j)["frame"].get<long long>();
        last = (*j)["dump"];
    }
    return last;
}

} // namespace

// Presses from several recorded sources, taps quicker than a frame, a press taken anew in one
// frame, axes fought over by two sources, the mouse and fingers, a source let go as a whole,
// the frame times and a window resize: the replay reads the same in every frame, the UI's own
// source is not recorded, and the file is a whole timeline after every frame.
TEST(Recording, ReplaysWhatTheInputLayerRead) {
    TempDir dir;
    TestWorld w;
    Display::Reset();
    // Each source holds its own presses: a button stays down until the last source that holds it
    // lets go.
    const InputSourceId kb = VirtualInput::RegisterSource("keyboard");
    const InputSourceId demo = VirtualInput::RegisterSource("demo");
    const InputSourceId pad = VirtualInput::RegisterSource("gamepad");
    const InputSourceId ui = VirtualInput::RegisterSource("ui");

    // Entry n is run before frame n. In entries 1 to 4 the keyboard and the demo press Fire one
    // after the other and release it in the same order, so it must read as one unbroken press
    // until the demo lets go.
    std::vector<std::function<void(VirtualInput&)>> script = {
        [](VirtualInput&) {},
        [&](VirtualInput& in) { in.SetButton(kb, "Fire", true); },
        [&](VirtualInput& in) { in.SetButton(demo, "Fire", true); },
        [&](VirtualInput& in) { in.SetButton(kb, "Fire", false); }, // the demo still holds it
        [&](VirtualInput& in) { in.SetButton(demo, "Fire", false); },
        [&](VirtualInput& in) { in.SetButton(kb, "Fire", true), in.SetButton(kb, "Fire", false); },
        [&](VirtualInput& in) { in.SetButton(kb, "Fire", true); },
        [&](VirtualInput& in) { in.SetButton(kb, "Fire", false), in.SetButton(kb, "Fire", true); },
        [&](VirtualInput& in) { in.SetButton(kb, "Fire", false); },
        [&](VirtualInput& in) {
            // Two sources pull the same axis opposite ways in one frame, so the recording has to
            // hold what came out of it.
            in.SetKey(kb, "J", true);
            in.SetAxis(pad, "Horizontal", 0.5f);
            in.SetAxis(demo, "Horizontal", -0.7f);
        },
        [&](VirtualInput& in) {
            // The demo lets go of the axis while the gamepad still holds its 0.5. The resize comes
            // in the same frame as the input, and both must be replayed in it.
            in.SetAxis(demo, "Horizontal", 0.0f);
            in.SetKey(kb, "J", false);
            in.SetMousePosition({100.25f, 200.0f});
            Display::SetWindowSize(1280, 720);
        },
        [&](VirtualInput& in) { in.SetMouseButton(true), in.SetMouseButton(false); },
        [&](VirtualInput& in) {
            in.SetMousePosition({110.0f, 210.0f});
            in.SetMouseButton(true);
        },
        [&](VirtualInput& in) {
            in.SetMouseButton(false);
            in.SetTouch(7, {5, 5}, true);
            in.SetTouch(8, {6, 6}, true);
        },
        [&](VirtualInput& in) {
            // One finger lifts at a new place while the other only moves, so each id needs its own
            // place and state.
            in.SetTouch(7, {9, 9}, false);
            in.SetTouch(8, {7.5f, 6}, true);
        },
        [&](VirtualInput& in) {
            // Finger 9 lands, moves and lifts within a single frame, which is a tap that a record
            // of held states alone would lose.
            in.SetTouch(8, {7.5f, 6}, false);
            in.SetTouch(9, {1, 1}, true);
            in.SetTouch(9, {1, 2}, false);
        },
        [&](VirtualInput& in) {
            // UiOnly sits among presses that are recorded, so its absence from the timeline is due
            // to its source and not to an empty frame.
            in.SetButton(ui, "UiOnly", true);
            in.SetButton(kb, "Fire", true);
            in.SetKey(kb, "J", true);
            in.SetAxis(pad, "Horizontal", -1.0f);
        },
        [&](VirtualInput& in) { in.ReleaseSource(kb), in.ReleaseSource(pad); },
        [&](VirtualInput& in) {
            in.SetButton(demo, "Fire", true);
            in.SetAxis(demo, "Horizontal", 0.25f);
        },
        [&](VirtualInput& in) { in.ReleaseAll(); }, // the window lost focus
        [](VirtualInput&) {},
    };
    // The first three frames take 1/60 s. From then on each multiple of 4 takes 0.0125 s and the
    // others grow with their number: frame 5 takes 1/60 + 0.005, about 0.0217 s.
    auto dtOf = [](std::size_t f) { return f < 3 ? 1.0f / 60.0f : f % 4 == 0 ? 0.0125f : 1.0f / 60.0f + 0.001f * f; };

    const auto file = dir / "rec.json";
    std::vector<Reading> recorded;
    {
        VirtualInput in;
        app::SessionRecorder recorder(in, 77, "Start");
        std::string why;
        ASSERT_TRUE(recorder.Open(file, &why)) << why;
        for (std::size_t f = 0; f < script.size(); ++f) {
            // Input arrives before the recorder opens the frame, and BeginFrame runs between its
            // two calls, so the recorder sees the frame as its readers do.
            script[f](in);
            recorder.BeginFrame(static_cast<long long>(f), dtOf(f));
            in.BeginFrame();
            recorder.EndFrame();
            recorded.push_back(Read(in, dtOf(f)));
            ASSERT_TRUE(app::LoadTimeline(file, &why)) << "after frame " << f << ": " << why;
        }
        recorder.Close(static_cast<long long>(script.size()));
    }
    // The script left the window at 1280 x 720. Back at the default, the replay can only match if
    // it does the resize itself.
    Display::Reset();

    std::string why;
    auto timeline = app::LoadTimeline(file, &why);
    ASSERT_TRUE(timeline) << why;
    EXPECT_EQ(timeline->seed, 77u);
    EXPECT_EQ(timeline->scene, "Start");
    for (const app::TimelineStep& s : timeline->steps) EXPECT_NE(s.target, "UiOnly");

    VirtualInput in;
    app::ScenarioRunner runner(w.world, in, std::move(*timeline));
    for (std::size_t f = 0; f < script.size(); ++f) {
        runner.BeforeFrame(static_cast<long long>(f));
        // The recording must last through its final frame: the end comes with the frame after it,
        // as checked below.
        ASSERT_FALSE(runner.ended());
        in.BeginFrame();
        // A frame time of 0 from the runner stands for the default step of 1/60 s, as in the first
        // three frames.
        const float dt = runner.frameTime() > 0 ? runner.frameTime() : 1.0f / 60.0f;
        Reading replayed = Read(in, dt);
        EXPECT_EQ(replayed, recorded[f]) << "frame " << f;
    }
    runner.BeforeFrame(static_cast<long long>(script.size()));
    EXPECT_TRUE(runner.ended());
    Display::Reset();
}

// A level played by the demo at an uneven frame pacing (as a window steps by real time) replays
// headless, at the default pacing, to the same state.
TEST(Recording, AGameAtAnotherPacingReplaysToTheSameState) {
    TempDir dir;
    const auto file = dir / "level.json";
    const std::vector<std::string> watch = {"Player"};
    Json recorded;
    long long frames = 0;
    {
        GameFixture f;
        GameManager::Instance().CurrentLevel = 1;
        app::GameSession::Options options;
        options.watch = watch;
        app::GameSession session(f.w.world, std::move(options));
        ASSERT_TRUE(f.w.world.scenes().LoadBuildList());
        ASSERT_TRUE(session.Start("GamePlay"));
        app::SessionRecorder recorder(session.input(), Random::kDefaultSeed, "GamePlay");
        // Attached and opened before the first frame, so the recording starts with the level and
        // misses nothing.
        session.SetRecorder(&recorder);
        std::string why;
        ASSERT_TRUE(recorder.Open(file, &why)) << why;
        app::DemoBot bot(f.w.world, session.input(), 1);
        // A fixed seed gives the same uneven pacing in each run, between 1/144 and 1/30 s a frame.
        std::mt19937 pace(3);
        std::uniform_real_distribution<float> dt(1.0f / 144.0f, 1.0f / 30.0f);
        for (int i = 0; i < 900; ++i) {
            // The bot acts before the frame is stepped, so what it presses is read and recorded in
            // that same frame.
            bot.BeforeFrame();
            session.Frame(dt(pace));
        }
        // Taken before the recording is closed with it: the replay has to end on exactly this
        // frame.
        frames = session.frame();
        recorder.Close(frames);
        recorded = session.Dump();
        // Two dumps that both lack the player would also be equal, so the comparison at the end
        // needs this first.
        ASSERT_TRUE(recorded["objects"]["Player"].is_object()) << "the robot is watched";
    }
    std::string why;
    auto timeline = app::LoadTimeline(file, &why);
    ASSERT_TRUE(timeline) << why;
    GameFixture f;
    GameManager::Instance().CurrentLevel = 1;
    app::GameSession::Options options;
    // The replay gets no bot and no frame times. Its input and its pacing come from the timeline
    // alone.
    options.timeline = std::move(*timeline);
    options.watch = watch;
    app::GameSession session(f.w.world, std::move(options));
    ASSERT_TRUE(f.w.world.scenes().LoadBuildList());
    ASSERT_TRUE(session.Start("GamePlay"));
    while (!session.ended() && session.frame() <= frames) session.Frame();
    // The loop above also stops one frame past the recorded length, so a replay that never ends
    // fails here and does not hang.
    EXPECT_TRUE(session.ended());
    EXPECT_EQ(session.frame(), frames);
    EXPECT_EQ(session.Dump(), recorded);
}

// The executable: a recorded demo run replays to the same dump; a recording killed half-way is a
// whole timeline and replays to the state the killed run's trace shows at its last dump.
TEST(Recording, TheExecutableReplaysARecordingAndAKilledOne) {
    TempDir dir;
    const std::string rec = (dir / "demo.json").string();
    // The second run is given the recording and no demo or seed. Each run has a data dir of its
    // own, so no saved progress passes from one to the other.
    auto r = apptest::RunTriform({"--headless", "--demo", "--seed", "5", "--record", rec, "--data-dir",
                                  (dir / "a").string(), "--dump", (dir / "a.json").string(), "--watch", "Player"},
                                 dir.Path(), 60);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = apptest::RunTriform({"--headless", "--input", rec, "--data-dir", (dir / "b").string(), "--dump",
                             (dir / "b.json").string(), "--watch", "Player"},
                            dir.Path(), 60);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto a = ParseJson(apptest::ReadAll(dir / "a.json"), nullptr);
    const auto b = ParseJson(apptest::ReadAll(dir / "b.json"), nullptr);
    ASSERT_TRUE(a && b);
    // Rules out two runs that stopped early and agree only because little had happened.
    EXPECT_GT((*a)["time"]["frame"].get<long long>(), 1000);
    EXPECT_EQ(*b, *a);

    // Killed once it has put a few dumps in its trace.
    const std::string cut = (dir / "cut.json").string();
    const auto trace = dir / "cut-trace.jsonl";
    // Started without waiting for it, so the test can watch the trace grow and cut the run while
    // it is still recording.
    const pid_t pid = apptest::Spawn({TRIFORM_BINARY, "--headless", "--demo", "--demo-levels", "6", "--record", cut,
                                      "--trace", trace.string(), "--dump-every", "500", "--data-dir",
                                      (dir / "c").string()},
                                     dir / "c.out", dir / "c.err");
    ASSERT_GT(pid, 0);
    long long lastDump = 0;
    // Looks every 5 ms until the trace shows a dump from frame 2500 or later. At most 6000 rounds,
    // about 30 s of waiting, in case the run never gets there.
    for (int i = 0; i < 6000 && lastDump < 2500; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        LastDumpInTrace(trace, lastDump);
    }
    ::kill(pid, SIGKILL);
    apptest::ProcessResult killed;
    // The process has to be gone before the trace is read for good, or the last dump could still
    // change.
    apptest::WaitFor(pid, killed, 10);
    ASSERT_GE(lastDump, 2500) << "the run went on long enough to cut";
    long long frame = 0;
    // Read again, because more dumps may have been written between the last look and the kill. The
    // replay must stop at the frame of the very last one.
    const auto expected = LastDumpInTrace(trace, frame);
    ASSERT_TRUE(expected);
    const auto timeline = app::LoadTimeline(cut, nullptr);
    ASSERT_TRUE(timeline) << "a killed recording is still a whole timeline";
    // Close was never reached, so the timeline has no end of its own, and the replay below is told
    // its length with --frames.
    for (const app::TimelineStep& s : timeline->steps) EXPECT_NE(s.action, app::StepAction::End);

    r = apptest::RunTriform({"--headless", "--input", cut, "--frames", std::to_string(frame), "--data-dir",
                             (dir / "d").string(), "--dump", (dir / "d.json").string()},
                            dir.Path(), 60);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto replayed = ParseJson(apptest::ReadAll(dir / "d.json"), nullptr);
    ASSERT_TRUE(replayed);
    // Neither of these two runs was given --watch, so their dumps cover the same things and can be
    // compared whole.
    EXPECT_EQ(*replayed, *expected);
}
