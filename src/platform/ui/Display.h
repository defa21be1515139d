#pragma once
#include "platform/math/Math.h"

namespace engine {

// The window the game draws into, and the screen it is on, in pixels. The renderer sets both
// when the window opens (and the window size when it resizes); headless runs keep the default
// window, so UI layout and pointer routing agree everywhere.
namespace Display {
inline constexpr Vec2 kDefaultWindowSize{1920, 1080};

// Ignored (the size stays) for sizes that make no sense: zero, negative, not finite.
void SetWindowSize(float width, float height);
Vec2 WindowSize();
// The display's current mode: a desktop window may be smaller than its screen. Until the
// platform reports one (headless, offscreen) the screen is the window, as on a phone.
void SetResolution(float width, float height);
Vec2 Resolution();
// Back to the default (tests).
void Reset();
} // namespace Display

} // namespace engine
