#pragma once
// World space is y-up, forward +z, right +x. Euler angles are degrees (pitch x, yaw y, roll z),
// applied roll, then pitch, then yaw; a positive pitch looks down.
#include <algorithm>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

Quat QuatIdentity();
Quat QuatFromEuler(const Vec3& degrees);
// Angles normalised to [0, 360).
Vec3 EulerFromQuat(const Quat& q);
// The yaw of EulerFromQuat(q), bit for bit, without working out the other two angles: what
// code that turns about the vertical reads every step.
float YawFromQuat(const Quat& q);
// Rotation whose forward points along direction; identity for a zero direction.
Quat LookRotation(const Vec3& direction, const Vec3& up = kUp);
Quat AngleAxis(float degrees, const Vec3& axis);
// The rotation's heading alone: upright, facing where it faced along the ground (where its top
// pointed, when it faced straight up or down; identity when neither gives a heading).
Quat Upright(const Quat& rotation);

// Linear blend from a to b; the weight is clamped to 0..1, so a blend never runs past its ends.
inline float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
// The same line, extrapolated past the ends when t is outside 0..1.
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

} // namespace engine
