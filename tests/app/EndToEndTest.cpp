// The built game, run as a person's machine with no display runs it: the boot flow from consent
// to the main menu, then a second start on the same data. Whole processes: keep these few.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "RunTriform.h"
#include "TempDir.h"
#include "platform/services/Json.h"

using engine::Json;

namespace {

// Runs the built game as separate processes and judges each by what it leaves behind: exit code,
// trace, log, final dump and save file. Boot starts one run and gathers these into a BootRun. Runs
// given the same TempDir share a data folder, so the second one starts from what the first one
// saved; a fresh TempDir means a new player. Tests that go through the boot flow skip themselves
// when the build list is absent, while the locomotion test names its scene directly.
const std::filesystem::path kAssets = std::filesystem::path(TRIFORM_SOURCE_DIR) / "assets";

// What one run left, read after the process has ended. The dump is null when its file could not be
// parsed, and the scenes keep the order of the trace.
struct BootRun {
    apptest::ProcessResult process;
    std::vector<Json> scenes; // trace lines of scene switches
    std::string log;
    Json dump;
};

// With no frame count the run lasts until the game quits.
BootRun Boot(const TempDir& dir, const std::string& tag, const std::filesystem::path& timeline,
             std::vector<std::string> frames) {
    // The tag keeps the output files of two runs in one folder apart. The data folder has no tag,
    // which is how a second run finds the first one's save.
    const auto trace = dir / ("trace-" + tag + ".jsonl");
    const auto log = dir / ("log-" + tag + ".txt");
    const auto dump = dir / ("dump-" + tag + ".json");
    BootRun run;
    std::vector<std::string> args = {"--headless", "--input", timeline.string(), "--data-dir", (dir / "data").string(),
                                     "--trace", trace.string(), "--log-file", log.string(), "--dump", dump.string()};
    // Holds whole arguments, such as "--frames" and "600", or nothing at all.
    args.insert(args.end(), frames.begin(), frames.end());
    run.process = apptest::RunTriform(args, dir.Path());
    std::string why;
    for (std::istringstream lines(apptest::ReadAll(trace)); !lines.eof();) {
        std::string line;
        std::getline(lines, line);
        // The text after the last newline reads as an empty line, which is no error.
        if (line.empty()) continue;
        auto j = engine::ParseJson(line, &why);
        EXPECT_TRUE(j) << "trace line: " << line;
        // Periodic dumps keep their scene name inside "dump", so a "scene" at the top level marks
        // a switch.
        if (j && j->contains("scene")) run.scenes.push_back(*j);
    }
    run.log = apptest::ReadAll(log);
    run.dump = engine::ParseJson(apptest::ReadAll(dump), &why).value_or(Json());
    return run;
}

// Keeps repeats and order, so comparing with the expected flow also catches a scene entered twice.
std::vector<std::string> SceneNames(const BootRun& run) {
    std::vector<std::string> names;
    for (const Json& s : run.scenes) names.push_back(s["scene"].get<std::string>());
    return names;
}

} // namespace

TEST(EndToEnd, BootFlowThroughConsentThenStraightThroughOnTheSecondRun) {
    if (!std::filesystem::exists(kAssets / "build.json")) GTEST_SKIP() << "no build list yet";
    TempDir dir;
    const std::string save = (dir / "data" / "SavedGame.json").string();
    const std::vector<std::string> flow = {"Consent", "SplashScreen", "MainMenu"};

    const BootRun first = Boot(dir, "first", kAssets / "timelines/boot.json", {"--frames", "600"});
    ASSERT_EQ(first.process.exitCode, 0) << first.process.err;
    EXPECT_EQ(SceneNames(first), flow) << first.process.err;
    EXPECT_TRUE(std::filesystem::exists(save));
    EXPECT_NE(first.log.find("[info] New Game Creation Successful --> " + save), std::string::npos) << first.log;
    EXPECT_EQ(first.dump["scene"], "MainMenu");
    EXPECT_TRUE(first.dump["prefs"].contains("LinkTrue"));
    EXPECT_TRUE(first.dump["SaveData"].is_object());

    // The second start quits from the menu, the way a player leaves: no frame count this time.
    std::ofstream(dir / "quit.json") << R"({"steps": [{"frame": 10, "scene": "MainMenu", "call": "VLK_MainMenu.Exit"}]})";
    // Without a frame count, the quit in the timeline is what has to end this run.
    const BootRun second = Boot(dir, "second", dir / "quit.json", {});
    // Checked before the exit code so that a run that never quit is reported as that, not as a bad
    // code.
    ASSERT_FALSE(second.process.killed) << "the quit did not end the run\n" << second.process.err;
    ASSERT_EQ(second.process.exitCode, 0) << second.process.err;
    EXPECT_EQ(SceneNames(second), flow) << second.process.err;
    // Consent passes on in its first frame: the splash is up from frame 1.
    ASSERT_GE(second.scenes.size(), 2u);
    EXPECT_EQ(second.scenes[1]["frame"], 1);
    EXPECT_NE(second.log.find("[info] Game Load Successful --> " + save), std::string::npos) << second.log;
    // With the load message above, this shows that the second start used the existing save and did
    // not make a new one.
    EXPECT_EQ(second.log.find("New Game Creation Successful"), std::string::npos) << second.log;
    // The quit was asked for before the step of the menu's 11th frame, which still ran.
    ASSERT_EQ(second.scenes.size(), 3u);
    // Timeline frames count from 0 within the scene, so step 10 falls in the menu's 11th frame. If
    // the menu came up at frame 200, frames 200 to 210 would run and the counter would end at 211.
    EXPECT_EQ(second.dump["time"]["frame"], second.scenes[2]["frame"].get<long long>() + 11);
    EXPECT_EQ(second.dump["scene"], "MainMenu");
}

TEST(EndToEnd, AnEditedSaveFileResetsProgressAtTheNextStart) {
    if (!std::filesystem::exists(kAssets / "build.json")) GTEST_SKIP() << "no build list yet";
    TempDir dir;
    const auto save = dir / "data" / "SavedGame.json";
    // This first run exists to write a genuine save that can then be edited.
    ASSERT_EQ(Boot(dir, "first", kAssets / "timelines/boot.json", {"--frames", "240"}).process.exitCode, 0);
    std::string text = apptest::ReadAll(save);
    const auto at = text.find("\"Coins\": 0");
    // Guards the replace below, which would throw on a position that was not found. It also ties
    // the test to how the file is written: one space after the colon, and a new game with no
    // coins.
    ASSERT_NE(at, std::string::npos) << text;
    // 10 is the length of the text searched for: seven characters for the quoted name, then colon,
    // space and zero.
    text.replace(at, 10, "\"Coins\": 99999");
    // The stream is a temporary and closes here, so the edited file is complete before the second
    // process starts.
    std::ofstream(save, std::ios::trunc) << text;

    const BootRun second = Boot(dir, "second", kAssets / "timelines/boot.json", {"--frames", "240"});
    ASSERT_EQ(second.process.exitCode, 0) << second.process.err;
    const auto warning = second.log.find("[warning] Save file modification detected, Resetting your progress !");
    ASSERT_NE(warning, std::string::npos) << second.log;
    EXPECT_GT(second.log.find("[info] Game Load Successful --> " + save.string()), warning);
    // Neither the edited 99999 nor any other leftover amount survives the reset.
    EXPECT_EQ(second.dump["SaveData"]["Coins"], 0);
}

TEST(EndToEnd, SameInputsGiveTheSameFrames) {
    if (!std::filesystem::exists(kAssets / "build.json")) GTEST_SKIP() << "no build list yet";
    // The trace with a dump every 30 frames is the world's state over time; two runs must match.
    std::string traces[2];
    for (auto& trace : traces) {
        // A new folder for each pass. With a shared one, the second run would find a save and
        // stored consent, take another path through the boot flow and differ for that reason
        // alone.
        TempDir dir;
        const auto file = dir / "trace.jsonl";
        const auto run = apptest::RunTriform({"--headless", "--frames", "300", "--seed", "7", "--data-dir",
                                              (dir / "data").string(), "--input", (kAssets / "timelines/boot.json").string(),
                                              "--trace", file.string(), "--dump-every", "30", "--watch", "Canvas/TopBar/Coins"},
                                             dir.Path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        trace = apptest::ReadAll(file);
    }
    // Two empty traces would also be equal, so this makes sure there is something to compare.
    EXPECT_GT(traces[0].size(), 1000u);
    // Compares the raw text, so even a last-digit difference in a dumped number fails.
    EXPECT_EQ(traces[0], traces[1]);
}

TEST(EndToEnd, TheRobotRunsTurnsJumpsAndLandsInTheLocomotionScene) {
    TempDir dir;
    const auto trace = dir / "trace.jsonl";
    const auto dump = dir / "dump.json";
    // The dumps come every 10 frames, so the jump must still be in the air on a sampled frame to
    // be noticed.
    const auto run = apptest::RunTriform({"--headless", "--scene", "LocomotionTest", "--frames", "420", "--data-dir",
                                          (dir / "data").string(), "--input", (kAssets / "timelines/locomotion.json").string(),
                                          "--watch", "Player", "--trace", trace.string(), "--dump-every", "10", "--dump",
                                          dump.string()},
                                         dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string why;
    bool wasAirborne = false;
    float highest = 0;
    for (std::istringstream lines(apptest::ReadAll(trace)); !lines.eof();) {
        std::string line;
        std::getline(lines, line);
        auto j = engine::ParseJson(line, &why);
        // Passes over scene lines and the empty text after the last newline.
        if (!j || !j->contains("dump")) continue;
        const Json& player = (*j)["dump"]["objects"]["Player"];
        if (!player["components"]["ThirdPersonCharacter"]["m_IsGrounded"].get<bool>()) wasAirborne = true;
        // The highest sampled height, which may be a little below the true top of the jump.
        highest = std::max(highest, player["position"][1].get<float>());
    }
    // The end state comes from the dump file, not from the last periodic sample.
    const Json final = engine::ParseJson(apptest::ReadAll(dump), &why).value_or(Json());
    const Json& player = final["objects"]["Player"];
    // Index 2 is z in a position; index 1 is height in a position and the turn about the vertical
    // axis, in degrees, in a rotation.
    EXPECT_GT(player["position"][2].get<float>(), 3.0f);          // went forward
    EXPECT_GT(player["rotation"][1].get<float>(), 20.0f);         // turned right
    EXPECT_TRUE(wasAirborne);
    EXPECT_GT(highest, 1.0f);                                      // jumped
    EXPECT_TRUE(player["components"]["ThirdPersonCharacter"]["m_IsGrounded"].get<bool>()); // and landed
    EXPECT_NEAR(player["position"][1].get<float>(), 0.0f, 0.05f);
}
