#include "platform/services/IconAd.h"

#include "platform/scene/SceneObject.h"
#include "platform/services/Log.h"

namespace engine {

void IconAd::CloseAd() {
    if (!closed_) Log::Info("AdService: close icon ad");
    closed_ = true;
    // The ad is the object it sits on: a closed ad leaves the screen.
    gameObject().SetActive(false);
}

void IconAd::Describe(TypeBuilder<IconAd>& t) { t.Method("CloseAd", &IconAd::CloseAd); }

} // namespace engine
