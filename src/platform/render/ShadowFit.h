#pragma once
// Where the shadow map looks: an orthographic box along the light around the part of the view
// that gets shadows, moved in whole map texels so shadow edges do not crawl as the camera moves.
#include "platform/math/Math.h"

namespace engine {

class Camera;

struct ShadowView {
    Mat4 viewProj{1.0f};
    Vec3 centre{0.0f};
    float radius = 0;
};

// Casters up to `casterReach` beyond the box towards the light still land in the map.
inline constexpr float kShadowCasterReach = 80.0f;

// The box holds the camera's view from its near plane out to `distance` (at most its far plane).
ShadowView FitShadowView(const Camera& camera, float distance, const Vec3& lightDir, int mapSize);

} // namespace engine
