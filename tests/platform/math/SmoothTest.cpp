/*
 * Checks the damped smoothing of values and angles by stepping it at 60 frames a second and
 * comparing with known figures.
 */
#include <gtest/gtest.h>

#include "platform/math/Smooth.h"

using namespace engine;

TEST(Smooth, StepResponseMatchesTheCubicApproximationTable) {
    // Independent figures: a step from 0 to 1, v0 = 0, smoothing 0.3 s, dt 1/60.
    const struct { int frame; float position, velocity; } table[] = {
        {1, 0.005592f, 0.662939f}, {10, 0.304043f, 2.441953f}, {30, 0.844749f, 0.796161f}, {60, 0.990159f, 0.057049f}};
    float x = 0, v = 0;
    int frame = 0;
    for (const auto& row : table) {
        // Position and velocity carry over between rows, so the table must stay in ascending frame
        // order.
        while (frame < row.frame) {
            x = SmoothDamp(x, 1.0f, v, 0.3f, 1.0f / 60.0f);
            ++frame;
        }
        EXPECT_NEAR(x, row.position, 1e-4f) << "frame " << row.frame;
        EXPECT_NEAR(v, row.velocity, 1e-4f) << "frame " << row.frame;
    }
}

TEST(Smooth, AnglesTakeTheShorterWayAndNeverOvershoot) {
    float v = 0;
    float a = 10;
    float lowest = a;
    // From 10 to 350 the shorter way is -20 degrees, so the value heads for -10 and is not wrapped
    // back to 350.
    for (int i = 0; i < 120; ++i) {
        a = SmoothDampAngle(a, 350.0f, v, 0.3f, 1.0f / 60.0f);
        lowest = std::min(lowest, a);
    }
    EXPECT_NEAR(a, -10.0f, 1e-3f); // 350 reached through 0, as -10
    EXPECT_GE(lowest, -10.0f - 1e-4f);
    EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(DeltaAngle(0, 180), 180);
}
