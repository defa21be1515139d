/*
 * Fades the renderers below an object to nothing and then switches them off. Start prepares
 * material copies ahead of time, Begin darkens each slot's own material and records its alpha, and
 * Update scales that alpha down by the clock's real time until gone_ stops it. Begin acts once;
 * later calls return.
 */
#include "platform/render/FadeAway.h"

#include <algorithm>
#include <cmath>

#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/World.h"

namespace engine {

namespace {
// Times that are not finite count as 0 and the rest are held to 0..600, so the sums and divisions
// below stay finite.
float Seconds(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 600.0f) : 0.0f; }
} // namespace

float FadeAway::total() const { return Seconds(delay) + Seconds(duration); }

namespace {
std::size_t SlotsOf(const BaseRenderer& r) { return std::max<std::size_t>(r.materialCount(), 1); }
} // namespace

void FadeAway::CollectRenderers() {
    renderers_.clear();
    gameObject().AppendComponentsInChildren<MeshRenderer>(renderers_);
    gameObject().AppendComponentsInChildren<SkinnedMeshRenderer>(renderers_);
}

void FadeAway::Start() {
    if (begun_) return;
    CollectRenderers();
    std::size_t slots = 0;
    for (BaseRenderer* r : renderers_) {
        r->ReserveOwnMaterials();
        for (std::size_t i = 0; i < SlotsOf(*r); ++i, ++slots) {
            // Slots that already have their own material, or the one counted for a renderer
            // without materials, need no spare.
            if (r->HasOwnMaterial(i) || i >= r->materialCount()) continue;
            const Material* shared = r->sharedMaterial(i);
            auto copy = std::make_shared<Material>(shared ? *shared : *MaterialLibrary::Fallback());
            copy->name.reserve(copy->name.size() + 32);
            spares_.push_back({r, i, std::move(copy)});
        }
    }
    // Room to spare for a renderer or two shown before the end.
    renderers_.reserve(renderers_.size() * 2 + 4);
    slots_.reserve(slots * 2 + 4);
}

void FadeAway::Begin() {
    if (begun_) return;
    begun_ = true;
    start_ = gameObject().world().clock().realtime;
    // darken 0.25 keeps 0.75 of each colour channel; a value that is not finite counts as 0.
    const float keep = 1.0f - std::clamp(std::isfinite(darken) ? darken : 0.0f, 0.0f, 1.0f);
    std::shared_ptr<Material> none;
    CollectRenderers();
    for (BaseRenderer* r : renderers_)
        for (std::size_t i = 0; i < SlotsOf(*r); ++i) {
            std::shared_ptr<Material>* spare = &none;
            for (Spare& s : spares_)
                if (s.renderer == r && s.slot == i) spare = &s.copy;
            Material& m = r->material(i, *spare); // its own copy: the shared paint stays on the living
            m.color.r *= keep, m.color.g *= keep, m.color.b *= keep;
            // The alpha before fading, since Update multiplies from it each frame instead of
            // compounding.
            slots_.push_back({r, i, m.color.a});
        }
    spares_.clear();
    if (SceneObject* s = show.Get()) s->SetActive(true);
}

void FadeAway::Update() {
    if (!begun_ || gone_) return;
    const float t = static_cast<float>(gameObject().world().clock().realtime - start_) - Seconds(delay);
    if (t <= 0) return;
    const float d = Seconds(duration);
    // With a duration of 2, half a second into the fade leaves 0.75; a duration of 0 ends it at
    // once.
    const float left = d > 0 ? std::clamp(1.0f - t / d, 0.0f, 1.0f) : 0.0f;
    for (const Slot& s : slots_)
        if (BaseRenderer* r = s.renderer.Get()) {
            r->material(s.slot).color.a = s.alpha * left;
            // A ghost casts no shadow; gone, it draws nothing at all.
            r->castShadows = left > 0.5f;
            if (left <= 0) r->SetEnabled(false);
        }
    gone_ = left <= 0;
}

void FadeAway::Describe(TypeBuilder<FadeAway>& t) {
    t.Field("darken", &FadeAway::darken)
        .Field("delay", &FadeAway::delay)
        .Field("duration", &FadeAway::duration)
        .Field("show", &FadeAway::show);
}

} // namespace engine
