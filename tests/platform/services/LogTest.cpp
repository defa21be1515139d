/*
 * Checks where log lines go and what they look like. A LogCapture records lines while it is alive
 * and keeps them off stderr, and captures can be nested; a file set with SetFile receives its
 * lines even during a capture. Text is escaped before it reaches either, so one call gives one
 * line whatever the text holds. The last test follows a hostile name through a complete game run.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "app/RunTriform.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"

using namespace engine;

TEST(Log, CapturedLinesAreRecordedAndKeptOffStderr) {
    // Starts before the LogCapture, so a captured line that leaked to stderr would appear in the
    // final comparison.
    testing::internal::CaptureStderr();
    {
        LogCapture capture;
        Log::Info("one");
        Log::Warning("two");
        // Contains "two" as well, so the counts below show that matching is by substring and also
        // by level.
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
    // The end of the inner capture must not stop the outer one, nor take away what it already
    // recorded.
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
    // An empty path ends logging to the file, so the next line must not appear in it.
    ASSERT_TRUE(Log::SetFile({}));
    Log::Info("not in the file");
    EXPECT_EQ(ReadFileLimited(dir / "game.log", 1024).value_or("?"), "[info] started\n[error] broke\n");
}

TEST(Log, EveryEntryStaysOneLineWithControlsAndBadBytesEscaped) {
    struct Case {
        const char* name;
        std::string text;
        // Control characters and invalid UTF-8 bytes become escapes, while valid text passes
        // unchanged, including a backslash already followed by n. The edges are close together: c2
        // 85 is a C1 control and is escaped, c2 a0 lies just past that range and is kept. The
        // sequence c0 af is a slash spelled in two bytes, which UTF-8 forbids. The length 4 in the
        // NUL case keeps the bytes after the NUL.
        std::string logged;
    } const cases[] = {
        {"plain and UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \\n", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \\n"},
        {"forged line", "name\n[error] forged", "name\\n[error] forged"},
        {"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
        {"terminal escape", "\x1b[31mred", "\\x1b[31mred"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 control", "a\xc2\x85z", "a\\xc2\\x85z"},
        {"no-break space is text", "a\xc2\xa0z", "a\xc2\xa0z"},
        {"stray bytes", "\xff\xfe ok \x80", "\\xff\\xfe ok \\x80"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"cut short at the end", "x\xe2\x82", "x\\xe2\\x82"},
    };
    TempDir dir;
    ASSERT_TRUE(Log::SetFile(dir / "game.log"));
    std::string expectedFile;
    {
        LogCapture capture;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            capture.Clear();
            Log::Warning(c.text);
            // Must hold before index 0 is read, and also shows that a newline in the text did not
            // split the entry.
            ASSERT_EQ(capture.Lines().size(), 1u);
            EXPECT_EQ(capture.Lines()[0].text, c.logged);
            expectedFile += "[warning] " + c.logged + "\n";
        }
    }
    ASSERT_TRUE(Log::SetFile({}));
    EXPECT_EQ(ReadFileLimited(dir / "game.log", 1 << 16).value_or("?"), expectedFile);
}

// A name from a timeline file reaches the log through the game's own line; it cannot add one.
TEST(Log, ATimelineNameCannotForgeALine) {
    TempDir dir;
    // In the raw string \n is two characters, a JSON escape. The parser turns it into a true
    // newline, so the name reaches the log with a line break in it.
    AppendLine(dir / "forge.json",
               R"({"steps": [{"frame": 0, "hold": "Fire\n[error] forged", "frames": 1}]})");
    const auto run = apptest::RunTriform({"--headless", "--no-ads", "--frames", "2", "--input",
                                          (dir / "forge.json").string(), "--data-dir", (dir / "data").string()},
                                         dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The first search expects a backslash and an n, the second a true newline, which would have
    // made the rest of the name look like an error entry.
    EXPECT_NE(run.err.find("hold Fire\\n[error] forged"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\n[error] forged"), std::string::npos) << run.err;
}
