// The background writer: one write at a time in the order asked, a write that waits its turn
// takes the newest text for its file, Wait returns only when everything asked is written, and
// failures reach the log and Wait's answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "platform/services/BackgroundWriter.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"

using engine::BackgroundWriter;
using namespace std::chrono_literals;

namespace {

// A fake disk: records what lands, can hold the first write in flight until released.
struct Disk {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> landed;
    std::promise<void> firstStarted, release;
    std::shared_future<void> released = release.get_future().share();
    bool holdFirst = true, fail = false;

    BackgroundWriter::WriteFn Fn() {
        return [this](const std::filesystem::path& p, std::string_view text, std::string* error) {
            bool hold = false;
            {
                std::lock_guard lock(mutex);
                std::swap(hold, holdFirst);
            }
            if (hold) {
                firstStarted.set_value();
                released.wait();
            }
            std::lock_guard lock(mutex);
            landed.emplace_back(p.string(), std::string(text));
            if (fail && error) *error = "disk full";
            return !fail;
        };
    }
};

// A writer that never finishes fails here instead of hanging the suite.
bool BoundedWait(BackgroundWriter& writer) {
    auto done = std::async(std::launch::async, [&] { return writer.Wait(); });
    if (done.wait_for(10s) != std::future_status::ready) {
        std::fprintf(stderr, "BackgroundWriter::Wait did not return within 10 s\n");
        std::abort(); // the stuck thread would block the future's destructor
    }
    return done.get();
}

void BoundedStart(Disk& disk) {
    if (disk.firstStarted.get_future().wait_for(10s) != std::future_status::ready) {
        std::fprintf(stderr, "the first write never started\n");
        std::abort();
    }
}

} // namespace

TEST(BackgroundWriter, WritesInOrderAndAWaitingWriteTakesTheNewestText) {
    Disk disk;
    BackgroundWriter writer(disk.Fn());
    writer.Write("a", "a1");
    BoundedStart(disk); // a1 is being written now
    writer.Write("a", "a2");               // waits its turn ...
    writer.Write("b", "b1");
    writer.Write("a", "a3");               // ... and is replaced in its place
    writer.Write("b", "b2");
    disk.release.set_value();
    EXPECT_TRUE(BoundedWait(writer));
    const std::vector<std::pair<std::string, std::string>> expected = {{"a", "a1"}, {"a", "a3"}, {"b", "b2"}};
    EXPECT_EQ(disk.landed, expected);
    EXPECT_EQ(writer.written(), 3u);
    EXPECT_EQ(writer.coalesced(), 2u);
}

TEST(BackgroundWriter, WaitReturnsOnlyOnceTheWriteInFlightIsDone) {
    Disk disk;
    BackgroundWriter writer(disk.Fn());
    EXPECT_TRUE(BoundedWait(writer)); // nothing asked: at once
    writer.Write("a", "a1");
    BoundedStart(disk);
    auto waited = std::async(std::launch::async, [&] { return writer.Wait(); });
    EXPECT_EQ(waited.wait_for(50ms), std::future_status::timeout) << "returned while the write was in flight";
    disk.release.set_value();
    ASSERT_EQ(waited.wait_for(10s), std::future_status::ready) << "Wait never returned";
    EXPECT_TRUE(waited.get());
    EXPECT_EQ(disk.landed.size(), 1u);
}

TEST(BackgroundWriter, AFailedWriteIsLoggedAndReportedByTheNextWaitOnly) {
    engine::LogCapture log;
    Disk disk;
    disk.holdFirst = false;
    disk.fail = true;
    BackgroundWriter writer(disk.Fn());
    writer.Write("/data/SavedGame.json", "x", "SaveLoad");
    EXPECT_FALSE(BoundedWait(writer));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "SaveLoad: cannot write /data/SavedGame.json: disk full"));
    EXPECT_TRUE(BoundedWait(writer));
}

TEST(BackgroundWriter, EndingTheWriterFinishesWhatWasAskedAndTheRealOneWritesAtomically) {
    TempDir dir;
    {
        BackgroundWriter writer;
        for (int i = 0; i < 20; ++i) writer.Write(dir / ("f" + std::to_string(i % 4)), "text " + std::to_string(i));
    }
    for (int i = 16; i < 20; ++i)
        EXPECT_EQ(engine::ReadFileLimited(dir / ("f" + std::to_string(i % 4)), 64).value_or("?"), "text " + std::to_string(i));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 4u) << "a temp file was left behind";
}
