/*
 * Lets game code read the current world's clock, which is fetched anew on each call.
 */
#include "platform/time/Clock.h"

#include <algorithm>

#include "platform/scene/World.h"

namespace engine::Time {

static Clock& K() { return World::Current().clock(); }

float DeltaTime() { return K().deltaTime; }
float UnscaledDeltaTime() { return K().unscaledDeltaTime; }
float FixedDeltaTime() { return K().fixedDeltaTime; }
double Now() { return K().time; }
double RealNow() { return K().realtime; }
float TimeScale() { return K().timeScale; }
// Negative scales become 0, and so does NaN, because std::max returns its first argument when the
// comparison is false.
void SetTimeScale(float scale) { K().timeScale = std::max(0.0f, scale); }
long long FrameCount() { return K().frameCount; }

} // namespace engine::Time
