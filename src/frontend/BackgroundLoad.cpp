#include "frontend/BackgroundLoad.h"

#include "ads/VLK_AdsManager.h"

namespace frontend {

engine::Sequence LoadInBackground(std::shared_ptr<engine::AsyncOperation>& async, std::string scene,
                                  bool interstitial, int sequenceId) {
    if (interstitial) {
        VLK_AdsManager::ShowInterstitial(sequenceId, "Loading Screen");
        co_await engine::WaitSeconds(3);
    }
    async = engine::LoadSceneAsync(scene);
    const std::shared_ptr<engine::AsyncOperation> op = async;
    // A named awaiter: GCC 12 destroys a capturing lambda made inside a co_await expression
    // twice, which here would drop the operation's last reference early.
    auto loaded = engine::Until([load = op.get()] { return load->isDone; });
    co_await loaded;
    if (op->failed) async.reset();
}

} // namespace frontend
