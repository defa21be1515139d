/*
 * Derives the camera's matrices, and conversions between screen and world, from its transform,
 * lens fields, viewport and screen size. Everything is recomputed on each call, so a changed field
 * takes effect at once. UsableLens filters the public lens values before any projection uses them,
 * and pixelRect ties screen points to the viewport. While enabled, the camera is listed in
 * RenderScene's cameras.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/RenderScene.h"

namespace engine {

namespace {
// Rejects NaN and infinity as well as zero and negative values.
bool Usable(float v) { return std::isfinite(v) && v > 0; }
} // namespace

void Camera::SetScreenSize(Vec2 pixels) {
    // Both sides must be usable; otherwise the previous size stays.
    if (Usable(pixels.x) && Usable(pixels.y)) screenSize_ = pixels;
}

Vec4 Camera::pixelRect() const {
    // A viewport of (0.5, 0, 0.5, 1) on a 1920 by 1080 screen gives (960, 0, 960, 1080).
    return {viewport.x * screenSize_.x, viewport.y * screenSize_.y, viewport.z * screenSize_.x, viewport.w * screenSize_.y};
}

float Camera::aspect() const {
    const Vec4 r = pixelRect();
    return Usable(r.z) && Usable(r.w) ? r.z / r.w : 1.0f;
}

Camera::Lens Camera::UsableLens() const {
    Lens l;
    l.fov = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
    l.nearClip = Usable(nearClipPlane) ? nearClipPlane : 0.3f;
    // The far plane must clear the near one by 0.1%, since the projection divides by their
    // difference. Near 0.3 with far 0.2 yields 300.
    l.farClip = std::isfinite(farClipPlane) && farClipPlane > l.nearClip * 1.001f ? farClipPlane : l.nearClip * 1000.0f;
    return l;
}

Mat4 Camera::projectionMatrix() const {
    const Lens l = UsableLens();
    return glm::perspective(glm::radians(l.fov), aspect(), l.nearClip, l.farClip);
}

Mat4 Camera::worldToCameraMatrix() const {
    // Scale plays no part in a view: only position and rotation.
    const Transform& t = transform();
    const Mat4 cameraToWorld = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    // The flip comes after the inverse, so it acts in camera space: a point 5 units ahead goes
    // from z = 5 to z = -5.
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Vec4 view = worldToCameraMatrix() * Vec4(world, 1.0f);
    const Vec4 clip = projectionMatrix() * view;
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const Vec2 ndc = Vec2(clip) / w;
    const Vec4 r = pixelRect();
    // Maps -1..1 onto the viewport's pixels: ndc.x = 0 in a rectangle starting at 960 and 960 wide
    // gives 1440.
    return {r.x + (ndc.x + 1) * 0.5f * r.z, r.y + (ndc.y + 1) * 0.5f * r.w, -view.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    const Vec4 r = pixelRect();
    const Lens l = UsableLens();
    // Undoes the mapping in WorldToScreenPoint; the lower bound avoids dividing by an empty
    // rectangle's size.
    const Vec2 ndc{(screen.x - r.x) / std::max(r.z, 1e-6f) * 2 - 1, (screen.y - r.y) / std::max(r.w, 1e-6f) * 2 - 1};
    const float tanHalf = std::tan(glm::radians(l.fov) * 0.5f);
    // Camera space at depth z: x = ndc.x * z * tan * aspect, y = ndc.y * z * tan.
    const Vec3 view{ndc.x * screen.z * tanHalf * aspect(), ndc.y * screen.z * tanHalf, -screen.z};
    return Vec3(glm::inverse(worldToCameraMatrix()) * Vec4(view, 1.0f));
}

Ray Camera::ScreenPointToRay(const Vec3& screen) const {
    const Lens l = UsableLens();
    const Vec3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, l.nearClip});
    // One unit deeper rather than at the far plane, so the direction does not depend on
    // farClipPlane. Off-centre the two points are more than one unit apart, hence the normalize.
    const Vec3 farPoint = ScreenToWorldPoint({screen.x, screen.y, l.nearClip + 1.0f});
    return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

void Camera::OnEnable() {
    auto& s = gameObject().world().System<RenderScene>();
    s.Add(*this, s.cameras);
}

void Camera::OnDisable() {
    auto& s = gameObject().world().System<RenderScene>();
    s.Remove(*this, s.cameras);
}

// The screen size is not described; it comes from SetScreenSize or the default.
void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("viewport", &Camera::viewport);
}

} // namespace engine
