/*
 * Links the offer panel to the ad requests: the panel is hidden at start and again once a video
 * has been rewarded.
 */
#include "ads/VLK_OfferWall.h"

#include "ads/VLK_AdsManager.h"
#include "core/GameManager.h"

void VLK_OfferWall::Start() {
    if (OfferWall) OfferWall->SetActive(false);
}

void VLK_OfferWall::ShowRewardedVideo() { VLK_AdsManager::ShowRewardedVideo(SequenceID, "Rewarded Video"); }

// Sets the session flag on the shared GameManager; the panel reference may be unset, hence the
// test.
void VLK_OfferWall::RewardedVideoCompleted() {
    GameManager::Instance().SessionAd = true;
    VLK_AdsManager::HideBanner();
    if (OfferWall) OfferWall->SetActive(false);
}

void VLK_OfferWall::Describe(engine::TypeBuilder<VLK_OfferWall>& t) {
    t.Field("OfferWall", &VLK_OfferWall::OfferWall)
        .Field("SequenceID", &VLK_OfferWall::SequenceID)
        .Method("ShowRewardedVideo", &VLK_OfferWall::ShowRewardedVideo)
        .Method("RewardedVideoCompleted", &VLK_OfferWall::RewardedVideoCompleted);
}
