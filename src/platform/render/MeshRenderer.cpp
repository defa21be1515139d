/*
 * Connects mesh and light components to drawing. MeshFilter holds a mesh from MeshLibrary, and
 * MeshRenderer takes it from the same game object when draw items are gathered. Each light adds
 * itself to its own RenderScene list on enable and takes itself out on disable.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/render/Renderer.h"
#include "platform/render/RenderScene.h"
#include "platform/services/Log.h"

namespace engine {

void MeshFilter::SetMesh(std::string_view source) {
    std::string why;
    auto m = MeshLibrary::Get(source, &why);
    if (!m) {
        Log::Error(gameObject().Path() + ": MeshFilter: " + why + "; keeping the old mesh");
        return;
    }
    // Text and mesh are replaced together, because saving writes the text and drawing uses the
    // mesh.
    mesh = {std::string(source), std::move(m)};
}

void MeshFilter::Describe(TypeBuilder<MeshFilter>& t) { t.Field("mesh", &MeshFilter::mesh); }

void MeshRenderer::AppendDrawItems(const Frustum& view, const Material& fallback, std::vector<DrawItem>& out, int& culled) const {
    // Looked up on each call, so a swapped mesh shows at the next gathering. Without a filter or
    // mesh, out and culled stay untouched.
    const auto* filter = gameObject().GetComponent<MeshFilter>();
    if (!filter || !filter->mesh.mesh) return;
    AppendMesh(*filter->mesh.mesh, transform().localToWorldMatrix(), 0, view, fallback, out, culled);
}

void DirectionalLight::OnEnable() {
    auto& s = gameObject().world().System<RenderScene>();
    s.Add(*this, s.directionalLights);
}
void DirectionalLight::OnDisable() {
    auto& s = gameObject().world().System<RenderScene>();
    // Must name the same list as OnEnable.
    s.Remove(*this, s.directionalLights);
}
void DirectionalLight::Describe(TypeBuilder<DirectionalLight>& t) {
    t.Field("color", &DirectionalLight::color).Field("intensity", &DirectionalLight::intensity).Field("shadows", &DirectionalLight::shadows);
}

void PointLight::OnEnable() {
    auto& s = gameObject().world().System<RenderScene>();
    s.Add(*this, s.pointLights);
}
void PointLight::OnDisable() {
    auto& s = gameObject().world().System<RenderScene>();
    s.Remove(*this, s.pointLights);
}
void PointLight::Describe(TypeBuilder<PointLight>& t) {
    t.Field("color", &PointLight::color).Field("intensity", &PointLight::intensity).Field("range", &PointLight::range);
}

} // namespace engine
