/*
 * Adds the offer wall component to the engine's type registry.
 */
#include "ads/AdsTypes.h"

#include "ads/VLK_OfferWall.h"

void RegisterAdsTypes() { engine::TypeRegistry::Register<VLK_OfferWall>(); }
