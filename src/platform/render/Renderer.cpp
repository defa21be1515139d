#include "platform/render/Renderer.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include <stb/stb_image_write.h>

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderScene.h"
#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Display.h"

namespace engine {

namespace {

// Six planes (a, b, c, d), inside where a*x + b*y + c*z + d >= 0.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        const Vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
        const Vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
        const Vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
        const Vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
        planes[0] = r3 + r0, planes[1] = r3 - r0, planes[2] = r3 + r1;
        planes[3] = r3 - r1, planes[4] = r3 + r2, planes[5] = r3 - r2;
        for (Vec4& p : planes) p /= glm::length(Vec3(p));
    }
    bool SphereVisible(const Vec3& c, float radius) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -radius) return false;
        return true;
    }
};

float MaxScale(const Mat4& m) {
    return std::sqrt(std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])), glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

} // namespace

Renderer::Renderer(World& world)
    : world_(world), scene_(world.System<RenderScene>()), defaultMaterial_(MaterialLibrary::Fallback()) {}

int Renderer::AddOverlayPass(OverlayPass pass) {
    overlays_.push_back({nextOverlayId_, std::move(pass)});
    return nextOverlayId_++;
}

void Renderer::RemoveOverlayPass(int id) {
    std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

void Renderer::SetScreenshots(std::filesystem::path dir, long long every) {
    screenshotDir_ = std::move(dir);
    screenshotEvery_ = std::max(0LL, every);
    screenshotFailed_ = false;
}

void Renderer::Gather(const Camera& camera) {
    items_.clear();
    batches_.clear();
    const Frustum frustum(camera.viewProjectionMatrix());
    for (MeshRenderer* r : scene_.renderers()) {
        // No material is drawn plain white, so a forgotten one shows instead of hiding the object.
        const Material* material = r->drawMaterial() ? r->drawMaterial() : defaultMaterial_.get();
        const auto* filter = r->gameObject().GetComponent<MeshFilter>();
        if (!filter || !filter->mesh.mesh) continue;
        const Mesh* mesh = filter->mesh.mesh.get();
        const Mat4& model = r->transform().localToWorldMatrix();
        const Vec3 centre = Vec3(model * Vec4(mesh->boundsCenter, 1.0f));
        if (!frustum.SphereVisible(centre, mesh->boundsRadius * MaxScale(model))) {
            ++stats_.objectsCulled;
            continue;
        }
        items_.push_back({mesh, material, model});
    }
    std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.mesh != b.mesh ? a.mesh < b.mesh : a.material < b.material;
    });
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (batches_.empty() || batches_.back().mesh != items_[i].mesh || batches_.back().material != items_[i].material)
            batches_.push_back({items_[i].mesh, items_[i].material, i, 0});
        ++batches_.back().count;
    }
    stats_.objectsDrawn += static_cast<int>(items_.size());
}

void Renderer::SizeCanvases() {
    const long long frame = world_.clock().frameCount;
    if (world_.ObjectCount() != canvasObjectCount_ || frame - canvasFrame_ >= 60) {
        canvasObjectCount_ = world_.ObjectCount();
        canvasFrame_ = frame;
        canvases_.clear();
        for (Canvas* c : world_.FindObjectsOfType<Canvas>()) canvases_.emplace_back(c);
    }
    for (const Ref<Canvas>& ref : canvases_)
        if (Canvas* c = ref.Get(); c && c->renderMode != Canvas::RenderMode::WorldSpace) c->SetScreenSize(screenSize_);
}

void Renderer::Draw() {
    stats_ = {};
    BeginDraw();
    SizeCanvases();
    const auto& cams = scene_.cameras;
    cameras_.assign(cams.begin(), cams.end());
    std::stable_sort(cameras_.begin(), cameras_.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    for (Camera* cam : cameras_) {
        cam->SetScreenSize(screenSize_);
        if (!DrawsPixels()) continue;
        Gather(*cam);
        DrawCamera(*cam, items_, batches_);
    }
    BeginOverlay();
    for (std::size_t i = 0; i < overlays_.size(); ++i) overlays_[i].pass(screenSize_);
    TakeScreenshots();
    EndDraw();
}

void Renderer::TakeScreenshots() {
    const long long frame = world_.clock().frameCount;
    const bool periodic = screenshotEvery_ > 0 && frame % screenshotEvery_ == 0;
    if (!periodic && !screenshotRequested_) return;
    if (!DrawsPixels()) return;
    if (periodic && !screenshotFailed_ && !screenshotDir_.empty()) {
        char name[40];
        std::snprintf(name, sizeof name, "frame-%06lld.png", frame);
        if (!SaveScreenshot(screenshotDir_ / name)) screenshotFailed_ = true; // one error, not one a frame
    }
    if (screenshotRequested_) {
        screenshotRequested_ = false;
        char name[48];
        std::snprintf(name, sizeof name, "shot-%06lld.png", frame);
        SaveScreenshot((screenshotDir_.empty() ? DataDir::Get() / "screenshots" : screenshotDir_) / name);
    }
}

bool Renderer::SaveScreenshot(const std::filesystem::path& file) {
    int w = 0, h = 0;
    if (!ReadPixels(pixels_, w, h)) {
        Log::Error("screenshot " + file.string() + ": nothing drawn to save");
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        Log::Error("screenshot " + file.string() + ": cannot make the folder: " + ec.message());
        return false;
    }
    // GL rows run bottom up; PNG rows top down.
    stbi_flip_vertically_on_write(1);
    std::string png;
    png.reserve(pixels_.size() / 2);
    if (!stbi_write_png_to_func(AppendBytes, &png, w, h, 4, pixels_.data(), w * 4)) {
        Log::Error("screenshot " + file.string() + ": PNG encoding failed");
        return false;
    }
    std::string why;
    if (!WriteFileAtomic(file, png, &why)) {
        Log::Error("screenshot " + file.string() + ": " + why);
        return false;
    }
    return true;
}

NullRenderer::NullRenderer(World& world) : Renderer(world) {}

NullRenderer::NullRenderer(World& world, Vec2 screen) : Renderer(world) { Display::SetWindowSize(screen.x, screen.y); }

void NullRenderer::Draw() {
    // Nothing to draw; the cameras still need the screen size for their projections.
    stats_ = {};
    SetScreenSize(Display::WindowSize());
    for (Camera* cam : scene_.cameras) cam->SetScreenSize(screenSize());
    SizeCanvases();
}

} // namespace engine
