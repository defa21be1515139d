#pragma once
#include "platform/math/Math.h"

namespace engine {

// The window the game draws into, in pixels. The renderer sets it when the window opens or
// resizes; headless runs keep the default, so UI layout and pointer routing agree everywhere.
namespace Display {
inline constexpr Vec2 kDefaultWindowSize{1920, 1080};

// Ignored (the size stays) for sizes that make no sense: zero, negative, not finite.
void SetWindowSize(float width, float height);
Vec2 WindowSize();
// Back to the default (tests).
void Reset();
} // namespace Display

} // namespace engine
