#pragma once
// The frame clock. Game code reads it through Time (below); the world owns one.
namespace engine {

struct Clock {
    float deltaTime = 0;         // scaled, of the running frame (fixed step inside FixedUpdate)
    float unscaledDeltaTime = 0;
    double time = 0;             // scaled seconds since start
    double realtime = 0;         // unscaled seconds since start
    double fixedTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    // The most game time one frame may take: after a stall (a load, a dragged window) animation,
    // movement and physics all advance by this much, not by the stall, and stay in step.
    float maximumDeltaTime = 1.0f / 3.0f;
    long long frameCount = 0;
    double fixedAccumulator = 0;
    bool inFixedStep = false;
};

namespace Time {
float DeltaTime();
float UnscaledDeltaTime();
float FixedDeltaTime();
double Now();         // scaled seconds since start
double RealNow();     // real seconds since start
float TimeScale();
void SetTimeScale(float scale);
long long FrameCount();
} // namespace Time

} // namespace engine
