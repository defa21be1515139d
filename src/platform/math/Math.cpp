#include "platform/math/Math.h"

#include <cmath>

namespace engine {

Quat QuatIdentity() { return Quat(1, 0, 0, 0); }

Quat AngleAxis(float degrees, const Vec3& axis) {
    // No turn (most Euler triples have two zero angles): sin and cos of a zero are known, and
    // +-0 in, +-0 out keeps every bit as the trigonometric path would give it.
    if (degrees == 0.0f) return Quat(1.0f, glm::normalize(axis) * degrees);
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quat QuatFromEuler(const Vec3& d) {
    return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
}

static float Wrap360(float degrees) {
    float w = std::fmod(degrees, 360.0f);
    if (w < 0) w += 360.0f;
    // Rounding can land exactly on 360 (or a hair below 0 becomes 360).
    return w >= 360.0f ? 0.0f : w;
}

Vec3 EulerFromQuat(const Quat& q) {
    // R = Ry * Rx * Rz; glm matrices are column-major, m[col][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float m12 = m[2][1];
    float x, y, z;
    if (std::fabs(m12) < 0.99999f) {
        x = std::asin(-m12);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: roll folds into yaw.
        x = m12 < 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

float YawFromQuat(const Quat& q) {
    // EulerFromQuat's own steps for y, in its order.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float y = std::fabs(m[2][1]) < 0.99999f ? std::atan2(m[2][0], m[2][2]) : std::atan2(-m[0][2], m[0][0]);
    return Wrap360(glm::degrees(y));
}

Quat LookRotation(const Vec3& direction, const Vec3& up) {
    const float len = glm::length(direction);
    if (len < 1e-6f) return QuatIdentity();
    const Vec3 f = direction / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) r = kRight; // looking along up: any perpendicular will do
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 basis(r, u, f); // columns: right, up, forward
    return glm::normalize(glm::quat_cast(basis));
}

Quat Upright(const Quat& rotation) {
    Vec3 heading = rotation * kForward;
    heading.y = 0;
    if (glm::length(heading) < 1e-3f) {
        heading = rotation * kUp;
        heading.y = 0;
    }
    return glm::length(heading) < 1e-3f ? QuatIdentity() : LookRotation(heading);
}

} // namespace engine
