#include <gtest/gtest.h>

#include "EnvVar.h"
#include "TempDir.h"
#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Puts the run's data dir back after a test that changes it.
class DataDirTest : public testing::Test {
protected:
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
        DataDir::Set({});
        EXPECT_EQ(DataDir::Get(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
}

TEST_F(DataDirTest, CreationFailureIsLoggedOnce) {
    LogCapture capture;
    ASSERT_TRUE(WriteFileAtomic(dir_ / "file", "x"));
    DataDir::Set(dir_ / "file" / "data");
    DataDir::Get();
    DataDir::Get();
    EXPECT_EQ(capture.Count(LogLevel::Error, (dir_ / "file" / "data").string()), 1);
}
