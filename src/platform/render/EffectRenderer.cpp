/*
 * Keeps strip-drawing components in the scene's effect list while they are enabled, and builds the
 * triangles such strips are made of. AppendFacingStrip makes a left and a right edge at each point
 * and joins them to the pair before with two triangles, adding to whatever `out` already holds.
 */
#include "platform/render/EffectRenderer.h"

#include "platform/render/RenderScene.h"
#include "platform/render/Renderer.h"

namespace engine {

void EffectRenderer::OnEnable() {
    auto& s = gameObject().world().System<RenderScene>();
    s.Add(*this, s.effects);
}

void EffectRenderer::OnDisable() {
    auto& s = gameObject().world().System<RenderScene>();
    s.Remove(*this, s.effects);
}

void AppendFacingStrip(const Vec3* points, const float* widths, const Color* colors, std::size_t count, const Vec3& eye,
                       std::vector<EffectVertex>& out) {
    if (count < 2) return;
    Vec3 prevL{0.0f}, prevR{0.0f};
    Vec3 lastSide(1, 0, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 p = points[i];
        // Runs from the previous point to the next, clamped at the ends: with 4 points, point 0
        // uses points 0 and 1, point 3 uses 2 and 3.
        Vec3 along = points[std::min(i + 1, count - 1)] - points[i > 0 ? i - 1 : 0];
        Vec3 side = glm::cross(along, eye - p);
        // Seen end-on or with repeated points: keep the last good side.
        if (glm::dot(side, side) < 1e-12f)
            side = lastSide;
        else
            side = glm::normalize(side);
        lastSide = side;
        const Vec3 l = p - side * (widths[i] * 0.5f), r = p + side * (widths[i] * 0.5f);
        if (i > 0) {
            const Color a = colors[i - 1], b = colors[i];
            out.push_back({prevL, a});
            out.push_back({prevR, a});
            out.push_back({r, b});
            out.push_back({prevL, a});
            out.push_back({r, b});
            out.push_back({l, b});
        }
        prevL = l;
        prevR = r;
    }
}

} // namespace engine
