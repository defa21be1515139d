#pragma once
#include <string>

// The one place every scene asks for ads. Interstitials and banners are named but never reach
// the service; rewarded videos and hiding the banner are passed on. No state of its own.
class VLK_AdsManager {
public:
    static void ShowInterstitial(int sequenceID, const std::string& SceneName);
    static void ShowBanner(int sequenceID, const std::string& SceneName);
    static void ShowRewardedVideo(int sequenceID, const std::string& SceneName);
    static void HideBanner();
};
