/*
 * Starts the real program as a child process on a cut-off settings file and an empty scene, then
 * counts the warning in its error output.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "app/RunTriform.h"

namespace {

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

} // namespace

// A broken settings file is said at start, once, not first when a player opens a link.
TEST(Settings, ABrokenFileIsWarnedOnceAtStart) {
    TempDir dir;
    std::filesystem::create_directories(dir / "assets");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program starts.
    std::ofstream(dir / "assets" / "settings.json") << "{\"storePageUrl\": ";
    std::ofstream(dir / "empty.json") << R"({"scene": "Empty", "objects": []})";
    apptest::ProcessResult run;
    const pid_t pid = apptest::Spawn({TRIFORM_BINARY, "--headless", "--no-ads", "--frames", "3", "--scene",
                                      (dir / "empty.json").string(), "--data-dir", (dir / "data").string()},
                                     dir / "out.txt", dir / "err.txt", {"TRIFORM_ASSETS=" + (dir / "assets").string()});
    ASSERT_GT(pid, 0);
    apptest::WaitFor(pid, run, 30);
    const std::string err = apptest::ReadAll(dir / "err.txt");
    EXPECT_EQ(run.exitCode, 0) << err;
    EXPECT_EQ(CountOf(err, "[warning] Settings: " + (dir / "assets" / "settings.json").string()), 1) << err;
}
