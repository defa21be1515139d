/*
 * Checks the file helpers under the conditions that usually break a save: failing writes, links,
 * pipes, leftover temp files and oversized or odd inputs. WriteFileAtomic fills a hidden temp file
 * and puts it in the target's place, so several tests list the folder afterwards to show that
 * nothing was left behind. Streams such as pipes and devices are the exception and are written
 * directly. Each test works in its own TempDir, and one seeds the temp name generator to force a
 * name clash.
 */
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "platform/services/Files.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Lists hidden names too, which is how a forgotten temp file would show. Sorted because
// directory_iterator has no fixed order.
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
        // Runs before the size cap is set, so a case can still write its old content here.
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
            // The cap of 16 bytes lets the temp file be created but not hold the 4096 bytes. It
            // ends with this block because it covers the whole process, including test output sent
            // to a file.
            ScopedFileSizeLimit limit(16);
            ok = WriteFileAtomic(target, std::string(4096, 'x'), &error);
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.empty());
        // The first two cases have no earlier file to compare, so they check just the failure and
        // the cleanup.
        if (c.oldContent) {
            EXPECT_EQ(ReadFileLimited(target, 100).value_or("?"), c.oldContent);
        }
        // Searches subfolders as well, since a temp file could have been placed inside the folder
        // that is the target.
        for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
            EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
}

TEST(Files, AtomicWriteThroughLinksReplacesTheTargetAndKeepsTheLinks) {
    TempDir dir;
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "elsewhere");
    ASSERT_TRUE(WriteFileAtomic(dir / "elsewhere" / "real.json", "old"));
    ::chmod((dir / "elsewhere" / "real.json").c_str(), 0600);
    fs::create_symlink("../elsewhere/real.json", dir / "data" / "link.json"); // relative to its folder
    // chain.json leads to link.json and that to real.json, so the write must follow two links, the
    // second relative to data and not to the working directory.
    fs::create_symlink(dir / "data" / "link.json", dir / "data" / "chain.json");
    // The target does not exist yet. Writing through this link must create new.json in elsewhere
    // and leave the link alone.
    fs::create_symlink("../elsewhere/new.json", dir / "data" / "dangling.json");

    std::string error;
    ASSERT_TRUE(WriteFileAtomic(dir / "data" / "chain.json", "new", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "data" / "chain.json"));
    EXPECT_TRUE(fs::is_symlink(dir / "data" / "link.json"));
    EXPECT_EQ(ReadFileLimited(dir / "elsewhere" / "real.json", 100).value_or("?"), "new");
    // The replaced file is a new one, so its mode 0600 survives only if the write carries it over.
    // Otherwise a private file could become readable by others.
    EXPECT_EQ(fs::status(dir / "elsewhere" / "real.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_TRUE(WriteFileAtomic(dir / "data" / "dangling.json", "made", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "data" / "dangling.json"));
    EXPECT_EQ(ReadFileLimited(dir / "elsewhere" / "new.json", 100).value_or("?"), "made");

    // Both folders are listed because a temp file could be left beside the link or beside its
    // target.
    EXPECT_EQ(Entries(dir / "data"), (std::vector<std::string>{"chain.json", "dangling.json", "link.json"}));
    EXPECT_EQ(Entries(dir / "elsewhere"), (std::vector<std::string>{"new.json", "real.json"}));

    // Each link points at the other, so following them never reaches a file. The write must give
    // up with an error instead of looping.
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    EXPECT_FALSE(WriteFileAtomic(dir / "loop1", "x", &error));
    EXPECT_NE(error.find("symbolic links"), std::string::npos) << error;
}

TEST(Files, StreamsAreWrittenInPlaceAndNeverReplaced) {
    TempDir dir;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // What /dev/stdout is when the output goes to a pipe: a link to an open descriptor.
    fs::create_symlink("/proc/self/fd/" + std::to_string(pipeEnds[1]), dir / "stdout");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The reader must be open before the write, which is refused when nobody reads. O_NONBLOCK
    // lets this open return although there is no writer yet.
    const int fifoReader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifoReader, 0);
    // One read of up to 64 bytes is enough for the short texts here. It is called after a
    // successful write, so the pipe already holds data and the read does not block.
    auto drain = [](int fd) {
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    };

    std::string error;
    ASSERT_TRUE(WriteFileAtomic(dir / "stdout", "to the pipe", &error)) << error;
    EXPECT_EQ(drain(pipeEnds[0]), "to the pipe");
    EXPECT_TRUE(fs::is_symlink(dir / "stdout"));
    ASSERT_TRUE(WriteFileAtomic(dir / "fifo", "to the fifo", &error)) << error;
    EXPECT_EQ(drain(fifoReader), "to the fifo");
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    // Run as root, a write that renamed a temp file over the target would turn the device into a
    // regular file for the whole system.
    ASSERT_TRUE(WriteFileAtomic("/dev/null", "gone", &error)) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    ::close(fifoReader);
    // A plain open for writing waits until a FIFO has a reader, so with the reader closed this
    // call would hang if it opened the FIFO that way.
    EXPECT_FALSE(WriteFileAtomic(dir / "fifo", "nobody listens", &error)); // refused, not blocking
    EXPECT_NE(error.find("nobody reads"), std::string::npos) << error;
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"fifo", "stdout"}));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(Files, TempNamesNeverCollideWithLeftovers) {
    TempDir dir;
    // Leftovers of an older run with our pid, in the old naming, must not block a save.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(AppendLine(dir / (".a.json.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(i)), "old"));
    // And a leftover under exactly the name the next write would pick first.
    SeedTempNamesForTest(42);
    // Asking for a name uses it up. Seeding with 42 again makes the write below draw this same
    // name first, where it meets the planted file and has to try another.
    const fs::path first = NextTempPathForTest(dir / "a.json");
    SeedTempNamesForTest(42);
    ASSERT_TRUE(AppendLine(first, "planted"));

    std::string error;
    ASSERT_TRUE(WriteFileAtomic(dir / "a.json", "saved", &error)) << error;
    EXPECT_EQ(ReadFileLimited(dir / "a.json", 100).value_or("?"), "saved");
    // The planted text is intact, so the clash neither overwrote nor removed the other file. The
    // newline comes from AppendLine.
    EXPECT_EQ(ReadFileLimited(first, 100).value_or("?"), "planted\n");
    // Four old leftovers, the planted file and a.json make six; a seventh would be a temp file of
    // this write.
    EXPECT_EQ(Entries(dir.Path()).size(), 6u);
}

TEST(Files, StaleTempFilesOfOurPatternAloneAreRemoved) {
    struct Case {
        const char* name;
        bool ours;
    } const cases[] = {
        {".SavedGame.json.tmp-1-0", true},     // the older pid-counter naming
        {".SavedGame.json.tmp-Ab3xZ9qW0kLm", true},
        {".prefs.json.tmp-x", true},
        {"SavedGame.json", false},
        {".lock", false},
        {".tmp-abc", false},                   // no file name before the mark
        {".a.json.tmp-", false},               // no suffix
        {"a.json.tmp-abc", false},             // not hidden
        {".a.json.tmp-ab/c", false},
        {".a.json.tmp-a.b", false},
    };
    // This looks at the name alone, so it can cover the name with a slash, which cannot exist as a
    // single file below.
    for (const Case& c : cases) EXPECT_EQ(IsAtomicWriteTempName(c.name), c.ours) << c.name;

    TempDir dir;
    for (const Case& c : cases) {
        if (std::string_view(c.name).find('/') != std::string_view::npos) continue;
        ASSERT_TRUE(AppendLine(dir / c.name, "x"));
    }
    fs::create_directory(dir / ".b.json.tmp-folder");                // not a file: kept
    fs::create_symlink(dir / "SavedGame.json", dir / ".c.json.tmp-link"); // a link: kept, target too
    // Three files match the pattern. The folder and the link match it by name too, but are neither
    // removed nor counted.
    EXPECT_EQ(RemoveStaleTempFiles(dir.Path()), 3);
    // Of the ten names one was never created and three were removed, which leaves six, plus the
    // folder and the link. The order is by byte value: dot, then upper case, then lower case.
    EXPECT_EQ(Entries(dir.Path()),
              (std::vector<std::string>{".a.json.tmp-", ".a.json.tmp-a.b", ".b.json.tmp-folder", ".c.json.tmp-link",
                                        ".lock", ".tmp-abc", "SavedGame.json", "a.json.tmp-abc"}));
    // A folder that does not exist counts as nothing to remove, not as a failure.
    EXPECT_EQ(RemoveStaleTempFiles(dir / "missing"), 0);
}

TEST(Files, ReadLimitedRefusesWhatItCannotSafelyRead) {
    TempDir dir;
    WriteFileAtomic(dir / "ten", "0123456789");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0); // would block a plain open
    struct Case {
        const char* file;
        // The limit is inclusive: ten bytes pass with 10 and fail with 9. SIZE_MAX guards against
        // arithmetic such as limit + 1, which would wrap to 0 and refuse everything.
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
    // Text with a newline would become two records, so it is refused whole; the final read shows
    // that not even "split" was written.
    EXPECT_FALSE(AppendLine(dir / "log.jsonl", "split\nline"));
    // The parent folder is not created on demand.
    EXPECT_FALSE(AppendLine(dir / "nope" / "log.jsonl", "x"));
    EXPECT_EQ(ReadFileLimited(dir / "log.jsonl", 100).value_or("?"), "{\"a\":1}\n{\"b\":2}\n");
}
