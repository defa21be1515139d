#pragma once
#include "platform/scene/Reflect.h"

// A panel offering a rewarded video. It hides itself at start; scene bindings decide when it shows.
class VLK_OfferWall : public engine::Component {
    TRIFORM_COMPONENT(VLK_OfferWall, engine::Component)
public:
    engine::Ref<engine::SceneObject> OfferWall;
    int SequenceID = 0;

    void Start() override;
    void ShowRewardedVideo();

    static void Describe(engine::TypeBuilder<VLK_OfferWall>& t);

private:
    // What a finished video grants. The service's completion notice is not subscribed, so only a
    // binding or the scenario runner reaches it.
    void RewardedVideoCompleted();
};
