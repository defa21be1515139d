/*
 * Checks which ad calls reach the ad service and what they log, first with no service installed
 * and then with one, and that the offer wall hides its panel and asks for its video. The evidence
 * is the captured log and the service's list of requests.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "ads/VLK_AdsManager.h"
#include "ads/VLK_OfferWall.h"

using namespace engine;

TEST(AdsManager, WithoutTheServiceEveryRequestWarnsAndStops) {
    GameFixture f(false);
    VLK_AdsManager::ShowInterstitial(1, "Level Selection");
    VLK_AdsManager::ShowBanner(2, "GamePlay");
    VLK_AdsManager::ShowRewardedVideo(3, "Rewarded Video");
    VLK_AdsManager::HideBanner();
    // One warning for each of the four calls above.
    EXPECT_EQ(f.w.log.Count(LogLevel::Warning, "AdService instance not found"), 4);
    EXPECT_FALSE(f.w.log.Contains(LogLevel::Info, "Show Ad Called"));
    EXPECT_FALSE(f.w.log.Contains(LogLevel::Info, "Hide Banner Called"));
}

TEST(AdsManager, OnlyRewardedAndHideReachTheServiceWithTheirLinesFirst) {
    GameFixture f;
    VLK_AdsManager::ShowInterstitial(1, "Level Selection");
    VLK_AdsManager::ShowBanner(2, "GamePlay");
    // Checked before the next two calls, so that the count of 2 below can only come from them.
    EXPECT_TRUE(AdService::Instance()->Requests().empty());
    VLK_AdsManager::HideBanner(); // reaches the service with no banner shown before
    VLK_AdsManager::ShowRewardedVideo(3, "Rewarded Video");
    ASSERT_EQ(AdService::Instance()->Requests().size(), 2u);
    std::vector<std::string> texts;
    for (const auto& l : f.w.log.Lines()) texts.push_back(l.text);
    const auto line = std::find(texts.begin(), texts.end(), "Show Ad Called ----------> Sequence ID : 3 | Scene : Rewarded Video");
    ASSERT_NE(line, texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Hide Banner Called ---------->"), texts.end());
    // The info line comes before the service's own line for that request.
    EXPECT_NE(std::find_if(line, texts.end(), [](const std::string& t) { return t.find("rewarded") != std::string::npos; }), texts.end());
}

TEST(OfferWall, HidesItsPanelAtStartAndAsksForTheRewardedVideo) {
    GameFixture f;
    ASSERT_TRUE(f.w.Load(R"({"scene": "S", "objects": [
        {"name": "Offer", "components": [{"type": "VLK_OfferWall", "OfferWall": "@Panel", "SequenceID": 4}]},
        {"name": "Panel"}]})"));
    // The panel is visible until the first step, which makes its absence afterwards the
    // component's doing.
    EXPECT_TRUE(f.w.world.Find("Panel") != nullptr);
    f.w.Step();
    EXPECT_EQ(f.w.world.Find("Panel"), nullptr);
    f.w.world.FindObjectOfType<VLK_OfferWall>()->ShowRewardedVideo();
    EXPECT_TRUE(f.w.log.Contains(LogLevel::Info, "Show Ad Called ----------> Sequence ID : 4 | Scene : Rewarded Video"));
}
