/*
 * Checks that the yaw-only function returns the same float, bit for bit, as the yaw of the full
 * Euler conversion, over hand-picked edge cases and 4000 generated rotations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/math/Math.h"

using namespace engine;

// Headings feed the enemies' and the cameras' turns every step, and the demos replay bit for bit:
// the yaw alone must be the very float EulerFromQuat gives.
TEST(YawFromQuat, GivesEulerFromQuatsYawToTheBit) {
    std::vector<Quat> qs = {
        Quat(1, 0, 0, 0), Quat(-1, 0, 0, 0), Quat(1, -0.0f, -0.0f, -0.0f), Quat(0, 0, 0, 0), Quat(0, 0, 1, 0),
        Quat(3, 0, 4, 0), // not unit
    };
    const Vec3 eulers[] = {{0, 0, 0},      {0, 180, 0},         {0, -0.0f, 0},  {0, -1e-6f, 0},  {0, 359.99997f, 0},
                           {90, 30, 0},    {-90, 30, 10},       {89.74f, 20, 5}, {89.75f, 20, 5}, {-89.744f, -60, 0},
                           {30, -120, 45}, {0, 720.5f, 0},      {12, 0, -170}};
    for (const Vec3& e : eulers) qs.push_back(QuatFromEuler(e));
    std::uint32_t seed = 12345;
    const auto next = [&] {
        // Unsigned arithmetic wraps, so the sequence is the same on each run; the top 24 bits fit
        // a float exactly, and dividing by 2^23 gives [0, 2) before the 1 is taken off.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 23) - 1.0f; // [-1, 1)
    };
    for (int i = 0; i < 2000; ++i) {
        const float scale = i % 3 == 0 ? 1.0f : 0.01f + 4.0f * (next() + 1.0f);
        qs.push_back(Quat(next() * scale, next() * scale, next() * scale, next() * scale));
        qs.push_back(QuatFromEuler({next() * 180.0f, next() * 400.0f, next() * 180.0f}));
    }
    for (const Quat& q : qs) {
        const float expected = EulerFromQuat(q).y;
        const float yaw = YawFromQuat(q);
        // Bytes are compared because == would treat 0.0 and -0.0 as equal.
        EXPECT_EQ(std::memcmp(&yaw, &expected, sizeof yaw), 0)
            << yaw << " vs " << expected << " for (" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")";
    }
}
