/*
 * Checks that the process-wide ad service exists only between Install and Uninstall, and that its
 * requests are both recorded in order and logged.
 */
#include <gtest/gtest.h>

#include "platform/services/AdService.h"
#include "platform/services/Log.h"

using namespace engine;

TEST(AdService, AbsentUntilInstalledThenRecordsAndLogsRequests) {
    // Clears whatever an earlier test may have installed, since the instance is shared.
    AdService::Uninstall();
    EXPECT_EQ(AdService::Instance(), nullptr);

    // Must exist before the first request to catch its log line.
    LogCapture log;
    AdService::Install(std::make_unique<AdService>());
    AdService* ads = AdService::Instance();
    ASSERT_NE(ads, nullptr);
    EXPECT_FALSE(ads->Initialized());
    ads->Initialize(true);
    ads->ShowRewardedVideo(3);
    ads->HideBanner();
    EXPECT_TRUE(ads->Initialized());
    EXPECT_EQ(ads->Requests(),
              (std::vector<std::string>{"initialise (consent true)", "show rewarded video 3", "hide banner"}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "AdService: initialise (consent true)"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "AdService: show rewarded video 3"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "AdService: hide banner"));

    AdService::Uninstall();
    EXPECT_EQ(AdService::Instance(), nullptr);
}
