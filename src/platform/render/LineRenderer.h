#pragma once
// A line through world-space points, as wide as startWidth at the first point and endWidth at
// the last, its colour running from startColor to endColor along its length; it turns its flat
// side to the camera.
#include <algorithm>
#include <vector>

#include "platform/render/EffectRenderer.h"

namespace engine {

class LineRenderer : public EffectRenderer {
    TRIFORM_COMPONENT(LineRenderer, EffectRenderer)
public:
    static constexpr int kMaxPositions = 4096; // more are left out of the drawing

    std::vector<Vec3> positions;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 1};
    // False: positions are in the object's space and move with it.
    bool useWorldSpace = true;

    int positionCount() const { return static_cast<int>(positions.size()); }
    // 0..kMaxPositions; new points start at the origin.
    void SetPositionCount(int count) {
        positions.resize(static_cast<std::size_t>(std::clamp(count, 0, kMaxPositions)));
    }
    void SetPosition(int index, const Vec3& p);
    Vec3 GetPosition(int index) const;

    void AppendTriangles(const Vec3& eye, std::vector<EffectVertex>& out) const override;
    static void Describe(TypeBuilder<LineRenderer>& t);

private:
    mutable std::vector<Vec3> points_;
    mutable std::vector<float> widths_;
    mutable std::vector<Color> colors_;
};

} // namespace engine
