/*
 * Static entry points that look up the ad service anew on each request and drop the request, with
 * a logged warning, when there is none.
 */
#include "ads/VLK_AdsManager.h"

#include "platform/services/AdService.h"
#include "platform/services/Log.h"

namespace {

engine::AdService* Service() {
    engine::AdService* service = engine::AdService::Instance();
    if (!service) engine::Log::Warning("AdService instance not found: the ad mediation service is not running, request dropped");
    return service;
}

} // namespace

// Only the lookup runs, so a missing service is still logged; its result is discarded.
void VLK_AdsManager::ShowInterstitial(int /*sequenceID*/, const std::string& /*SceneName*/) { Service(); }

void VLK_AdsManager::ShowBanner(int /*sequenceID*/, const std::string& /*SceneName*/) { Service(); }

void VLK_AdsManager::ShowRewardedVideo(int sequenceID, const std::string& SceneName) {
    engine::AdService* service = Service();
    if (!service) return;
    // SceneName goes no further than this log line; the service gets the ID alone.
    engine::Log::Info("Show Ad Called ----------> Sequence ID : " + std::to_string(sequenceID) + " | Scene : " + SceneName);
    service->ShowRewardedVideo(sequenceID);
}

void VLK_AdsManager::HideBanner() {
    engine::AdService* service = Service();
    if (!service) return;
    engine::Log::Info("Hide Banner Called ---------->");
    service->HideBanner();
}
