// The built game from a fresh data dir through the front end into gameplay with the career
// timeline. A whole process: keep it to this one run.
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

#include "TempDir.h"
#include "app/RunTriform.h"
#include "platform/services/Json.h"

TEST(CareerRun, MenuToLevelOneToTheFirstRobotIntoGamePlay) {
    const std::filesystem::path assets = std::filesystem::path(TRIFORM_SOURCE_DIR) / "assets";
    TempDir dir;
    const auto trace = dir / "trace.jsonl";
    const auto dump = dir / "dump.json";
    const auto run = apptest::RunTriform({"--headless", "--frames", "420", "--data-dir", (dir / "data").string(),
                                          "--input", (assets / "timelines/career.json").string(), "--trace",
                                          trace.string(), "--dump", dump.string()},
                                         dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> scenes;
    std::string why;
    for (std::istringstream lines(apptest::ReadAll(trace)); !lines.eof();) {
        std::string line;
        std::getline(lines, line);
        auto j = engine::ParseJson(line, &why);
        if (j && j->contains("scene")) scenes.push_back((*j)["scene"].get<std::string>());
    }
    EXPECT_EQ(scenes, (std::vector<std::string>{"Consent", "SplashScreen", "MainMenu", "LevelSelection",
                                                "PlayerSelection", "GamePlay"}))
        << run.err;
    const engine::Json out = engine::ParseJson(apptest::ReadAll(dump), &why).value_or(engine::Json());
    EXPECT_EQ(out["scene"], "GamePlay");
    const engine::Json& gm = out["GameManager"];
    EXPECT_EQ(gm["CurrentLevel"], 1);
    EXPECT_EQ(gm["FreeMode"], false);
    // The first robot of the roster, browsed away from and back to.
    EXPECT_EQ(gm["CurrentPlayer"], 0);
    EXPECT_EQ(gm["CurrentPlayerFormula"], 0);
    EXPECT_EQ(gm["formulaPlayer"], false);
}
