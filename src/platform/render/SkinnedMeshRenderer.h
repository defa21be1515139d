#pragma once
// The renderer of an animated body. Characters here are rigid parts riding on animator bones, so
// each part names its bone, a mesh, its placement in the bone's space and the material slot it
// paints with; the parts follow the bones as they move. Skins are changed by swapping or
// editing the slots' materials, like any renderer's.
#include <vector>

#include "platform/render/BaseRenderer.h"
#include "platform/render/Mesh.h"

namespace engine {

struct SkinnedPart {
    Ref<SceneObject> bone; // null: the renderer's own object
    MeshRef mesh;
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1.0f};
    int material = 0; // slot of the part's first submesh; later submeshes take the next slots
    static void Describe(TypeBuilder<SkinnedPart>& t);
};

class SkinnedMeshRenderer : public BaseRenderer {
    TRIFORM_COMPONENT(SkinnedMeshRenderer, BaseRenderer)
public:
    std::vector<SkinnedPart> parts;

    void AppendDrawItems(const Frustum& view, const Material& fallback, std::vector<DrawItem>& out,
                         int& culled) const override;
    static void Describe(TypeBuilder<SkinnedMeshRenderer>& t);
};

} // namespace engine
