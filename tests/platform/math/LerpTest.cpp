/*
 * Checks that the interpolation helpers for floats, vectors and colours clamp the weight to [0,
 * 1], and that LerpUnclamped does not.
 */
#include <gtest/gtest.h>

#include "platform/math/Math.h"
#include "platform/render/EffectRenderer.h"

using namespace engine;

TEST(Lerp, WeightIsClampedToTheEndsUnlessAskedToExtrapolate) {
    // For t = 2 the unclamped result is 180 + (360 - 180) * 2 = 540, while the clamped one stops
    // at 360.
    const struct { float t, clamped, unclamped; } table[] = {
        {-1, 180, 0}, {0, 180, 180}, {0.25f, 225, 225}, {1, 360, 360}, {2, 360, 540}};
    for (const auto& row : table) {
        EXPECT_FLOAT_EQ(Lerp(180, 360, row.t), row.clamped) << row.t;
        EXPECT_FLOAT_EQ(LerpUnclamped(180, 360, row.t), row.unclamped) << row.t;
    }
    EXPECT_EQ(Lerp(Vec3(0, 0, 0), Vec3(2, 4, 6), 0.5f), Vec3(1, 2, 3));
    EXPECT_EQ(Lerp(Vec3(0, 0, 0), Vec3(2, 4, 6), -3.0f), Vec3(0, 0, 0));
    EXPECT_EQ(Lerp(Vec3(0, 0, 0), Vec3(2, 4, 6), 3.0f), Vec3(2, 4, 6));
    const Color c = LerpColor({0, 0, 0, 0}, {1, 1, 1, 1}, 1.5f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(LerpColor({0, 0, 0, 0}, {1, 1, 1, 1}, -1.0f).a, 0.0f);
}
