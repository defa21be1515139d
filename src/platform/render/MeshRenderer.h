#pragma once
#include <memory>
#include <vector>

#include "platform/render/BaseRenderer.h"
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

// Draws the MeshFilter's mesh on the same object; material slot i paints submesh i.
class MeshRenderer : public BaseRenderer {
    TRIFORM_COMPONENT(MeshRenderer, BaseRenderer)
public:
    void AppendDrawItems(const Frustum& view, const Material& fallback, std::vector<DrawItem>& out, int& culled) const override;
};

class DirectionalLight : public Component {
    TRIFORM_COMPONENT(DirectionalLight, Component)
public:
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    bool shadows = true; // the first enabled light casts the scene's shadow when this is on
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

} // namespace engine
