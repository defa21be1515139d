/*
 * Makes the render components known to the type registry and hooks static batches into scene
 * loading, where Prepare is called on a loaded StaticBatch.
 */
#include "platform/render/RenderTypes.h"

#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderEnvironment.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/StaticBatch.h"
#include "platform/render/FadeAway.h"
#include "platform/render/WaterSplash.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/WeaponTrail.h"
#include "platform/scene/SceneLoader.h"

namespace engine {

// A new render component needs its own line here to be registered with the others. The load hook
// is tied to StaticBatch's own type, which is what makes its unchecked static_cast valid; tying it
// to another type would break that.
void RegisterRenderTypes() {
    TypeRegistry::Register<Camera>();
    TypeRegistry::Register<MeshFilter>();
    TypeRegistry::Register<MeshRenderer>();
    TypeRegistry::Register<SkinnedMeshRenderer>();
    TypeRegistry::Register<ParticleSystem>();
    TypeRegistry::Register<LineRenderer>();
    TypeRegistry::Register<TrailRenderer>();
    TypeRegistry::Register<WeaponTrail>();
    TypeRegistry::Register<RenderEnvironment>();
    TypeRegistry::Register<DirectionalLight>();
    TypeRegistry::Register<PointLight>();
    TypeRegistry::Register<StaticBatch>();
    TypeRegistry::Register<FadeAway>();
    TypeRegistry::Register<WaterSplash>();
    // A loaded level's static meshes merge on a worker while the level switches on and starts.
    SceneLoader::OnLoaded(TypeOf<StaticBatch>(), [](Component& c) { static_cast<StaticBatch&>(c).Prepare(); });
}

} // namespace engine
