#pragma once
#include "platform/scene/Reflect.h"

namespace engine {

// An axis-aligned rectangle in canvas units: origin at the canvas's lower-left corner, y up.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }
    bool operator==(const Rect&) const = default;
};

// 2D layout of a UI element inside its parent's rect. The anchors are fractions of the parent
// rect; sizeDelta is what the element adds to the anchor span; anchoredPosition places the pivot
// relative to the anchors' reference point (the anchor span sampled at the pivot).
class RectTransform : public Component {
    TRIFORM_COMPONENT(RectTransform, Component)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // This element's rect laid out from the given parent rect.
    Rect RectIn(const Rect& parent) const;
    // The rect in the space of the root canvas above it. Objects in between without a
    // RectTransform pass their parent's rect through; with no canvas above, the parent rect is
    // an empty one at the origin.
    Rect WorldRect() const;

    static void Describe(TypeBuilder<RectTransform>& t);
};

} // namespace engine
