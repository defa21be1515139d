#include "app/TypeRegistration.h"

#include "ads/AdsTypes.h"
#include "combat/CombatTypes.h"
#include "core/CoreTypes.h"
#include "frontend/FrontendTypes.h"
#include "level/LevelTypes.h"
#include "platform/PlatformTypes.h"
#include "player/PlayerTypes.h"
#include "promo/PromoTypes.h"
#include "platform/ui/UiTypes.h"

namespace app {

void RegisterAllTypes() {
    engine::RegisterPlatformTypes();
    engine::RegisterUiTypes(); // idempotent: harmless once the platform list includes them
    RegisterCoreTypes();
    RegisterAdsTypes();
    RegisterFrontendTypes();
    RegisterLevelTypes();
    RegisterCombatTypes();
    RegisterPlayerTypes();
    RegisterPromoTypes();
}

} // namespace app
