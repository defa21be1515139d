/*
 * Turns a list of points into a strip facing the eye, with width and colour blended by distance
 * along the line. One pass places the points and sums their length; the next needs that total to
 * blend.
 */
#include "platform/render/LineRenderer.h"

#include <algorithm>

#include "platform/render/Renderer.h"
#include "platform/scene/Transform.h"

namespace engine {

void LineRenderer::SetPosition(int index, const Vec3& p) {
    // An index outside the list is ignored; the list never grows here.
    if (index >= 0 && static_cast<std::size_t>(index) < positions.size())
        positions[static_cast<std::size_t>(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < positions.size() ? positions[static_cast<std::size_t>(index)]
                                                                            : Vec3(0.0f);
}

void LineRenderer::AppendTriangles(const Vec3& eye, std::vector<EffectVertex>& out) const {
    const std::size_t n = std::min(positions.size(), static_cast<std::size_t>(kMaxPositions));
    // One point has no length to draw, and the n - 1 below must not be zero.
    if (n < 2) return;
    points_.resize(n);
    widths_.resize(n);
    colors_.resize(n);
    const Mat4& m = transform().localToWorldMatrix();
    float total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        points_[i] = useWorldSpace ? positions[i] : Vec3(m * Vec4(positions[i], 1.0f));
        if (i > 0) total += glm::length(points_[i] - points_[i - 1]);
        widths_[i] = total; // the length so far, turned into a fraction below
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Points at 0, 1 and 4 along a line give 0, 0.25 and 1. If all points coincide, the index
        // sets the fraction, avoiding a division by zero.
        const float t = total > 0 ? widths_[i] / total : static_cast<float>(i) / static_cast<float>(n - 1);
        // Widths from 1 to -1 would reach -0.5 at 0.75, so they stop at zero.
        widths_[i] = std::max(0.0f, startWidth + (endWidth - startWidth) * t);
        colors_[i] = LerpColor(startColor, endColor, t);
    }
    AppendFacingStrip(points_.data(), widths_.data(), colors_.data(), n, eye, out);
}

void LineRenderer::Describe(TypeBuilder<LineRenderer>& t) {
    t.Field("positions", &LineRenderer::positions)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace);
}

} // namespace engine
