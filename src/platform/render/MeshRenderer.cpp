#include "platform/render/MeshRenderer.h"

#include "platform/render/Camera.h"
#include "platform/render/RenderScene.h"
#include "platform/services/Log.h"

namespace engine {

void RenderScene::Add(MeshRenderer& r) {
    if (r.renderSlot >= 0) return;
    r.renderSlot = static_cast<int>(renderers_.size());
    renderers_.push_back(&r);
}

void RenderScene::Remove(MeshRenderer& r) {
    if (r.renderSlot < 0) return;
    const auto slot = static_cast<std::size_t>(r.renderSlot);
    renderers_[slot] = renderers_.back();
    renderers_[slot]->renderSlot = static_cast<int>(slot);
    renderers_.pop_back();
    r.renderSlot = -1;
}

void MeshFilter::SetMesh(std::string_view source) {
    std::string why;
    auto m = MeshLibrary::Get(source, &why);
    if (!m) {
        Log::Error(gameObject().Path() + ": MeshFilter: " + why + "; keeping the old mesh");
        return;
    }
    mesh = {std::string(source), std::move(m)};
}

void MeshFilter::Describe(TypeBuilder<MeshFilter>& t) { t.Field("mesh", &MeshFilter::mesh); }

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (materials.empty()) materials.resize(1);
    materials[0] = std::move(m);
    ownMaterial_.reset();
}

Material& MeshRenderer::material() {
    if (!ownMaterial_) {
        ownMaterial_ = sharedMaterial() ? std::make_shared<Material>(*sharedMaterial()) : MaterialLibrary::Fallback();
        ownMaterial_->name += " (Instance)";
        ownMaterial_->assetPath.clear();
    }
    return *ownMaterial_;
}

void MeshRenderer::OnEnable() { gameObject().world().System<RenderScene>().Add(*this); }
void MeshRenderer::OnDisable() { gameObject().world().System<RenderScene>().Remove(*this); }

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) { t.Field("materials", &MeshRenderer::materials); }

void DirectionalLight::OnEnable() {
    auto& s = gameObject().world().System<RenderScene>();
    s.Add(*this, s.directionalLights);
}
void DirectionalLight::OnDisable() {
    auto& s = gameObject().world().System<RenderScene>();
    s.Remove(*this, s.directionalLights);
}
void DirectionalLight::Describe(TypeBuilder<DirectionalLight>& t) {
    t.Field("color", &DirectionalLight::color).Field("intensity", &DirectionalLight::intensity);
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

void RegisterRenderTypes() {
    TypeRegistry::Register<Camera>();
    TypeRegistry::Register<MeshFilter>();
    TypeRegistry::Register<MeshRenderer>();
    TypeRegistry::Register<DirectionalLight>();
    TypeRegistry::Register<PointLight>();
}

} // namespace engine
