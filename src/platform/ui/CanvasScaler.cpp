/*
 * Turns a screen size into pixels per canvas unit by blending its width and height ratios to the
 * reference resolution.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace engine {

void CanvasScaler::Describe(TypeBuilder<CanvasScaler>& t) {
    t.Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

float CanvasScaler::ScaleFactor(Vec2 screenSize) const {
    const auto usable = [](float v) { return v > 0 && std::isfinite(v); };
    if (!usable(screenSize.x) || !usable(screenSize.y) || !usable(referenceResolution.x) ||
        !usable(referenceResolution.y))
        return 1.0f;
    // clamp would let NaN through, so a match that is not finite counts as 0, the width ratio.
    const float match = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.0f;
    const float logWidth = std::log2(screenSize.x / referenceResolution.x);
    const float logHeight = std::log2(screenSize.y / referenceResolution.y);
    // For 3840x1080 on a 1920x1080 reference the logs are 1 and 0, so a match of 0.5 gives about
    // 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

} // namespace engine
