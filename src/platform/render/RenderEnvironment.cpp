/*
 * Turns the component's freely editable fields into checked renderer settings, and lists the
 * component in RenderScene while it is enabled. The renderer walks that list from the back and
 * calls settings() on the environment it picks, so edits show up at the next call.
 */
#include "platform/render/RenderEnvironment.h"

#include <algorithm>
#include <cmath>

#include "platform/render/RenderScene.h"

namespace engine {

namespace {
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
} // namespace

const RenderSettings& RenderEnvironment::settings() const {
    // Refills the one mutable copy on each call, so a reference from an earlier call shows the new
    // values too.
    RenderSettings& s = settings_;
    s.skyTop = skyTop;
    s.skyHorizon = skyHorizon;
    s.skyGround = skyGround;
    s.ambient = ambient;
    s.fog = fog;
    s.fogColor = fogColor;
    s.fogStart = std::max(0.0f, Finite(fogStart, 0));
    // Needs s.fogStart settled first. A start of 50 with an end of 20 gives an end of 50.01, which
    // keeps the two apart.
    s.fogEnd = std::max(s.fogStart + 0.01f, Finite(fogEnd, s.fogStart + 0.01f));
    s.shadows = shadows;
    s.shadowDistance = std::max(0.0f, Finite(shadowDistance, 0));
    s.shadowStrength = std::clamp(Finite(shadowStrength, 0), 0.0f, 1.0f);
    // One component that is not finite discards the whole vector, as the others alone would point
    // elsewhere.
    s.sunDirection = std::isfinite(sunDirection.x) && std::isfinite(sunDirection.y) && std::isfinite(sunDirection.z)
                         ? sunDirection
                         : Vec3(0.0f);
    s.clouds = std::clamp(Finite(clouds, 0), 0.0f, 1.0f);
    s.rimLight = std::clamp(Finite(rimLight, 0), 0.0f, 1.0f);
    return s;
}

void RenderEnvironment::OnEnable() {
    auto& s = gameObject().world().System<RenderScene>();
    // Added at the end of the list, which is what makes the newest one win.
    s.Add(*this, s.environments);
}

void RenderEnvironment::OnDisable() {
    auto& s = gameObject().world().System<RenderScene>();
    s.Remove(*this, s.environments);
}

void RenderEnvironment::Describe(TypeBuilder<RenderEnvironment>& t) {
    t.Field("skyTop", &RenderEnvironment::skyTop)
        .Field("skyHorizon", &RenderEnvironment::skyHorizon)
        .Field("skyGround", &RenderEnvironment::skyGround)
        .Field("ambient", &RenderEnvironment::ambient)
        .Field("fog", &RenderEnvironment::fog)
        .Field("fogColor", &RenderEnvironment::fogColor)
        .Field("fogStart", &RenderEnvironment::fogStart)
        .Field("fogEnd", &RenderEnvironment::fogEnd)
        .Field("shadows", &RenderEnvironment::shadows)
        .Field("shadowDistance", &RenderEnvironment::shadowDistance)
        .Field("shadowStrength", &RenderEnvironment::shadowStrength)
        .Field("sunDirection", &RenderEnvironment::sunDirection)
        .Field("clouds", &RenderEnvironment::clouds)
        .Field("rimLight", &RenderEnvironment::rimLight);
}

} // namespace engine
