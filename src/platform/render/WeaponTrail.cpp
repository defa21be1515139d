/*
 * Blade edges are kept in a fixed ring buffer that OnEnable allocates and empties. LateUpdate
 * drops expired edges, then asks Edges for the blade's current ends and stores them while emit is
 * on. AppendTriangles joins neighbouring edges into quads, coloured by their age at the last
 * LateUpdate.
 */
#include "platform/render/WeaponTrail.h"

#include <algorithm>

#include "platform/render/Renderer.h"
#include "platform/scene/Transform.h"

namespace engine {

void WeaponTrail::OnEnable() {
    EffectRenderer::OnEnable();
    if (ring_.empty()) ring_.resize(kMaxSamples);
    Clear();
}

// Each end is chosen on its own, so one may follow an object while the other uses its offset. The
// 1.0f in the fourth component makes the matrix apply translation as well as rotation and scale.
void WeaponTrail::Edges(Vec3& b, Vec3& t) const {
    const Mat4& m = transform().localToWorldMatrix();
    const SceneObject* bo = base.Get();
    const SceneObject* to = tip.Get();
    b = bo ? bo->transform().position() : Vec3(m * Vec4(baseOffset, 1.0f));
    t = to ? to->transform().position() : Vec3(m * Vec4(tipOffset, 1.0f));
}

void WeaponTrail::LateUpdate() {
    now_ = gameObject().world().clock().time;
    const float life = std::max(lifetime, 0.0f);
    // Expiry comes before the emit test, which lets the band fade after emit is turned off.
    while (count_ > 0 && now_ - At(0).born > life) {
        head_ = (head_ + 1) % ring_.size();
        --count_;
    }
    if (!emit) return;
    Sample s;
    Edges(s.base, s.tip);
    s.born = now_;
    if (count_ > 0) {
        const Sample& last = At(count_ - 1);
        // A still blade leaves no band; refresh the newest edge instead of piling samples.
        if (glm::length(last.tip - s.tip) < 1e-3f && glm::length(last.base - s.base) < 1e-3f) {
            // At gives a const reference, so the newest slot is indexed directly. Older edges keep
            // their birth times and still expire.
            ring_[(head_ + count_ - 1) % ring_.size()].born = now_;
            return;
        }
    }
    // A full ring drops its oldest edge, and the new one takes the freed slot.
    if (count_ == ring_.size()) {
        head_ = (head_ + 1) % ring_.size();
        --count_;
    }
    ring_[(head_ + count_) % ring_.size()] = s;
    ++count_;
}

// The eye position is not needed: the band spans the blade's own width instead of turning to the
// camera.
void WeaponTrail::AppendTriangles(const Vec3&, std::vector<EffectVertex>& out) const {
    if (count_ < 2) return;
    const float life = std::max(lifetime, 1e-4f);
    // An edge halfway through its lifetime gets t = 0.5, so the default alpha of 0.8 falls to 0.4.
    auto colorOf = [&](const Sample& s) {
        return LerpColor(color, endColor, std::clamp(static_cast<float>(now_ - s.born) / life, 0.0f, 1.0f));
    };
    for (std::size_t i = 1; i < count_; ++i) {
        const Sample& a = At(i - 1);
        const Sample& b = At(i);
        const Color ca = colorOf(a), cb = colorOf(b);
        // Two triangles share the diagonal from a.base to b.tip. Three samples therefore give two
        // quads, or 12 vertices.
        out.push_back({a.base, ca});
        out.push_back({a.tip, ca});
        out.push_back({b.tip, cb});
        out.push_back({a.base, ca});
        out.push_back({b.tip, cb});
        out.push_back({b.base, cb});
    }
}

void WeaponTrail::Describe(TypeBuilder<WeaponTrail>& t) {
    t.Field("base", &WeaponTrail::base)
        .Field("tip", &WeaponTrail::tip)
        .Field("baseOffset", &WeaponTrail::baseOffset)
        .Field("tipOffset", &WeaponTrail::tipOffset)
        .Field("emit", &WeaponTrail::emit)
        .Field("lifetime", &WeaponTrail::lifetime)
        .Field("color", &WeaponTrail::color)
        .Field("endColor", &WeaponTrail::endColor)
        .Method("SetEmit", &WeaponTrail::SetEmit)
        .Method("Clear", &WeaponTrail::Clear);
}

} // namespace engine
