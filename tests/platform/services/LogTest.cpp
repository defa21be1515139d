#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"

using namespace engine;

TEST(Log, CapturedLinesAreRecordedAndKeptOffStderr) {
    testing::internal::CaptureStderr();
    {
        LogCapture capture;
        Log::Info("one");
        Log::Warning("two");
        Log::Error("three two");
        ASSERT_EQ(capture.Lines().size(), 3u);
        EXPECT_EQ(capture.Lines()[0].level, LogLevel::Info);
        EXPECT_EQ(capture.Lines()[0].text, "one");
        EXPECT_EQ(capture.Count(LogLevel::Warning, "two"), 1);
        EXPECT_EQ(capture.Count(LogLevel::Error, "two"), 1);
        EXPECT_FALSE(capture.Contains(LogLevel::Info, "two"));
        capture.Clear();
        EXPECT_TRUE(capture.Lines().empty());
    }
    Log::Warning("after");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[warning] after\n");
}

TEST(Log, NestedCapturesEachRecordWhileAlive) {
    LogCapture outer;
    {
        LogCapture inner;
        Log::Info("both");
        EXPECT_EQ(inner.Count(LogLevel::Info, "both"), 1);
    }
    Log::Info("outer only");
    EXPECT_EQ(outer.Count(LogLevel::Info, "both"), 1);
    EXPECT_EQ(outer.Count(LogLevel::Info, "outer only"), 1);
}

TEST(Log, SetFileAppendsEveryLine) {
    TempDir dir;
    LogCapture capture;
    EXPECT_FALSE(Log::SetFile(dir / "missing" / "game.log"));
    ASSERT_TRUE(Log::SetFile(dir / "game.log"));
    Log::Info("started");
    Log::Error("broke");
    ASSERT_TRUE(Log::SetFile({}));
    Log::Info("not in the file");
    EXPECT_EQ(ReadFileLimited(dir / "game.log", 1024).value_or("?"), "[info] started\n[error] broke\n");
}
