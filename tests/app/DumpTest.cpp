// The state dump (fields by name, watched objects, references as paths) and the trace lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppProbe.h"
#include "TempDir.h"
#include "TestWorld.h"
#include "app/GameRunner.h"
#include "app/StateDump.h"
#include "app/Trace.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "platform/services/DataDir.h"
#include "platform/services/Prefs.h"

using engine::Json;

namespace {

// Checks the JSON snapshot of a running world and the line-by-line trace a session writes while it
// plays. A test loads a small scene, steps it to a known frame and reads the output back as parsed
// JSON, so layout and key order do not matter. The fixture gives each test its own folder and
// world, but the save record, the game manager and the prefs are shared by the whole process, so a
// test that changes them has to put them back.
constexpr const char* kArena = R"({"scene": "Arena", "objects": [
    {"name": "Root", "position": [1, 2, 3], "children": [
        {"name": "Hero", "position": [0, 1, 0], "rotation": [0, 90, 0], "components": [
            {"type": "AppProbe", "label": "hero", "count": 4, "target": "@Root/Door", "peer": "@Root/Door"},
            {"type": "AppProbe", "label": "second"}]},
        {"name": "Door", "active": false, "components": [{"type": "AppProbe", "label": "door"}]}]}]})";

// Points the data dir at a fresh folder for one test and puts the old one back.
struct ScratchData {
    // Declared first so that it exists before the constructor body points the data dir into it.
    // Members are destroyed after the destructor body, so the old data dir is back in place before
    // this folder object goes.
    TempDir dir;
    // Initialised before the constructor body runs, so it still sees the old folder.
    std::filesystem::path previous = engine::DataDir::Get();
    ScratchData() {
        engine::DataDir::Set(dir / "data");
        // The reload comes after the switch so that the prefs in memory match the new folder. The
        // destructor keeps the same order.
        engine::Prefs::Reload();
    }
    ~ScratchData() {
        engine::DataDir::Set(previous);
        engine::Prefs::Reload();
    }
};

// Expects one JSON value on each line. A line that is not JSON makes the parse throw and fails the
// test; a file that cannot be opened gives an empty list.
std::vector<Json> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<Json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
}

class Dump : public ::testing::Test {
protected:
    void SetUp() override { apptest::RegisterForTests(); }
    TempDir dir;
    TestWorld w;
};

} // namespace

TEST_F(Dump, WatchedObjectsShowPoseAndEveryFieldWithReferencesAsPaths) {
    ASSERT_TRUE(apptest::LoadSceneText(w.world, dir.Path(), kArena));
    // Three steps of 1/60 s put the frame counter at 3 and the clock at 0.05 s, the two values
    // checked below.
    w.Step(3);
    const Json dump = app::StateDump(w.world, {"Root/Hero", "Root/Door", "Root/Nobody"});

    EXPECT_EQ(dump["scene"], "Arena");
    EXPECT_EQ(dump["time"]["frame"], 3);
    EXPECT_NEAR(dump["time"]["time"].get<double>(), 3.0 / 60, 1e-5);
    EXPECT_EQ(dump["time"]["timeScale"], 1.0);

    const Json& hero = dump["objects"]["Root/Hero"];
    EXPECT_EQ(hero["active"], true);
    const std::vector<float> position = hero["position"], rotation = hero["rotation"];
    // The pose is in world space: Root at (1, 2, 3) plus Hero's own (0, 1, 0) gives (1, 3, 3).
    const std::vector<float> wantPosition = {1, 3, 3}, wantRotation = {0, 90, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(position[i], wantPosition[i], 1e-4) << i;
        EXPECT_NEAR(rotation[i], wantRotation[i], 1e-3) << i;
    }
    const Json& probe = hero["components"]["AppProbe"];
    EXPECT_EQ(probe["label"], "hero");
    EXPECT_EQ(probe["count"], 4);
    // The scene text writes the reference with a leading @, the dump without it. The door is
    // inactive, and the reference still resolves.
    EXPECT_EQ(probe["target"], "Root/Door");
    EXPECT_EQ(probe["peer"], "Root/Door");
    EXPECT_EQ(probe["watchInput"], false);
    // A second component of the same type keeps its own entry.
    EXPECT_EQ(hero["components"]["AppProbe#2"]["label"], "second");
    // A reference left unset is written as null.
    EXPECT_TRUE(hero["components"]["AppProbe#2"]["target"].is_null());

    EXPECT_EQ(dump["objects"]["Root/Door"]["active"], false);
    EXPECT_EQ(dump["objects"]["Root/Door"]["components"]["AppProbe"]["label"], "door");
    EXPECT_TRUE(dump["objects"]["Root/Nobody"].is_null());
    // Tells a null entry from a missing one: a watched path that matches nothing keeps its key, so
    // a reader can see it was asked for.
    EXPECT_TRUE(dump["objects"].contains("Root/Nobody"));

    // Nothing watched: no "objects" member at all.
    EXPECT_FALSE(app::StateDump(w.world, {}).contains("objects"));
}

TEST_F(Dump, GameStateRecordsAndPrefs) {
    ScratchData data;
    // Holds a share of the current record, which keeps it alive through the reset below.
    auto savedRecord = SaveData::Instance;
    const int savedCoins = GameManager::Instance().CoinsCount;
    ASSERT_TRUE(apptest::LoadSceneText(w.world, dir.Path(), kArena));

    // Global state changes from here on. The one check that can end the test early stands before
    // this line, so the restoring lines at the end are reached.
    SaveData::Instance.reset();
    GameManager::Instance().CoinsCount = 37;
    engine::Prefs::SetInt("Music", 0);
    Json dump = app::StateDump(w.world, {});
    EXPECT_TRUE(dump["SaveData"].is_null()) << "an empty slot";
    // Walks the registered field list, so a field added to the record is covered without a change
    // here.
    for (const auto& field : engine::RecordOf<GameManager>().fields)
        EXPECT_TRUE(dump["GameManager"].contains(field.name)) << field.name;
    EXPECT_EQ(dump["GameManager"]["CoinsCount"], 37);
    // Compares the whole object, so any other key fails it. That works because the scratch folder
    // starts without stored prefs.
    EXPECT_EQ(dump["prefs"], (Json{{"Music", 0}}));

    SaveData::Instance = std::make_shared<SaveData>();
    SaveData::Instance->Coins = 120;
    dump = app::StateDump(w.world, {});
    EXPECT_EQ(dump["SaveData"]["Coins"], 120);
    for (const char* field : {"Level", "Gems", "Robots", "LevelReward", "LinkTrue", "hashOfSaveData"})
        EXPECT_TRUE(dump["SaveData"].contains(field)) << field;

    SaveData::Instance = savedRecord;
    GameManager::Instance().CoinsCount = savedCoins;
}

TEST_F(Dump, WriteDumpReplacesTheFile) {
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the dump replaces it.
    std::ofstream(dir / "dump.json") << "old";
    std::string error;
    ASSERT_TRUE(app::WriteDump(dir / "dump.json", Json{{"scene", "X"}}, &error)) << error;
    std::ifstream in(dir / "dump.json");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(Json::parse(text.str()), (Json{{"scene", "X"}}));
    // A missing parent folder is reported as a failure, not created.
    EXPECT_FALSE(app::WriteDump(dir / "no-such-dir" / "dump.json", Json::object(), &error));
}

TEST_F(Dump, TraceHasSceneSwitchesAndPeriodicDumpsAsTheRunGoes) {
    const auto second = dir / "Second.json";
    std::ofstream(second) << R"({"scene": "Second", "objects": [{"name": "Probe", "components": [{"type": "AppProbe"}]}]})";
    const auto traceFile = dir / "trace.jsonl";
    // Not JSON on purpose: if opening the trace kept the old content, ReadLines would throw on
    // this line.
    std::ofstream(traceFile) << "left from an earlier run\n";

    app::Trace trace;
    std::string error;
    ASSERT_TRUE(trace.Open(traceFile, &error)) << error;
    std::string why;
    auto timeline = app::ParseTimeline(
        R"({"steps": [{"frame": 1, "call": "AppProbe.Go", "arg": ")" + second.string() + R"("}]})", &why);
    ASSERT_TRUE(timeline) << why;
    std::ofstream(dir / "Arena.json") << kArena;
    {
        // The session gets the timeline, a pointer to the trace, a dump period of 2 frames and one
        // watched path. The trace is declared outside the block, so it outlives the session.
        app::GameSession session(w.world, {std::move(*timeline), &trace, 2, {"Probe"}});
        ASSERT_TRUE(session.Start((dir / "Arena.json").string()));
        // On disk at once, not when the run ends.
        EXPECT_EQ(ReadLines(traceFile), (std::vector<Json>{{{"frame", 0}, {"scene", "Arena"}}}));
        for (int i = 0; i < 5; ++i) session.Frame();
    }
    const auto lines = ReadLines(traceFile);
    // Two scene lines plus the dumps at frames 2 and 4. Frame 0 gets no dump, and five frames end
    // before 6.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (Json{{"frame", 0}, {"scene", "Arena"}}));
    // Asked for in frame 1, active from frame 2 on.
    EXPECT_EQ(lines[1], (Json{{"frame", 2}, {"scene", "Second"}}));
    // Within one frame the scene switch is written before the dump, so the dump already shows the
    // new scene.
    EXPECT_EQ(lines[2]["frame"], 2);
    EXPECT_EQ(lines[2]["dump"]["scene"], "Second");
    EXPECT_EQ(lines[2]["dump"]["time"]["frame"], 2);
    EXPECT_EQ(lines[2]["dump"]["objects"]["Probe"]["components"]["AppProbe"]["label"], "probe");
    EXPECT_EQ(lines[3]["frame"], 4);
}
