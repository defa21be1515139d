/*
 * Keeps the scene's list of enabled renderers, resolves which material each slot draws with, and
 * turns a mesh into draw items. Enabling a renderer adds it to RenderScene and disabling removes
 * it, with renderSlot recording its index so that neither has to search. Each slot has a shared
 * material and possibly a private copy in own_, which wins when drawing. AppendMesh culls the mesh
 * as a whole, then emits one item per non-empty submesh.
 */
#include "platform/render/BaseRenderer.h"

#include "platform/render/Frustum.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderScene.h"
#include "platform/render/Renderer.h"

namespace engine {

void RenderScene::Add(BaseRenderer& r) {
    // A slot of 0 or more means already listed, so adding twice does not duplicate the entry.
    if (r.renderSlot >= 0) return;
    r.renderSlot = static_cast<int>(renderers_.size());
    renderers_.push_back(&r);
}

void RenderScene::Remove(BaseRenderer& r) {
    if (r.renderSlot < 0) return;
    const auto slot = static_cast<std::size_t>(r.renderSlot);
    // The last entry fills the hole, so removal takes constant time but changes the order:
    // removing A from A, B, C leaves C, B. When `r` is itself last it is assigned to itself, which
    // is why its slot is reset to -1 only at the end.
    renderers_[slot] = renderers_.back();
    renderers_[slot]->renderSlot = static_cast<int>(slot);
    renderers_.pop_back();
    r.renderSlot = -1;
}

void BaseRenderer::SetSharedMaterial(std::size_t slot, std::shared_ptr<Material> m) {
    if (materials.size() <= slot) materials.resize(slot + 1);
    materials[slot] = std::move(m);
    // Without this, the old private copy would go on hiding the new shared material. A reference
    // obtained earlier from material() may dangle afterwards.
    if (slot < own_.size()) own_[slot].reset();
}

void BaseRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> list) {
    materials = std::move(list);
    own_.clear();
}

Material& BaseRenderer::material(std::size_t slot) {
    if (materials.size() <= slot) materials.resize(slot + 1);
    // `materials` is public and may have grown on its own, so own_ is brought level before it is
    // indexed.
    if (own_.size() < materials.size()) own_.resize(materials.size());
    if (!own_[slot]) {
        const Material* shared = sharedMaterial(slot);
        own_[slot] = std::make_shared<Material>(shared ? *shared : *MaterialLibrary::Fallback());
        own_[slot]->name += " (Instance)";
        own_[slot]->assetPath.clear();
    }
    return *own_[slot];
}

Material& BaseRenderer::material(std::size_t slot, std::shared_ptr<Material>& spare) {
    // With no spare, an existing copy, or a list that would have to grow, the plain overload
    // answers and `spare` stays untouched.
    if (!spare || slot >= materials.size() || slot >= own_.size() || own_[slot]) return material(slot);
    const Material* shared = sharedMaterial(slot);
    *spare = shared ? *shared : *MaterialLibrary::Fallback(); // the strings keep their room
    spare->name += " (Instance)";
    spare->assetPath.clear();
    own_[slot] = std::move(spare);
    return *own_[slot];
}

void BaseRenderer::AppendMesh(const Mesh& mesh, const Mat4& model, int firstSlot, const Frustum& view,
                              const Material& fallback, std::vector<DrawItem>& out, int& culled) const {
    const Vec3 centre = Vec3(model * Vec4(mesh.boundsCenter, 1.0f));
    // The radius is scaled by the model's largest scale, so the sphere still encloses an unevenly
    // scaled mesh. A culled mesh counts once, however many submeshes it has.
    if (!view.SphereVisible(centre, mesh.boundsRadius * MaxScale(model))) {
        ++culled;
        return;
    }
    const std::size_t slots = materials.size();
    const std::size_t subs = mesh.SubMeshCount();
    for (std::size_t i = 0; i < subs; ++i) {
        const SubMesh sub = mesh.GetSubMesh(i);
        if (sub.indexCount == 0) continue;
        // A negative firstSlot counts as 0. With firstSlot 1, submesh 2 asks for slot 3; if there
        // are only two materials it takes slot 1.
        std::size_t slot = static_cast<std::size_t>(std::max(firstSlot, 0)) + i;
        if (slots > 0 && slot >= slots) slot = slots - 1;
        // No material is drawn plain white, so a forgotten one shows instead of hiding the object.
        const Material* m = drawMaterial(slot);
        if (!m) m = &fallback;
        out.push_back({&mesh, m, m->color, model, sub.firstIndex, sub.indexCount, castShadows, receiveShadows});
    }
}

void BaseRenderer::OnEnable() { gameObject().world().System<RenderScene>().Add(*this); }
void BaseRenderer::OnDisable() { gameObject().world().System<RenderScene>().Remove(*this); }

// Private copies in own_ are not described, only the shared list.
void BaseRenderer::Describe(TypeBuilder<BaseRenderer>& t) {
    t.Field("materials", &BaseRenderer::materials)
        .Field("castShadows", &BaseRenderer::castShadows)
        .Field("receiveShadows", &BaseRenderer::receiveShadows);
}

} // namespace engine
