#include "platform/PlatformTypes.h"

#include "platform/addons/AddonTypes.h"
#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/RenderTypes.h"
#include "platform/services/ServiceTypes.h"
#include "platform/ui/UiTypes.h"

namespace engine {

void RegisterPlatformTypes() {
    RegisterAudioTypes();
    RegisterServiceTypes();
    RegisterPhysicsTypes();
    RegisterAnimTypes();
    RegisterUiTypes();
    RegisterRenderTypes();
    RegisterAddonTypes();
}

} // namespace engine
