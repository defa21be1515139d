/*
 * Turns a body's rigid parts into draw items, composing each part's placement with its bone's
 * current world matrix on every call, so no vertex is skinned and no pose is stored here.
 */
#include "platform/render/SkinnedMeshRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Renderer.h"
#include "platform/scene/Transform.h"

namespace engine {

void SkinnedPart::Describe(TypeBuilder<SkinnedPart>& t) {
    t.Field("bone", &SkinnedPart::bone)
        .Field("mesh", &SkinnedPart::mesh)
        .Field("position", &SkinnedPart::position)
        .Field("rotation", &SkinnedPart::rotation)
        .Field("scale", &SkinnedPart::scale)
        .Field("material", &SkinnedPart::material);
}

void SkinnedMeshRenderer::AppendDrawItems(const Frustum& view, const Material& fallback, std::vector<DrawItem>& out,
                                          int& culled) const {
    for (const SkinnedPart& part : parts) {
        // A part without a mesh is skipped before the culling, so it doesn't add to culled either.
        if (!part.mesh.mesh) continue;
        const SceneObject* bone = part.bone.Get();
        const Mat4& boneToWorld = bone ? bone->transform().localToWorldMatrix() : transform().localToWorldMatrix();
        // Scale applies first, then rotation, then the offset, so scale never stretches position:
        // unrotated, with scale 2 and position x 1, a vertex at x 1 lands at 3 in bone space.
        const Mat4 local = glm::translate(Mat4(1.0f), part.position) * glm::mat4_cast(part.rotation) *
                           glm::scale(Mat4(1.0f), part.scale);
        AppendMesh(*part.mesh.mesh, boneToWorld * local, part.material, view, fallback, out, culled);
    }
}

void SkinnedMeshRenderer::Describe(TypeBuilder<SkinnedMeshRenderer>& t) {
    t.Field("parts", &SkinnedMeshRenderer::parts);
}

} // namespace engine
