#pragma once
// What every mesh-drawing component shares: material slots (shared, or the renderer's own
// instances), shadow flags, and its place in the RenderScene while enabled.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/Material.h"
#include "platform/scene/Reflect.h"

namespace engine {

struct DrawItem;
struct Frustum;
struct Mesh;

class BaseRenderer : public Component {
    TRIFORM_COMPONENT(BaseRenderer, Component)
public:
    // The shared material of each slot, as scene data names them. Slot i paints submesh i.
    std::vector<std::shared_ptr<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;

    std::size_t materialCount() const { return materials.size(); }
    // A slot's shared material (null when empty or out of range): editing it changes every
    // renderer that shares it.
    Material* sharedMaterial(std::size_t slot = 0) const {
        return slot < materials.size() ? materials[slot].get() : nullptr;
    }
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials; }
    // Puts a shared material in a slot (growing the list) and drops this renderer's own copy of it.
    void SetSharedMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(0, std::move(m)); }
    void SetSharedMaterial(std::size_t slot, std::shared_ptr<Material> m);
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> list);
    // This renderer's own copy of a slot's material, made on first call ("<name> (Instance)");
    // from then on that slot draws with it and edits touch this renderer alone. Never null; a
    // slot past the end is added (white).
    Material& material(std::size_t slot = 0);
    // The same, but a copy it has to make is written into `spare` (made beforehand, so taking the
    // copy in play allocates nothing); `spare` is left empty when it was taken.
    Material& material(std::size_t slot, std::shared_ptr<Material>& spare);
    // Room for every slot's own copy, so material(slot, spare) grows no list.
    void ReserveOwnMaterials() {
        if (own_.size() < materials.size()) own_.resize(materials.size());
    }
    bool HasOwnMaterial(std::size_t slot = 0) const { return slot < own_.size() && own_[slot] != nullptr; }
    // What the backend draws a slot with (null for an empty slot).
    const Material* drawMaterial(std::size_t slot = 0) const {
        if (slot < own_.size() && own_[slot]) return own_[slot].get();
        return sharedMaterial(slot);
    }

    // Adds this renderer's visible pieces for one view; counts the culled ones. The base draws
    // nothing (concrete, so a scene naming it loads an empty renderer instead of failing).
    virtual void AppendDrawItems(const Frustum& /*view*/, const Material& /*fallback*/, std::vector<DrawItem>& /*out*/,
                                 int& /*culled*/) const {}

    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<BaseRenderer>& t);

    int renderSlot = -1; // position in RenderScene's list while enabled

protected:
    // Every submesh of `mesh` placed by `model`, slot i for submesh i; submeshes past the last
    // slot take the last one, so a one-material renderer paints a merged mesh whole.
    void AppendMesh(const Mesh& mesh, const Mat4& model, int firstSlot, const Frustum& view, const Material& fallback,
                    std::vector<DrawItem>& out, int& culled) const;

private:
    std::vector<std::shared_ptr<Material>> own_;
};

} // namespace engine
