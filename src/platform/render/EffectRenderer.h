#pragma once
// Base of the components that draw blended, unlit strips (lines, trails, weapon ribbons). Each
// frame the renderer asks every enabled one for its triangles as seen from the camera.
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Reflect.h"

namespace engine {

struct EffectVertex;

class EffectRenderer : public Component {
    TRIFORM_COMPONENT(EffectRenderer, Component)
public:
    // Appends whole triangles (three vertices each), world space. The base draws nothing.
    virtual void AppendTriangles(const Vec3& /*eye*/, std::vector<EffectVertex>& /*out*/) const {}

    void OnEnable() override;
    void OnDisable() override;
};

// Weight clamped to 0..1, like Lerp.
inline Color LerpColor(const Color& a, const Color& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline Color MulColor(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A strip along `points` that turns its flat side to the eye; width and colour per point.
void AppendFacingStrip(const Vec3* points, const float* widths, const Color* colors, std::size_t count, const Vec3& eye,
                       std::vector<EffectVertex>& out);

} // namespace engine
