#include "platform/PlatformTypes.h"

#include "platform/addons/AddonTypes.h"
#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/services/IconAd.h"
#include "platform/ui/UiTypes.h"

namespace engine {

void RegisterPlatformTypes() {
    TypeRegistry::Register<AudioSource>();
    TypeRegistry::Register<Camera>();
    TypeRegistry::Register<IconAd>();
    RegisterPhysicsTypes();
    RegisterAnimTypes();
    RegisterUiTypes();
    RegisterRenderTypes();
    RegisterAddonTypes();
}

} // namespace engine
