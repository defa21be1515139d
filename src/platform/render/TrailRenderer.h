#pragma once
// A trail behind a moving object: it records the object's positions for `time` seconds and draws
// them as a camera-facing strip, newest at startWidth/startColor, fading to endColor as they age.
#include <vector>

#include "platform/render/EffectRenderer.h"

namespace engine {

class TrailRenderer : public EffectRenderer {
    TRIFORM_COMPONENT(TrailRenderer, EffectRenderer)
public:
    static constexpr int kMaxPoints = 512; // the oldest go first beyond this

    float time = 0.5f;              // seconds a point lives
    float minVertexDistance = 0.1f; // a new point once the object moved this far
    float startWidth = 0.2f;
    float endWidth = 0;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    bool emitting = true;

    void Clear();
    int positionCount() const { return static_cast<int>(count_); }

    void OnEnable() override;
    void LateUpdate() override;
    void AppendTriangles(const Vec3& eye, std::vector<EffectVertex>& out) const override;
    static void Describe(TypeBuilder<TrailRenderer>& t);

private:
    struct Point {
        Vec3 position;
        double born;
    };
    const Point& At(std::size_t i) const { return ring_[(head_ + i) % ring_.size()]; } // 0 = oldest
    void Push(const Point& p);

    std::vector<Point> ring_;
    std::size_t head_ = 0, count_ = 0;
    double now_ = 0;
    mutable std::vector<Vec3> points_;
    mutable std::vector<float> widths_;
    mutable std::vector<Color> colors_;
};

} // namespace engine
