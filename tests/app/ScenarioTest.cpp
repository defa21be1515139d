// Playing a timeline into a world: when each step runs, what click and call do, and the
// warnings for steps that cannot act.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppProbe.h"
#include "TempDir.h"
#include "TestWorld.h"
#include "app/GameRunner.h"

using apptest::TakeCalls;
using Calls = std::vector<std::string>;
using engine::LogLevel;

namespace {

// Each child of Canvas other than Play is unfit for a click in exactly one way, so a warning can
// be tied to a single cause. Play's button calls Ping on the object named Probe, and the label
// "menu" is what marks that probe's entries in the call list.
constexpr const char* kMenu = R"({"scene": "Menu", "objects": [
    {"name": "Probe", "components": [{"type": "AppProbe", "label": "menu"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "Button", "onClick": [{"target": "@Probe", "call": "AppProbe.Ping"}]}]},
        {"name": "Hidden", "active": false, "components": [{"type": "Button"}]},
        {"name": "Locked", "components": [{"type": "Button", "interactable": false}]},
        {"name": "Off", "components": [{"type": "Button", "enabled": false}]},
        {"name": "Plain"}]}]})";

// There is no Canvas and no Button here, so a click on Canvas/Play can succeed in this scene only
// through an object carried over from the menu. Its probe has the same name as the menu's but
// another label, which tells the two apart.
constexpr const char* kSecond = R"({"scene": "Second", "objects": [
    {"name": "Probe", "components": [{"type": "AppProbe", "label": "second"}]}]})";

class Scenario : public ::testing::Test {
protected:
    void SetUp() override { apptest::RegisterForTests(); }

    // Loads the menu, then plays the timeline for `frames` frames.
    void Play(const std::string& steps, int frames) {
        // The ASSERT lines below return from this helper only, not from the calling test. After
        // such a failure the test goes on with stepsRun still 0.
        std::string error;
        auto timeline = app::ParseTimeline("{\"steps\": [" + steps + "]}", &error);
        ASSERT_TRUE(timeline) << error;
        ASSERT_TRUE(apptest::LoadSceneText(w.world, dir.Path(), kMenu));
        app::GameSession session(w.world, {std::move(*timeline), nullptr, 0, {}});
        for (int i = 0; i < frames; ++i) session.Frame();
        // The session is local and ends with this call, so the count is copied out for the test to
        // read afterwards.
        stepsRun = session.scenario()->StepsRun();
    }

    std::string SecondSceneFile() {
        const auto file = dir / "Second.json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(file) << kSecond;
        return file.string();
    }

    // Declared ahead of the world because members are destroyed in reverse order: the directory
    // outlives the world that loaded from it.
    TempDir dir;
    TestWorld w;
    std::size_t stepsRun = 0;
};

} // namespace

TEST_F(Scenario, ClickRunsTheButtonBeforeTheStepOfItsFrame) {
    // Five frames are 0 to 4, so both steps come due and one more frame follows the second click.
    Play(R"({"frame": 0, "click": "Canvas/Play"}, {"frame": 3, "click": "Canvas/Play"})", 5);
    // Frame F runs after F frames were stepped.
    EXPECT_EQ(TakeCalls(), (Calls{"0 menu.Ping", "3 menu.Ping"}));
    EXPECT_FALSE(w.log.Contains(LogLevel::Warning, "timeline"));
}

TEST_F(Scenario, ClickThatCannotActWarnsNamingThePathAndWhy) {
    struct Case {
        const char* path;
        const char* why;
    };
    // The last two rows miss at different depths, a child that Canvas lacks and a root that is not
    // there, and share one message.
    const std::vector<Case> cases = {
        {"Canvas/Hidden", "the object is inactive"},
        {"Canvas/Locked", "the Button is not interactable"},
        {"Canvas/Off", "the Button is disabled"},
        {"Canvas/Plain", "the object has no Button"},
        {"Canvas/Nowhere", "no such object"},
        {"Nowhere", "no such object"},
    };
    for (const Case& c : cases) {
        // A new world for each row keeps its log apart, so a warning from an earlier row cannot
        // satisfy a later one.
        TestWorld fresh;
        std::string error;
        // The path is pasted into the JSON unescaped, so a row must not hold quotes or
        // backslashes.
        auto t = app::ParseTimeline(std::string(R"({"steps": [{"frame": 0, "click": ")") + c.path + "\"}]}", &error);
        ASSERT_TRUE(t) << error;
        ASSERT_TRUE(apptest::LoadSceneText(fresh.world, dir.Path(), kMenu));
        app::GameSession session(fresh.world, {std::move(*t), nullptr, 0, {}});
        session.Frame();
        EXPECT_TRUE(fresh.log.Contains(LogLevel::Warning, std::string("click ") + c.path + ": " + c.why))
            << c.path << " should warn: " << c.why;
    }
    // Checked once after the loop: no row's click may have reached a probe.
    EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(Scenario, ClickReachesKeptObjects) {
    std::string error;
    auto t = app::ParseTimeline(R"({"steps": [{"frame": 1, "scene": "Second", "click": "Canvas/Play"}]})", &error);
    ASSERT_TRUE(t) << error;
    ASSERT_TRUE(apptest::LoadSceneText(w.world, dir.Path(), kMenu));
    // Both objects must be marked before Start brings in Second. The button sits on Canvas and its
    // target is Probe, so keeping just one would break the pair. Second has its own Probe, yet the
    // expected entry says "menu": the button still calls the kept one.
    w.world.DontDestroyOnLoad(w.world.Find("Canvas"));
    w.world.DontDestroyOnLoad(w.world.Find("Probe"));
    app::GameSession session(w.world, {std::move(*t), nullptr, 0, {}});
    ASSERT_TRUE(session.Start(SecondSceneFile()));
    for (int i = 0; i < 3; ++i) session.Frame();
    EXPECT_EQ(TakeCalls(), Calls{"1 menu.Ping"});
}

TEST_F(Scenario, CallPassesTheArgumentToTheOperation) {
    // Steps that share a frame run in file order, which the expected list relies on. Three frames
    // are the fewest that reach frame 2.
    Play(R"({"frame": 1, "call": "AppProbe.TakeInt", "arg": 7},
            {"frame": 1, "call": "AppProbe.TakeFloat", "arg": 0.5},
            {"frame": 2, "call": "AppProbe.Say", "arg": "hello"},
            {"frame": 2, "call": "AppProbe.Ping"})",
         3);
    EXPECT_EQ(TakeCalls(), (Calls{"1 menu.Int 7", "1 menu.Float 0.500000", "2 menu.Say hello", "2 menu.Ping"}));
}

TEST_F(Scenario, CallThatCannotActWarns) {
    struct Case {
        const char* call;
        const char* scene;
        const char* why;
    };
    // The last row needs the second scene, since the menu has an active, enabled Button in Play
    // and the call would find a receiver there.
    const std::vector<Case> cases = {
        {"NoSuchType.Ping", kMenu, "no component type NoSuchType"},
        {"AppProbe.Fly", kMenu, "AppProbe has no operation Fly"},
        {"Button.Click", kSecond, "no active and enabled Button"},
    };
    for (const Case& c : cases) {
        TestWorld fresh;
        std::string error;
        auto t = app::ParseTimeline(std::string(R"({"steps": [{"frame": 0, "call": ")") + c.call + "\"}]}", &error);
        ASSERT_TRUE(t) << error;
        ASSERT_TRUE(apptest::LoadSceneText(fresh.world, dir.Path(), c.scene));
        app::GameSession session(fresh.world, {std::move(*t), nullptr, 0, {}});
        session.Frame();
        EXPECT_TRUE(fresh.log.Contains(LogLevel::Warning, std::string("call ") + c.call + ": " + c.why))
            << c.call << " should warn: " << c.why;
    }
}

TEST_F(Scenario, CallSkipsInactiveAndDisabledComponents) {
    // Loaded here rather than through Play, which would bring in the menu and its own active
    // probe. Of these three probes just one can answer.
    ASSERT_TRUE(apptest::LoadSceneText(w.world, dir.Path(), R"({"scene": "S", "objects": [
        {"name": "Asleep", "active": false, "components": [{"type": "AppProbe", "label": "asleep"}]},
        {"name": "Off", "components": [{"type": "AppProbe", "label": "off", "enabled": false}]},
        {"name": "On", "components": [{"type": "AppProbe", "label": "on"}]}]})"));
    std::string error;
    auto t = app::ParseTimeline(R"({"steps": [{"frame": 0, "call": "AppProbe.Ping"}]})", &error);
    ASSERT_TRUE(t) << error;
    app::GameSession session(w.world, {std::move(*t), nullptr, 0, {}});
    session.Frame();
    EXPECT_EQ(TakeCalls(), Calls{"0 on.Ping"});
}

TEST_F(Scenario, SceneStepWaitsForTheSceneAndCountsFromItsFirstFrame) {
    // Second starts at frame 2, so its frame 3 is overall frame 5. The step after it was due at
    // frame 0 and therefore runs at once, also in frame 5. Twelve frames leave ample time for the
    // Menu step to show up if it did not wait.
    const std::string second = SecondSceneFile();
    // The switch is asked for in frame 1 and happens at its end: Second's first frame is 2.
    Play(R"({"frame": 1, "call": "AppProbe.Go", "arg": ")" + second + R"("},
            {"frame": 3, "scene": "Second", "call": "AppProbe.Ping"},
            {"frame": 0, "call": "AppProbe.TakeInt", "arg": 9},
            {"frame": 0, "scene": "Menu", "call": "AppProbe.Ping"})",
         12);
    // The absolute frame-0 step waits for the one before it; the last step waits for a Menu that
    // never comes back.
    EXPECT_EQ(TakeCalls(), (Calls{"5 second.Ping", "5 second.Int 9"}));
    // The call to Go leaves no entry in the list above, so this count is what includes it: Go,
    // Ping and TakeInt ran, the Menu step did not.
    EXPECT_EQ(stepsRun, 3u);
}

TEST_F(Scenario, HoldAxisAndKeyLastTheirFrames) {
    ASSERT_TRUE(apptest::LoadSceneText(w.world, dir.Path(), R"({"scene": "S", "objects": [
        {"name": "Reader", "components": [{"type": "AppProbe", "label": "r", "watchInput": true}]}]})"));
    std::string error;
    // The first hold covers frames 1 and 2, read by Update as 2 and 3, with FireDown in the first
    // of them only. The key has no length and lasts one frame. The axis covers frames 2 and 3,
    // read as 4 at the latest. The second hold begins just as the first runs out.
    auto t = app::ParseTimeline(R"({"steps": [
        {"frame": 1, "hold": "Fire", "frames": 2},
        {"frame": 1, "key": "Space"},
        {"frame": 2, "axis": "Horizontal", "value": -0.5, "frames": 2},
        {"frame": 3, "hold": "Fire", "frames": 1}]})",
                                &error);
    ASSERT_TRUE(t) << error;
    app::GameSession session(w.world, {std::move(*t), nullptr, 0, {}});
    for (int i = 0; i < 6; ++i) session.Frame();
    // Update sees frame F after its step ran, so the clock reads F + 1 there.
    EXPECT_EQ(TakeCalls(), (Calls{"1 r.Update",
                                  "2 r.Update FireDown Fire SpaceDown Space",
                                  "3 r.Update Fire H-0.5",
                                  "4 r.Update FireDown Fire H-0.5", // released and pressed anew at frame 3
                                  "5 r.Update",
                                  "6 r.Update"}));
}
