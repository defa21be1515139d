#pragma once
// A scene's sky, ambient light, fog and shadow look. While enabled it replaces the renderer's own
// settings (the newest enabled one wins); disabled or destroyed, the look goes back.
#include "platform/render/Renderer.h"
#include "platform/scene/Reflect.h"

namespace engine {

class RenderEnvironment : public Component {
    TRIFORM_COMPONENT(RenderEnvironment, Component)
public:
    Color skyTop = RenderSettings{}.skyTop;
    Color skyHorizon = RenderSettings{}.skyHorizon;
    Color skyGround = RenderSettings{}.skyGround;
    Color ambient = RenderSettings{}.ambient;
    bool fog = RenderSettings{}.fog;
    Color fogColor = RenderSettings{}.fogColor;
    float fogStart = RenderSettings{}.fogStart;
    float fogEnd = RenderSettings{}.fogEnd;
    bool shadows = RenderSettings{}.shadows;
    float shadowDistance = RenderSettings{}.shadowDistance;
    float shadowStrength = RenderSettings{}.shadowStrength;
    Vec3 sunDirection = RenderSettings{}.sunDirection;
    float clouds = RenderSettings{}.clouds;
    float rimLight = RenderSettings{}.rimLight;

    // The fields as renderer settings, checked: fog end past its start, distances >= 0,
    // strength, clouds and rim 0..1.
    const RenderSettings& settings() const;

    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<RenderEnvironment>& t);

private:
    mutable RenderSettings settings_;
};

} // namespace engine
