#pragma once
// The ribbon a blade leaves while it swings: each frame with `emit` on it records the blade's
// base and tip, and draws the band between the recorded edges, fading out over `lifetime`.
// Turning `emit` off lets the band already drawn fade away.
#include <vector>

#include "platform/render/EffectRenderer.h"

namespace engine {

class WeaponTrail : public EffectRenderer {
    TRIFORM_COMPONENT(WeaponTrail, EffectRenderer)
public:
    static constexpr int kMaxSamples = 128;

    // The blade's two ends: these objects' positions when set, else the offsets in this object's
    // own space.
    Ref<SceneObject> base;
    Ref<SceneObject> tip;
    Vec3 baseOffset{0, 0, 0};
    Vec3 tipOffset{0, 1, 0};
    bool emit = false;
    float lifetime = 0.25f; // seconds an edge takes to fade
    Color color{1, 1, 1, 0.8f};
    Color endColor{1, 1, 1, 0};

    void SetEmit(bool on) { emit = on; }
    void Clear() { head_ = count_ = 0; }
    int sampleCount() const { return static_cast<int>(count_); }

    void OnEnable() override;
    void LateUpdate() override;
    void AppendTriangles(const Vec3& eye, std::vector<EffectVertex>& out) const override;
    static void Describe(TypeBuilder<WeaponTrail>& t);

private:
    struct Sample {
        Vec3 base, tip;
        double born;
    };
    const Sample& At(std::size_t i) const { return ring_[(head_ + i) % ring_.size()]; } // 0 = oldest
    void Edges(Vec3& b, Vec3& t) const;

    std::vector<Sample> ring_;
    std::size_t head_ = 0, count_ = 0;
    double now_ = 0;
};

} // namespace engine
