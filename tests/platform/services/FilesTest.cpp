#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "platform/services/Files.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Files, AtomicWriteReplacesAndLeavesNoTempFile) {
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomic(dir / "a.json", "old content"));
    ASSERT_TRUE(WriteFileAtomic(dir / "a.json", "new"));
    EXPECT_EQ(ReadFileLimited(dir / "a.json", 100).value_or("?"), "new");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"a.json"});
}

TEST(Files, FailedAtomicWriteKeepsOldFileAndCleansUp) {
    struct Case {
        const char* name;
        std::function<fs::path(const TempDir&)> setup; // returns the target
        const char* oldContent;                         // expected afterwards, or null
    };
    const Case cases[] = {
        {"missing folder", [](const TempDir& d) { return d / "nope" / "a.json"; }, nullptr},
        {"target is a folder",
         [](const TempDir& d) {
             fs::create_directories(d / "a.json" / "inside");
             return d / "a.json";
         },
         nullptr},
        {"disk refuses the bytes",
         [](const TempDir& d) {
             WriteFileAtomic(d / "a.json", "old");
             return d / "a.json";
         },
         "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path target = c.setup(dir);
        std::string error;
        bool ok;
        {
            ScopedFileSizeLimit limit(16);
            ok = WriteFileAtomic(target, std::string(4096, 'x'), &error);
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.empty());
        if (c.oldContent) {
            EXPECT_EQ(ReadFileLimited(target, 100).value_or("?"), c.oldContent);
        }
        for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
            EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
}

TEST(Files, ReadLimitedRefusesWhatItCannotSafelyRead) {
    TempDir dir;
    WriteFileAtomic(dir / "ten", "0123456789");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0); // would block a plain open
    struct Case {
        const char* file;
        std::size_t limit;
        const char* reason; // null: must succeed
    } const cases[] = {
        {"ten", 10, nullptr},
        {"ten", SIZE_MAX, nullptr},
        {"ten", 9, "too large"},
        {"missing", 10, "does not exist"},
        {"folder", 10, "not a regular file"},
        {"fifo", 10, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto text = ReadFileLimited(dir / c.file, c.limit, &error);
        if (!c.reason) {
            EXPECT_EQ(text.value_or("?"), "0123456789");
        } else {
            EXPECT_FALSE(text.has_value());
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

TEST(Files, AppendLineAddsWholeLinesOnly) {
    TempDir dir;
    EXPECT_TRUE(AppendLine(dir / "log.jsonl", "{\"a\":1}"));
    EXPECT_TRUE(AppendLine(dir / "log.jsonl", "{\"b\":2}"));
    EXPECT_FALSE(AppendLine(dir / "log.jsonl", "split\nline"));
    EXPECT_FALSE(AppendLine(dir / "nope" / "log.jsonl", "x"));
    EXPECT_EQ(ReadFileLimited(dir / "log.jsonl", 100).value_or("?"), "{\"a\":1}\n{\"b\":2}\n");
}
