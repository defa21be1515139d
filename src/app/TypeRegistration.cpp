/*
 * Runs the engine's registration first and then each game module's. The name check comes last, so
 * it covers clashes between modules as well as within one.
 */
#include "app/TypeRegistration.h"

#include "ads/AdsTypes.h"
#include "combat/CombatTypes.h"
#include "core/CoreTypes.h"
#include "frontend/FrontendTypes.h"
#include "level/LevelTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/scene/TypeInfo.h"
#include "player/PlayerTypes.h"
#include "promo/PromoTypes.h"

namespace app {

bool RegisterAllTypes() {
    engine::RegisterPlatformTypes();
    RegisterCoreTypes();
    RegisterAdsTypes();
    RegisterFrontendTypes();
    RegisterLevelTypes();
    RegisterCombatTypes();
    RegisterPlayerTypes();
    RegisterPromoTypes();
    return engine::TypeRegistry::TakenNames().empty();
}

} // namespace app
