/*
 * Eases a value toward a goal in one closed-form step per call, and wraps angles so they can use
 * the same step.
 */
#include "platform/math/Smooth.h"

#include <algorithm>
#include <cmath>

namespace engine {

float SmoothDamp(float current, float goal, float& velocity, float smoothTime, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) for x >= 0: x = 1 gives 1 / 2.715, about 0.368.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - goal;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float result = goal + (change + temp) * e;
    // Past the goal: stop there rather than swing back.
    if ((goal - current > 0.0f) == (result > goal)) {
        result = goal;
        velocity = 0;
    }
    return result;
}

float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }

float DeltaAngle(float from, float to) {
    float d = Repeat(to - from, 360.0f);
    // From 10 to 350 the wrapped difference is 340, which becomes -20.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float SmoothDampAngle(float current, float goal, float& velocity, float smoothTime, float deltaTime) {
    // Going from 350 to 10 aims at 370, so the result can leave 0..360.
    return SmoothDamp(current, current + DeltaAngle(current, goal), velocity, smoothTime, deltaTime);
}

} // namespace engine
