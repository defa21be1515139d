#pragma once
#include "platform/scene/Reflect.h"

namespace engine {

// Scales a screen-space canvas so layouts made for the reference resolution fit any screen.
class CanvasScaler : public Component {
    TRIFORM_COMPONENT(CanvasScaler, Component)
public:
    static constexpr Vec2 kDefaultReferenceResolution{1920, 1080};

    Vec2 referenceResolution = kDefaultReferenceResolution;
    // 0 follows the width ratio, 1 the height ratio; values between blend them in log space, so
    // doubling one side and halving the other cancel out at 0.5.
    float matchWidthOrHeight = 0;

    // Pixels per canvas unit on a screen of that size; 1 for sizes that make no sense (zero,
    // negative, not finite), so a minimised window does not collapse the layout.
    float ScaleFactor(Vec2 screenSize) const;

    static void Describe(TypeBuilder<CanvasScaler>& t);
};

} // namespace engine
