#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/quaternion.hpp>

#include "platform/math/Math.h"

using namespace engine;

namespace {

// The trigonometric form, always taken: what every caller got before zero turns were short-cut.
Quat TrigAngleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

bool SameBits(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof(Quat)) == 0; }

} // namespace

// Saved scenes and the recorded demos replay bit for bit, so a zero turn must give the very bits
// (signed zeros included) the sin/cos path gives.
TEST(AngleAxis, ZeroAndOtherTurnsGiveTheTrigonometricBits) {
    const Vec3 axes[] = {kUp, kRight, kForward, -kUp, {0.3f, -2.0f, 0.7f}};
    const float angles[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 1.0f, -1.0f, 90.0f, -135.5f, 360.0f};
    for (const Vec3& axis : axes)
        for (float a : angles)
            EXPECT_TRUE(SameBits(AngleAxis(a, axis), TrigAngleAxis(a, axis)))
                << a << " degrees about (" << axis.x << ", " << axis.y << ", " << axis.z << ")";
}

TEST(AngleAxis, EulerTriplesComposeAsBefore) {
    const Vec3 triples[] = {{0, 0, 0}, {0, 37.5f, 0}, {-0.0f, -90, 0}, {0, -0.0f, -0.0f}, {12, 0, 0}, {0, 0, -45}, {-30, 70, 25}};
    for (const Vec3& d : triples) {
        const Quat trig = TrigAngleAxis(d.y, kUp) * TrigAngleAxis(d.x, kRight) * TrigAngleAxis(d.z, kForward);
        EXPECT_TRUE(SameBits(QuatFromEuler(d), trig)) << d.x << ", " << d.y << ", " << d.z;
    }
}
