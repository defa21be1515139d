#include "platform/addons/AddonTypes.h"

#include "platform/addons/CameraShake.h"
#include "platform/addons/Minimap.h"
#include "platform/addons/MinimapMarker.h"
#include "platform/addons/PathMover.h"
#include "platform/addons/TouchLook.h"

namespace engine {

void RegisterAddonTypes() {
    TypeRegistry::Register<Minimap>();
    TypeRegistry::Register<MinimapMarker>();
    TypeRegistry::Register<PathMover>();
    TypeRegistry::Register<CameraShake>();
    TypeRegistry::Register<TouchLook>();
}

} // namespace engine
