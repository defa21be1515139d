#pragma once
#include <memory>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Reflect.h"

namespace engine {

// The mesh an object draws: a primitive name ("Cube") or a mesh asset path.
class MeshFilter : public Component {
    TRIFORM_COMPONENT(MeshFilter, Component)
public:
    MeshRef mesh;

    void SetMesh(std::string_view source); // logs an [error] and keeps the old mesh when unknown
    static void Describe(TypeBuilder<MeshFilter>& t);
};

// Draws the MeshFilter's mesh on the same object with its materials (slot 0 for the whole mesh;
// meshes have one submesh for now).
class MeshRenderer : public Component {
    TRIFORM_COMPONENT(MeshRenderer, Component)
public:
    std::vector<std::shared_ptr<Material>> materials;

    // The first slot's shared material: editing it changes every renderer that shares it.
    Material* sharedMaterial() const { return materials.empty() ? nullptr : materials[0].get(); }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy of slot 0, made on first call (a copy of the shared one); from then
    // on the renderer draws with it and changes to it touch this renderer alone. Never null.
    Material& material();
    bool HasOwnMaterial() const { return ownMaterial_ != nullptr; }
    // What the backend draws slot 0 with.
    const Material* drawMaterial() const { return ownMaterial_ ? ownMaterial_.get() : sharedMaterial(); }

    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<MeshRenderer>& t);

    int renderSlot = -1; // position in RenderScene's list while enabled

private:
    std::shared_ptr<Material> ownMaterial_;
};

class DirectionalLight : public Component {
    TRIFORM_COMPONENT(DirectionalLight, Component)
public:
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    // Shines along the object's forward.
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<DirectionalLight>& t);
};

// Lights everything within range with a smooth falloff. The forward shader takes the first
// kMaxPointLights enabled ones.
class PointLight : public Component {
    TRIFORM_COMPONENT(PointLight, Component)
public:
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<PointLight>& t);
};

void RegisterRenderTypes();

} // namespace engine
