/*
 * Checks how DataDir picks, creates, locks and cleans the folder the game writes to. DataDir is
 * process-wide state, so the fixture saves the current folder and restores it after each test. A
 * second running game is imitated inside this process by flocking the folder's .lock through a
 * separate open. The lock decides the rest: with it, leftover temp files are removed and saving
 * works; without it, values live in memory and the folder is left alone.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "EnvVar.h"
#include "TempDir.h"
#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"
#include "platform/services/Prefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Sorted because directory_iterator gives no fixed order. Hidden names are included, so .lock and
// leftover temp files show up in comparisons.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Puts the run's data dir back after a test that changes it.
class DataDirTest : public testing::Test {
protected:
    // Runs before the members are destroyed, so the data dir no longer points into dir_ when dir_
    // goes away.
    void TearDown() override { DataDir::Set(saved_); }
    fs::path saved_ = DataDir::Get();
    TempDir dir_;
};

} // namespace

TEST_F(DataDirTest, DefaultFollowsXdgThenHomeAndIsCreated) {
    const std::string xdg = (dir_ / "xdg").string(), home = (dir_ / "home").string();
    struct Case {
        std::optional<std::string> xdgValue;
        fs::path expected;
    } const cases[] = {
        {xdg, dir_ / "xdg" / "triform"},
        {std::nullopt, dir_ / "home" / ".local" / "share" / "triform"},
        {"", dir_ / "home" / ".local" / "share" / "triform"},
        {"relative/dir", dir_ / "home" / ".local" / "share" / "triform"}, // relative values are ignored
    };
    ScopedEnv homeEnv("HOME", home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdgValue.value_or("(unset)"));
        ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdgValue);
        // Setting an empty path returns to the folder derived from the environment, so it has to
        // follow both ScopedEnv objects.
        DataDir::Set({});
        EXPECT_EQ(DataDir::Get(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
}

TEST_F(DataDirTest, CreationFailureIsLoggedOnce) {
    LogCapture capture;
    // A plain file as the parent makes creating the folder fail for every user, root included.
    ASSERT_TRUE(WriteFileAtomic(dir_ / "file", "x"));
    DataDir::Set(dir_ / "file" / "data");
    DataDir::Get();
    DataDir::Get();
    EXPECT_EQ(capture.Count(LogLevel::Error, (dir_ / "file" / "data").string()), 1);
}

namespace {

// Another running game, as far as the lock can tell: its own open file description, flocked.
struct OtherGame {
    int fd = -1;
    explicit OtherGame(const fs::path& dir) {
        fs::create_directories(dir);
        // flock belongs to the open file description, not the process, so this separate open
        // conflicts with a lock DataDir holds in the same process.
        fd = ::open((dir / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // LOCK_NB makes a taken lock fail at once instead of hanging the test.
        locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~OtherGame() {
        if (fd >= 0) ::close(fd);
    }
    bool locked = false;
};

// Tries to take the lock itself. The probe's destructor gives back a lock it obtained, so asking
// does not leave the folder locked.
bool LockedByUs(const fs::path& dir) {
    OtherGame probe(dir);
    return !probe.locked;
}

} // namespace

TEST_F(DataDirTest, OpeningLocksTheFolderAndRemovesLeftoverTempFiles) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data / "screenshots");
    // A kill during a save left these; the pid may well be ours again.
    const std::string pid = std::to_string(::getpid());
    // The third file lies one folder down, so the cleanup has to reach screenshots too.
    // SavedGame.json has no temp mark and must survive.
    for (const fs::path& p : {data / (".SavedGame.json.tmp-" + pid + "-0"), data / ".prefs.json.tmp-Q2x9TtLmAb01",
                              data / "screenshots" / ".shot-000001.png.tmp-7Hk2mPq0Zz9a", data / "SavedGame.json"})
        ASSERT_TRUE(AppendLine(p, "x"));

    DataDir::Set(data);
    EXPECT_EQ(DataDir::Get(), data);
    EXPECT_TRUE(DataDir::Writable());
    EXPECT_TRUE(LockedByUs(data));
    EXPECT_EQ(Entries(data), (std::vector<std::string>{".lock", "SavedGame.json", "screenshots"}));
    EXPECT_TRUE(fs::is_empty(data / "screenshots"));

    // The lock goes with the folder.
    DataDir::Set(dir_ / "other");
    DataDir::Get();
    EXPECT_FALSE(LockedByUs(data));
    EXPECT_TRUE(LockedByUs(dir_ / "other"));
}

TEST_F(DataDirTest, ASecondGameOnTheFolderSaysSoOnceAndWritesNothing) {
    const fs::path data = dir_ / "data";
    OtherGame first(data);
    ASSERT_TRUE(first.locked);
    const fs::path leftover = data / ".prefs.json.tmp-maybeTheirs";
    ASSERT_TRUE(AppendLine(leftover, "x"));

    LogCapture capture;
    DataDir::Set(data);
    Prefs::Reload();
    EXPECT_FALSE(DataDir::Writable());
    Prefs::SetInt("LinkTrue", 1);
    EXPECT_EQ(Prefs::GetInt("LinkTrue"), 1); // still works in memory
    DataDir::Get();
    EXPECT_EQ(capture.Count(LogLevel::Warning, "in use by another running game"), 1);
    // The refused save of LinkTrue must add no message of its own to the one warning.
    EXPECT_EQ(capture.Lines().size(), 1u);
    EXPECT_FALSE(fs::exists(data / "prefs.json"));
    EXPECT_TRUE(fs::exists(leftover)) << "a temp file of the running game is not ours to remove";

    // Once the other game has ended, opening the folder again makes it ours.
    ::close(first.fd);
    // The destructor would otherwise close this number again, and by then it may belong to the
    // lock file DataDir opens next.
    first.fd = -1;
    DataDir::Set(data);
    EXPECT_TRUE(DataDir::Writable());
    EXPECT_FALSE(fs::exists(leftover));
    Prefs::Reload();
}
