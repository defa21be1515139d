#include "app/TypeRegistration.h"

#include "ads/AdsTypes.h"
#include "core/CoreTypes.h"
#include "platform/PlatformTypes.h"

namespace app {

void RegisterAllTypes() {
    engine::RegisterPlatformTypes();
    RegisterCoreTypes();
    RegisterAdsTypes();
}

} // namespace app
