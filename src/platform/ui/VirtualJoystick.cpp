/*
 * Turns a pointer's place over an area into a vector inside the unit circle and moves the handle
 * to match. Drag and Release share dragging_, which marks whether handleRest_ holds a position to
 * go back to.
 */
#include "platform/ui/VirtualJoystick.h"

#include <algorithm>
#include <cmath>

#include "platform/services/Log.h"

namespace engine {

void VirtualJoystick::Describe(TypeBuilder<VirtualJoystick>& t) {
    t.Field("horizontalAxis", &VirtualJoystick::horizontalAxis)
        .Field("verticalAxis", &VirtualJoystick::verticalAxis)
        .Field("radius", &VirtualJoystick::radius)
        .Field("handle", &VirtualJoystick::handle);
}

void VirtualJoystick::Awake() {
    // An empty name leaves that axis unfed rather than feeding an axis called "".
    if (horizontalAxis.empty()) Log::Error(gameObject().Path() + ": VirtualJoystick.horizontalAxis: empty; not fed");
    else horizontalId_ = InternName(horizontalAxis);
    if (verticalAxis.empty()) Log::Error(gameObject().Path() + ": VirtualJoystick.verticalAxis: empty; not fed");
    else verticalId_ = InternName(verticalAxis);
}

// A 200 by 120 area with radius 0 gives 60; a NaN or infinite radius falls back the same way.
float VirtualJoystick::RadiusIn(const Rect& area) const {
    if (radius > 0 && std::isfinite(radius)) return radius;
    return std::max(std::min(area.width, area.height) * 0.5f, 0.0f);
}

void VirtualJoystick::Drag(const Rect& area, Vec2 canvasPoint) {
    RectTransform* h = handle.Get();
    // Saved on the first Drag only: later calls would save the moved handle.
    if (!dragging_ && h) handleRest_ = h->anchoredPosition;
    dragging_ = true;
    const float r = RadiusIn(area);
    Vec2 v{0.0f};
    if (r > 0) {
        v = (canvasPoint - area.center()) / r;
        const float len = glm::length(v);
        // Negated so that a NaN length enters too and becomes zero; 1.5 is cut to 1.
        if (!(len <= 1.0f)) v = len > 0 && std::isfinite(len) ? v / len : Vec2(0.0f);
    }
    value_ = v;
    if (h) h->anchoredPosition = handleRest_ + v * r;
}

void VirtualJoystick::Release() {
    if (dragging_)
        if (RectTransform* h = handle.Get()) h->anchoredPosition = handleRest_;
    dragging_ = false;
    value_ = Vec2(0.0f);
}

} // namespace engine
