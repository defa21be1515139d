// Free mode end to end in a whole process: from the level selection into the open map, into a
// checkpoint on foot, through the drawn level, the reload after its win, and the payout at the menu.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "RunTriform.h"
#include "TempDir.h"
#include "platform/services/Json.h"

using engine::Json;

TEST(FreeModeTimeline, CheckpointLevelWinReloadAndPayout) {
    TempDir dir;
    const auto trace = dir / "trace.jsonl";
    const auto dump = dir / "dump.json";
    const auto r = apptest::RunTriform(
        {"--headless", "--no-ads", "--seed", "2", "--data-dir", (dir / "data").string(), "--frames", "2400", "--input",
         std::string(TRIFORM_SOURCE_DIR) + "/assets/timelines/free_mode.json", "--trace", trace.string(), "--dump-every", "50",
         "--dump", dump.string(), "--watch", "GameController", "--watch", "Player"},
        dir.Path(), 60);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    std::vector<std::string> scenes;
    int drawn = 0;
    bool sawLevel = false;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const Json j = Json::parse(line);
        if (j.contains("scene")) scenes.push_back(j["scene"].get<std::string>());
        if (!j.contains("dump") || j["dump"]["scene"] != "GamePlay") continue;
        const Json& c = j["dump"]["objects"]["GameController"]["components"];
        const int running = c["VLK_GameController"]["currentLevel"].get<int>();
        if (running != 0) {
            sawLevel = true;
            drawn = running;
            EXPECT_EQ(c["GamePlayManager"]["RandLevel"].get<int>(), running);
        }
    }
    EXPECT_TRUE(sawLevel) << "the checkpoint never handed a level over";
    EXPECT_GE(drawn, 1);
    EXPECT_LE(drawn, 14);
    // Into free mode through player selection; the win reloads the gameplay scene; then the menu.
    const std::vector<std::string> expected{"Consent", "SplashScreen", "MainMenu", "LevelSelection", "PlayerSelection",
                                            "GamePlay", "GamePlay", "MainMenu"};
    EXPECT_EQ(scenes, expected);

    std::ifstream d(dump);
    const Json end = Json::parse(d);
    const Json& gm = end["GameManager"];
    EXPECT_FALSE(gm["FreeMode"].get<bool>());
    EXPECT_FALSE(gm["SpawnNow"].get<bool>());
    EXPECT_EQ(gm["levelPlayed"].get<int>(), 0);
    // The robot walked 9.4 m along +x before the win: that pose was carried over the reload.
    EXPECT_GT(gm["currenPos"][0].get<float>(), 7.5f);
    EXPECT_FLOAT_EQ(gm["playerHealth"].get<float>(), 1000);
    EXPECT_EQ(end["SaveData"]["Coins"].get<int>(), 800);
    EXPECT_EQ(end["SaveData"]["Level"].get<int>(), 1); // free mode unlocks no career level
}
