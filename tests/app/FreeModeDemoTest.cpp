// The self-playing demo in free mode, a whole process from a fresh data dir: three drawn levels
// won, the loop left for the main menu, and what it paid on disk exactly as the dump has it.
#include <gtest/gtest.h>

#include <fstream>

#include "RunTriform.h"
#include "TempDir.h"
#include "platform/services/Json.h"

using engine::Json;

TEST(FreeModeDemo, ThreeRoundsFromAFreshDataDirArePaidAtTheMainMenu) {
    TempDir dir;
    const auto data = dir / "data";
    const auto dump = dir / "dump.json";
    const auto r = apptest::RunTriform({"--headless", "--seed", "5", "--demo", "--demo-levels", "0", "--demo-free", "3",
                                        "--data-dir", data.string(), "--dump", dump.string()},
                                       dir.Path(), 120);
    ASSERT_FALSE(r.killed);
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    EXPECT_NE(r.out.find("free mode: won 3 of 3 levels"), std::string::npos) << r.out;

    std::ifstream d(dump);
    const Json end = Json::parse(d);
    EXPECT_EQ(end["scene"], "MainMenu");
    const Json& gm = end["GameManager"];
    EXPECT_EQ(gm["levelPlayed"].get<int>(), 0) << "the return to the menu ends the loop";
    EXPECT_FALSE(gm["FreeMode"].get<bool>());
    EXPECT_FALSE(gm["SpawnNow"].get<bool>());
    // A fresh record starts at 0: three levels at 800, and every coin picked up in free mode (the
    // reloads after the wins keep the count).
    const int picked = gm["CoinsCount"].get<int>();
    EXPECT_EQ(end["SaveData"]["Coins"].get<int>(), 3 * 800 + picked * 100);
    EXPECT_NE(r.out.find(std::to_string(3 * 800 + picked * 100) + " coins paid"), std::string::npos) << r.out;
    EXPECT_EQ(end["SaveData"]["Level"].get<int>(), 1) << "free mode unlocks no career level";

    std::ifstream saved(data / "SavedGame.json");
    ASSERT_TRUE(saved.good());
    EXPECT_EQ(Json::parse(saved), end["SaveData"]);
}
