/*
 * Checks the analytics events as lines of JSON in a file under the data directory, and as records
 * held in memory by a capture. While a capture is alive it takes the events, and they reach the
 * file only if it was created with true.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/services/Analytics.h"
#include "platform/services/DataDir.h"
#include "platform/services/Files.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Points the shared data directory at a fresh temporary folder for each test and puts the old one
// back afterwards.
class AnalyticsTest : public testing::Test {
protected:
    void SetUp() override { DataDir::Set(dir_.Path()); }
    void TearDown() override { DataDir::Set(saved_); }
    // A file that cannot be read counts as empty text.
    std::string FileText() const { return ReadFileLimited(dir_ / "analytics.jsonl", 1 << 16).value_or(""); }

    // Initialized when the fixture is constructed, before SetUp replaces the directory.
    fs::path saved_ = DataDir::Get();
    TempDir dir_;
};

} // namespace

TEST_F(AnalyticsTest, EachEventIsOneJsonLine) {
    Analytics::LevelStart(3);
    Analytics::LevelComplete(3);
    Analytics::LevelFail(4);
    Analytics::ScreenVisit("MainMenu");
    // The quotes and the line break must come out escaped, or the event would spill over into a
    // second line.
    Analytics::ScreenVisit("Odd \"name\"\nwith a break");
    EXPECT_EQ(FileText(), "{\"event\":\"level_start\",\"level\":3}\n"
                          "{\"event\":\"level_complete\",\"level\":3}\n"
                          "{\"event\":\"level_fail\",\"level\":4}\n"
                          "{\"event\":\"screen_visit\",\"screen\":\"MainMenu\"}\n"
                          "{\"event\":\"screen_visit\",\"screen\":\"Odd \\\"name\\\"\\nwith a break\"}\n");
}

TEST_F(AnalyticsTest, CaptureRecordsEventsAndWritesOnlyWhenAsked) {
    {
        AnalyticsCapture capture;
        Analytics::LevelStart(1);
        Analytics::ScreenVisit("Shop");
        ASSERT_EQ(capture.Events().size(), 2u);
        EXPECT_EQ(capture.Events()[0], Json::parse(R"({"event":"level_start","level":1})"));
        EXPECT_EQ(capture.Events()[1]["screen"], "Shop");
    }
    EXPECT_FALSE(fs::exists(dir_ / "analytics.jsonl"));
    {
        AnalyticsCapture capture(true);
        Analytics::LevelFail(2);
        EXPECT_EQ(capture.Events().size(), 1u);
    }
    EXPECT_EQ(FileText(), "{\"event\":\"level_fail\",\"level\":2}\n");
}
