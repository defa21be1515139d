#include "platform/render/ShadowFit.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Camera.h"

namespace engine {

ShadowView FitShadowView(const Camera& camera, float distance, const Vec3& lightDir, int mapSize) {
    const Vec4 rect = camera.pixelRect();
    const float nearD = std::max(camera.nearClipPlane, 0.01f);
    const float farD = std::clamp(distance, nearD + 0.1f, std::max(camera.farClipPlane, nearD + 0.1f));
    Vec3 corners[8];
    int n = 0;
    for (float d : {nearD, farD})
        for (float x : {rect.x, rect.x + rect.z})
            for (float y : {rect.y, rect.y + rect.w}) corners[n++] = camera.ScreenToWorldPoint({x, y, d});
    // The sphere around the slice: its size does not change as the camera turns, so neither does
    // the texel size.
    Vec3 centre(0.0f);
    for (const Vec3& c : corners) centre += c;
    centre /= 8.0f;
    float radius = 0;
    for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
    radius = std::ceil(radius * 16.0f) / 16.0f;

    const Vec3 dir = glm::length(lightDir) > 1e-6f ? glm::normalize(lightDir) : Vec3(0, -1, 0);
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // Light space with its origin fixed in the world, so snapping the centre to the texel grid
    // there moves the box in whole texels (a box built around the centre would never snap).
    const Mat4 turn = glm::lookAt(Vec3(0.0f), dir, up);
    const float texel = 2.0f * radius / static_cast<float>(std::max(mapSize, 1));
    const Vec3 lc = Vec3(turn * Vec4(centre, 1.0f));
    const Vec3 eye(std::floor(lc.x / texel) * texel, std::floor(lc.y / texel) * texel, lc.z + radius + kShadowCasterReach);
    const Mat4 view = glm::translate(Mat4(1.0f), -eye) * turn;
    const Mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.0f, 2.0f * radius + kShadowCasterReach);
    return {proj * view, centre, radius};
}

} // namespace engine
