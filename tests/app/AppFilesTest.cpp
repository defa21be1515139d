// The game's own files seen from outside: a dump through links and streams, two games on one
// data dir.
#include <csignal>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "RunTriform.h"
#include "TempDir.h"
#include "core/VLK_SaveLoad.h"

namespace fs = std::filesystem;

TEST(AppFiles, ADumpGoesThroughLinksAndIntoStreams) {
    TempDir dir;
    fs::create_directories(dir / "kept");
    fs::create_symlink(dir / "kept" / "state.json", dir / "dump.json");
    // What /dev/stdout is: a link to the process's open descriptor 1 (a file here).
    fs::create_symlink("/proc/self/fd/1", dir / "stdout");
    for (const fs::path& target : {dir / "dump.json", dir / "stdout"}) {
        SCOPED_TRACE(target.string());
        const auto run = apptest::RunTriform({"--headless", "--no-ads", "--frames", "2", "--scene", "MainMenu",
                                              "--data-dir", (dir / "data").string(), "--dump", target.string()},
                                             dir.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::is_symlink(target));
        const std::string dumped = target == dir / "stdout" ? run.out : apptest::ReadAll(dir / "kept" / "state.json");
        EXPECT_NE(dumped.find("\"scene\": \"MainMenu\""), std::string::npos) << dumped;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "kept"), fs::directory_iterator()), 1);
}

TEST(AppFiles, ASecondGameOnTheDataDirSaysSoAndLeavesTheFirstOnesProgress) {
    TempDir dir;
    const fs::path data = dir / "data";
    const fs::path save = data / "SavedGame.json";
    // Progress of the first game's player, which a reset in the second would throw away.
    fs::create_directories(data);
    SaveData record(4, 5200, 0, {true, true, false, false, false, false}, std::vector<bool>(25, false), false);
    record.hashOfSaveData = VLK_SaveLoad::HashGenerator(VLK_SaveLoad::RecordText(record));
    std::ofstream(save) << VLK_SaveLoad::RecordText(record);
    struct stat st {};
    ASSERT_EQ(::stat(save.c_str(), &st), 0);
    const ino_t inode = st.st_ino;

    const pid_t first = apptest::Spawn({TRIFORM_BINARY, "--headless", "--no-ads", "--scene", "MainMenu", "--data-dir",
                                        data.string()},
                                       dir / "first-out.txt", dir / "first-err.txt");
    ASSERT_GT(first, 0);
    // Its log line says it has loaded the progress, so it holds the lock by then.
    for (int i = 0; i < 2000 && apptest::ReadAll(dir / "first-err.txt").find("Game Load Successful") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string before = apptest::ReadAll(save);
    ASSERT_NE(before.find("5200"), std::string::npos) << apptest::ReadAll(dir / "first-err.txt");

    // The second one resets its progress, which would delete and rewrite the file.
    std::ofstream(dir / "reset.json") << R"({"steps": [{"frame": 1, "call": "VLK_MainMenu.ResetSaveData"}]})";
    const auto second = apptest::RunTriform({"--headless", "--no-ads", "--frames", "5", "--scene", "MainMenu",
                                             "--input", (dir / "reset.json").string(), "--data-dir", data.string()},
                                            dir.Path());
    ::kill(first, SIGTERM);
    apptest::ProcessResult firstResult;
    apptest::WaitFor(first, firstResult, 30);

    EXPECT_EQ(second.exitCode, 0) << second.err;
    const std::string warning = "[warning] DataDir: " + data.string() + " is in use by another running game";
    const auto at = second.err.find(warning);
    EXPECT_NE(at, std::string::npos) << second.err;
    EXPECT_EQ(second.err.find(warning, at + 1), std::string::npos) << "said once";
    EXPECT_EQ(apptest::ReadAll(save), before);
    ASSERT_EQ(::stat(save.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode) << "the file was rewritten";
    EXPECT_EQ(firstResult.exitCode, 128 + SIGTERM) << apptest::ReadAll(dir / "first-err.txt");
}
