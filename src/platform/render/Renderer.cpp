/*
 * Prepares each frame's draw data and leaves the drawing itself to hooks such as BeginDraw,
 * DrawCamera and EndDraw. Draw goes through the cameras by depth; for each one, Gather collects
 * and batches the visible items and GatherShadowCasters does the same from the light's view.
 * Overlay passes follow the cameras, and screenshots come after those, so they include the
 * overlays. The item, batch and particle lists are members refilled for each camera, which keeps
 * their memory between frames.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <stb/stb_image_write.h>
#include <system_error>

#include "platform/render/BaseRenderer.h"
#include "platform/render/Camera.h"
#include "platform/render/EffectRenderer.h"
#include "platform/render/Frustum.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderEnvironment.h"
#include "platform/render/RenderScene.h"
#include "platform/render/ShadowFit.h"
#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Display.h"

namespace engine {

namespace {

// Callback for the PNG writer; context is the std::string that collects the output. It appends, so
// the data may arrive in several pieces.
void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

constexpr float kMinRenderScale = 0.5f;
// These two are shared by all renderers in the process, not kept per world.
float playerRenderScale = 1;
bool playerShadows = true;

} // namespace

Renderer::Renderer(World& world)
    : world_(world), scene_(world.System<RenderScene>()), defaultMaterial_(MaterialLibrary::Fallback()) {}

// Ids count up and are not handed out again, so a stale id cannot remove a later pass.
int Renderer::AddOverlayPass(OverlayPass pass) {
    overlays_.push_back({nextOverlayId_, std::move(pass)});
    return nextOverlayId_++;
}

void Renderer::RemoveOverlayPass(int id) {
    std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

// A negative interval becomes 0, which turns periodic shots off. Clearing the failure flag lets
// them be tried again after an error.
void Renderer::SetScreenshots(std::filesystem::path dir, long long every) {
    screenshotDir_ = std::move(dir);
    screenshotEvery_ = std::max(0LL, every);
    screenshotFailed_ = false;
}

void Renderer::SetPlayerRenderScale(float scale) {
    playerRenderScale = std::isfinite(scale) ? std::clamp(scale, kMinRenderScale, 1.0f) : 1.0f;
}

float Renderer::PlayerRenderScale() { return playerRenderScale; }

void Renderer::SetPlayerShadows(bool on) { playerShadows = on; }

bool Renderer::PlayerShadows() { return playerShadows; }

// Rounds to whole pixels and keeps at least one: a width of 1281 at scale 0.5 becomes 641.
Vec2 Renderer::sceneSize() const {
    return {std::max(1.0f, std::round(screenSize_.x * playerRenderScale)),
            std::max(1.0f, std::round(screenSize_.y * playerRenderScale))};
}

const RenderSettings& Renderer::activeSettings() const {
    for (auto it = scene_.environments.rbegin(); it != scene_.environments.rend(); ++it)
        if ((*it)->isActiveAndEnabled()) return (*it)->settings();
    return settings;
}

// Sorting brings equal items together, then each run becomes one batch holding its first index and
// count: meshes A, B, A sort to A, A, B and give batches (0, 2) and (2, 1). Pointers are compared
// just to group, so the order means nothing. Without byMaterial a batch may mix materials and
// carries that of its first item.
void Renderer::Batch(std::vector<DrawItem>& items, std::vector<DrawBatch>& batches, bool byMaterial) {
    batches.clear();
    std::sort(items.begin(), items.end(), [byMaterial](const DrawItem& a, const DrawItem& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.firstIndex != b.firstIndex) return a.firstIndex < b.firstIndex;
        if (!byMaterial) return false;
        if (a.material != b.material) return a.material < b.material;
        return a.receiveShadows < b.receiveShadows;
    });
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& it = items[i];
        if (batches.empty() || batches.back().mesh != it.mesh || batches.back().firstIndex != it.firstIndex ||
            (byMaterial &&
             (batches.back().material != it.material || batches.back().receiveShadows != it.receiveShadows)))
            batches.push_back({it.mesh, it.material, it.firstIndex, it.indexCount, it.receiveShadows, i, 0});
        ++batches.back().count;
    }
}

namespace {

// What a draw call binds: the texture, the water and the blending. The colour is per instance.
bool SameKind(const Material& a, const Material& b) {
    return a.waves == b.waves && DrawsBlended(a) == DrawsBlended(b) && a.mainTexture == b.mainTexture;
}

// Has to cover no field that SameKind ignores, or two alike materials could hash apart and never
// be compared. Colliding hashes do no harm, as SameKind still decides.
std::size_t KindHash(const Material& m) {
    std::size_t h = std::hash<std::string>{}(m.mainTexture);
    h = h * 1000003u ^ std::hash<float>{}(m.waves);
    return h * 1000003u ^ static_cast<std::size_t>(DrawsBlended(m));
}

} // namespace

// Points items whose materials bind the same state at one shared material, so that Batch, which
// compares pointers, can merge them.
void Renderer::ShareMaterialKinds(std::vector<DrawItem>& items) {
    // Once per distinct material, not per item; the vectors keep their room between frames.
    materialSlots_.clear();
    for (const DrawItem& it : items) materialSlots_.push_back({0, it.material, it.material});
    // Sorted by address because unique removes neighbouring duplicates only.
    std::sort(materialSlots_.begin(), materialSlots_.end(),
              [](const MaterialSlot& a, const MaterialSlot& b) { return a.material < b.material; });
    materialSlots_.erase(std::unique(materialSlots_.begin(), materialSlots_.end(),
                                     [](const MaterialSlot& a, const MaterialSlot& b) { return a.material == b.material; }),
                         materialSlots_.end());
    for (MaterialSlot& s : materialSlots_) s.hash = KindHash(*s.material);
    // Puts possible matches side by side; the address settles ties.
    std::sort(materialSlots_.begin(), materialSlots_.end(), [](const MaterialSlot& a, const MaterialSlot& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.material < b.material;
    });
    // Looks back through the slots with the same hash and compares with those that stand for
    // themselves. If A, B and C share a hash but just A and C are alike, C fails against B and
    // then takes A.
    for (std::size_t i = 0; i < materialSlots_.size(); ++i)
        for (std::size_t j = i; j-- > 0 && materialSlots_[j].hash == materialSlots_[i].hash;)
            if (materialSlots_[j].shared == materialSlots_[j].material && SameKind(*materialSlots_[j].material, *materialSlots_[i].material))
                materialSlots_[i].shared = materialSlots_[j].material;
    // Back to address order, which the binary search below depends on. Each item's material has a
    // slot, so the search needs no check for a miss.
    std::sort(materialSlots_.begin(), materialSlots_.end(),
              [](const MaterialSlot& a, const MaterialSlot& b) { return a.material < b.material; });
    for (DrawItem& it : items) {
        const auto at = std::lower_bound(materialSlots_.begin(), materialSlots_.end(), it.material,
                                         [](const MaterialSlot& s, const Material* m) { return s.material < m; });
        it.material = at->shared;
    }
}

void Renderer::Gather(const Camera& camera) {
    items_.clear();
    const Frustum frustum(camera.viewProjectionMatrix());
    for (const BaseRenderer* r : scene_.renderers())
        r->AppendDrawItems(frustum, *defaultMaterial_, items_, stats_.objectsCulled);
    // Must run before Batch, which groups by the material pointers set here.
    ShareMaterialKinds(items_);
    Batch(items_, batches_, true);
    // Adds up over the cameras, since Draw resets the stats once per frame.
    stats_.objectsDrawn += static_cast<int>(items_.size());

    particles_.clear();
    for (const ParticleSystem* p : scene_.particleSystems)
        if (p->isActiveAndEnabled()) p->AppendParticles(particles_);
    const Vec3 eye = camera.transform().position();
    // Blended without writing depth: drawn far to near, or a far puff paints over a near one.
    std::sort(particles_.begin(), particles_.end(), [&eye](const ParticleInstance& a, const ParticleInstance& b) {
        const Vec3 da = a.position - eye, db = b.position - eye;
        return glm::dot(da, da) > glm::dot(db, db);
    });
    effectTriangles_.clear();
    for (const EffectRenderer* e : scene_.effects) e->AppendTriangles(eye, effectTriangles_);
}

// Returns false with both caster lists empty when there is no shadow to draw, so nothing is left
// from the previous camera.
bool Renderer::GatherShadowCasters(const Camera& camera, Mat4& lightViewProj, Vec3& lightDir, float& texel) {
    casterItems_.clear();
    casterBatches_.clear();
    const RenderSettings& s = activeSettings();
    // The negated comparisons also turn away NaN.
    if (!playerShadows || !s.shadows || !(s.shadowDistance > 0) || !(s.shadowStrength > 0)) return false;
    const DirectionalLight* sun = nullptr;
    for (const DirectionalLight* l : scene_.directionalLights)
        if (l->isActiveAndEnabled()) {
            sun = l;
            break;
        }
    // The first enabled light decides: if its shadows are off, no later light takes its place.
    if (!sun || !sun->shadows) return false;
    lightDir = glm::normalize(sun->transform().forward());
    const ShadowView fit = FitShadowView(camera, s.shadowDistance, lightDir, kShadowMapSize);
    lightViewProj = fit.viewProj;
    // World size of one shadow map texel, as the fit spans twice its radius: a radius of 32 on a
    // map of 2048 would give 0.03125.
    texel = 2.0f * fit.radius / static_cast<float>(kShadowMapSize);
    const Frustum frustum(lightViewProj);
    // A throwaway count, so that casters outside the light's view do not enter the frame's stats.
    int culled = 0;
    for (const BaseRenderer* r : scene_.renderers())
        if (r->castShadows) r->AppendDrawItems(frustum, *defaultMaterial_, casterItems_, culled);
    // Materials are ignored here, so casters sharing a mesh range merge into fewer batches.
    Batch(casterItems_, casterBatches_, false);
    return true;
}

void Renderer::SizeCanvases() {
    const long long frame = world_.clock().frameCount;
    // Searching the world each frame is avoided: the list is renewed when the membership version
    // changes or after 60 frames, so one made at frame 100 lasts until 160 at the latest if this
    // runs every frame.
    if (world_.MembershipVersion() != canvasMembership_ || frame - canvasFrame_ >= 60) {
        canvasMembership_ = world_.MembershipVersion();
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
    // Sorts a copy, leaving the scene's list in the order of enabling. The stable sort keeps that
    // order for cameras of equal depth.
    cameras_.assign(cams.begin(), cams.end());
    std::stable_sort(cameras_.begin(), cameras_.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    for (Camera* cam : cameras_) {
        // Set before the pixel check, so cameras get their size even when nothing is drawn.
        cam->SetScreenSize(screenSize_);
        if (!DrawsPixels()) continue;
        Gather(*cam);
        Mat4 lightViewProj(1.0f);
        Vec3 lightDir(0, -1, 0);
        float texel = 0;
        const bool shadowed = GatherShadowCasters(*cam, lightViewProj, lightDir, texel);
        const ViewDraw view{items_,        batches_, casterItems_, casterBatches_, shadowed,
                            lightViewProj, lightDir, texel,        particles_,     effectTriangles_};
        DrawCamera(*cam, view);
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
    // Leaves before the request is cleared, so a requested shot waits for a frame that draws
    // pixels.
    if (!DrawsPixels()) return;
    // After a failed save the periodic shots pause until SetScreenshots is called again; requested
    // ones are still tried. Frame 120 is saved as frame-000120.png.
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

// Encodes the PNG in memory first, so a failed encoding leaves the target file untouched. Each
// failure is logged here, and callers need just the result.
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
    // Half the raw size is a starting guess; the string grows if the PNG needs more.
    png.reserve(pixels_.size() / 2);
    // Four bytes per pixel, with rows packed at w * 4 bytes, is the layout expected from
    // ReadPixels.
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

// Takes the size from Display every time, so a changed window size reaches cameras and canvases on
// the next call.
void NullRenderer::Draw() {
    // Nothing to draw; the cameras still need the screen size for their projections.
    stats_ = {};
    SetScreenSize(Display::WindowSize());
    for (Camera* cam : scene_.cameras) cam->SetScreenSize(screenSize());
    SizeCanvases();
}

} // namespace engine
