/*
 * Holds the window and screen sizes for the whole process; bad sizes are dropped on the way in, so
 * readers get positive, finite values.
 */
#include "platform/ui/Display.h"

#include <cmath>
#include <optional>

namespace engine::Display {
namespace {
Vec2 gWindowSize = kDefaultWindowSize;
// While empty, Resolution follows the window size, later resizes included.
std::optional<Vec2> gResolution;

bool Sensible(float width, float height) { return width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height); }
} // namespace

void SetWindowSize(float width, float height) {
    if (Sensible(width, height)) gWindowSize = {width, height};
}

Vec2 WindowSize() { return gWindowSize; }

void SetResolution(float width, float height) {
    if (Sensible(width, height)) gResolution = Vec2{width, height};
}

Vec2 Resolution() { return gResolution.value_or(gWindowSize); }

void Reset() {
    gWindowSize = kDefaultWindowSize;
    gResolution.reset();
}

} // namespace engine::Display
