/*
 * Registers IconAd with TypeRegistry, where types are looked up by name.
 */
#include "platform/services/ServiceTypes.h"

#include "platform/services/IconAd.h"

namespace engine {

void RegisterServiceTypes() { TypeRegistry::Register<IconAd>(); }

} // namespace engine
