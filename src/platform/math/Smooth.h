#pragma once
// Critically damped smoothing toward a goal, the kind cameras and animation parameters use.
namespace engine {

// Moves `current` toward `goal` over about `smoothTime` seconds without overshoot; `velocity` is
// the caller's state between calls.
float SmoothDamp(float current, float goal, float& velocity, float smoothTime, float deltaTime);
// The same on angles in degrees, always the shorter way round.
float SmoothDampAngle(float current, float goal, float& velocity, float smoothTime, float deltaTime);
// Signed shortest difference from `from` to `to`, in (-180, 180].
float DeltaAngle(float from, float to);
// Wraps t into [0, length).
float Repeat(float t, float length);

} // namespace engine
