#include "platform/render/FadeAway.h"

#include <algorithm>
#include <cmath>

#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/World.h"

namespace engine {

namespace {
float Seconds(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 600.0f) : 0.0f; }
} // namespace

float FadeAway::total() const { return Seconds(delay) + Seconds(duration); }

void FadeAway::Begin() {
    if (begun_) return;
    begun_ = true;
    start_ = gameObject().world().clock().realtime;
    const float keep = 1.0f - std::clamp(std::isfinite(darken) ? darken : 0.0f, 0.0f, 1.0f);
    auto take = [&](BaseRenderer* r) {
        for (std::size_t i = 0; i < std::max<std::size_t>(r->materialCount(), 1); ++i) {
            Material& m = r->material(i); // its own copy: the shared paint stays on the living
            m.color.r *= keep, m.color.g *= keep, m.color.b *= keep;
            slots_.push_back({r, i, m.color.a});
        }
    };
    for (MeshRenderer* r : gameObject().GetComponentsInChildren<MeshRenderer>()) take(r);
    for (SkinnedMeshRenderer* r : gameObject().GetComponentsInChildren<SkinnedMeshRenderer>()) take(r);
    if (SceneObject* s = show.Get()) s->SetActive(true);
}

void FadeAway::Update() {
    if (!begun_ || gone_) return;
    const float t = static_cast<float>(gameObject().world().clock().realtime - start_) - Seconds(delay);
    if (t <= 0) return;
    const float d = Seconds(duration);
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
