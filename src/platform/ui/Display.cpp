#include "platform/ui/Display.h"

#include <cmath>

namespace engine::Display {
namespace {
Vec2 gWindowSize = kDefaultWindowSize;
}

void SetWindowSize(float width, float height) {
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) return;
    gWindowSize = {width, height};
}

Vec2 WindowSize() { return gWindowSize; }

void Reset() { gWindowSize = kDefaultWindowSize; }

} // namespace engine::Display
