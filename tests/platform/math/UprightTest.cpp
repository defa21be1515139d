/*
 * Checks that Upright turns a rotation into one whose up axis is vertical while keeping its
 * heading, including where the nose is vertical.
 */
#include <gtest/gtest.h>

#include "platform/math/Math.h"
#include "platform/math/Smooth.h"

using namespace engine;

TEST(Upright, KeepsTheHeadingAndDropsPitchAndRoll) {
    const struct { const char* what; Vec3 euler; float yaw; } cases[] = {
        {"level", {0, 40, 0}, 40},
        {"nose up and leaning", {-30, 70, 25}, 70},
        {"on its roof", {0, -60, 180}, -60},
        {"nose straight down: the top points the way", {90, 0, 0}, 0},
        {"nose straight up: the top points back", {-90, 0, 0}, 180},
    };
    for (const auto& c : cases) {
        const Quat q = Upright(QuatFromEuler(c.euler));
        EXPECT_NEAR((q * kUp).y, 1, 1e-5f) << c.what;
        // Compared as an angle difference, so a yaw of -180 matches 180.
        EXPECT_NEAR(DeltaAngle(EulerFromQuat(q).y, c.yaw), 0, 0.05f) << c.what;
    }
}
