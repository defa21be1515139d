/*
 * Hands the add-on components to the type registry, one Register call per type.
 * RegisterPlatformTypes calls this after the audio, service, physics, animation, UI and render
 * types; a further add-on component needs its own line here and its include above.
 */
#include "platform/addons/AddonTypes.h"

#include "platform/addons/CameraShake.h"
#include "platform/addons/Minimap.h"
#include "platform/addons/MinimapMarker.h"
#include "platform/addons/MinimapTerrain.h"
#include "platform/addons/PathMover.h"
#include "platform/addons/TouchLook.h"
#include "platform/addons/VehicleAudio.h"
#include "platform/addons/VehicleCamera.h"
#include "platform/addons/VehicleController.h"

namespace engine {

void RegisterAddonTypes() {
    TypeRegistry::Register<Minimap>();
    TypeRegistry::Register<MinimapMarker>();
    TypeRegistry::Register<MinimapTerrain>();
    TypeRegistry::Register<PathMover>();
    TypeRegistry::Register<CameraShake>();
    TypeRegistry::Register<TouchLook>();
    TypeRegistry::Register<VehicleController>();
    TypeRegistry::Register<VehicleCamera>();
    TypeRegistry::Register<VehicleAudio>();
}

} // namespace engine
