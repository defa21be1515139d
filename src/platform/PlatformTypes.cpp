#include "platform/PlatformTypes.h"

#include "platform/addons/AddonTypes.h"
#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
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
    // A scene loaded in the background makes its physics world while it builds (Bullet's pools
    // are most of the activating frame otherwise), not in the frame that switches to it.
    const auto physics = [](World& w) { w.System<PhysicsSystem>(); };
    SceneLoader::OnStaged(TypeOf<Collider>(), physics);
    SceneLoader::OnStaged(TypeOf<Rigidbody>(), physics);
}

} // namespace engine
