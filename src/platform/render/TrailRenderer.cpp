/*
 * Points live in a fixed ring buffer that OnEnable allocates and empties. LateUpdate drops expired
 * points and then records the object's position if it has moved far enough. AppendTriangles reads
 * the ring from oldest to newest and builds one strip. Ageing uses the time stored by the last
 * LateUpdate, so drawing should follow it in the frame.
 */
#include "platform/render/TrailRenderer.h"

#include <algorithm>

#include "platform/render/Renderer.h"
#include "platform/scene/Transform.h"

namespace engine {

void TrailRenderer::Clear() { head_ = count_ = 0; }

void TrailRenderer::OnEnable() {
    EffectRenderer::OnEnable();
    if (ring_.empty()) ring_.resize(kMaxPoints);
    Clear(); // no streak from where the object was when it went away
}

// When full, the oldest point gives up its slot: with 512 points and head_ 0, head_ becomes 1,
// count_ 511, and the new point lands in slot (1 + 511) % 512 = 0.
void TrailRenderer::Push(const Point& p) {
    if (count_ == ring_.size()) {
        head_ = (head_ + 1) % ring_.size();
        --count_;
    }
    ring_[(head_ + count_) % ring_.size()] = p;
    ++count_;
}

void TrailRenderer::LateUpdate() {
    now_ = gameObject().world().clock().time;
    const float life = std::max(time, 0.0f);
    // Points sit in order of birth, so the loop can stop at the first one still young enough. It
    // runs before the emitting test so that a stopped trail still fades out.
    while (count_ > 0 && now_ - At(0).born > life) {
        head_ = (head_ + 1) % ring_.size();
        --count_;
    }
    if (!emitting) return;
    const Vec3 p = transform().position();
    const float step = std::max(minVertexDistance, 0.0f);
    if (count_ == 0 || glm::length(p - At(count_ - 1).position) >= step) Push({p, now_});
}

void TrailRenderer::AppendTriangles(const Vec3& eye, std::vector<EffectVertex>& out) const {
    // The newest end follows the object between recorded points.
    const std::size_t n = count_ + (emitting && count_ > 0 ? 1 : 0);
    if (n < 2) return;
    points_.resize(n);
    widths_.resize(n);
    colors_.resize(n);
    // The floor keeps the division below defined when time is zero or negative.
    const float life = std::max(time, 1e-4f);
    for (std::size_t i = 0; i < n; ++i) {
        const bool head = i == count_;
        points_[i] = head ? transform().position() : At(i).position;
        const float age = head ? 0.0f : static_cast<float>(now_ - At(i).born);
        const float t = std::clamp(age / life, 0.0f, 1.0f); // 0 newest, 1 about to go
        // With the default widths and time, a point 0.125 s old has t = 0.25 and width 0.2 - 0.2 *
        // 0.25 = 0.15.
        widths_[i] = std::max(0.0f, startWidth + (endWidth - startWidth) * t);
        colors_[i] = LerpColor(startColor, endColor, t);
    }
    AppendFacingStrip(points_.data(), widths_.data(), colors_.data(), n, eye, out);
}

void TrailRenderer::Describe(TypeBuilder<TrailRenderer>& t) {
    t.Field("time", &TrailRenderer::time)
        .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .Field("startWidth", &TrailRenderer::startWidth)
        .Field("endWidth", &TrailRenderer::endWidth)
        .Field("startColor", &TrailRenderer::startColor)
        .Field("endColor", &TrailRenderer::endColor)
        .Field("emitting", &TrailRenderer::emitting)
        .Method("Clear", &TrailRenderer::Clear);
}

} // namespace engine
