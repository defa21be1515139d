#include "platform/ui/RectTransform.h"

#include "platform/ui/Canvas.h"

namespace engine {

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
}

Rect RectTransform::RectIn(const Rect& parent) const {
    const Vec2 origin{parent.x, parent.y};
    const Vec2 size{parent.width, parent.height};
    const Vec2 lo = origin + anchorMin * size;
    const Vec2 hi = origin + anchorMax * size;
    const Vec2 extent = (hi - lo) + sizeDelta;
    const Vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
    const Vec2 corner = pivotAt - extent * pivot;
    return {corner.x, corner.y, extent.x, extent.y};
}

namespace {

// The rect of `t`, laid out from `top` (the root canvas's transform, or null: an empty rect at the
// origin above the root) down. Recursion instead of a list of the chain: this runs per frame.
Rect LaidOut(const Transform& t, const Transform* top, const Canvas* canvas) {
    if (&t == top) return canvas->rect();
    const Rect parent = t.parent() ? LaidOut(*t.parent(), top, canvas) : Rect{};
    const auto* rt = t.gameObject().GetComponent<RectTransform>();
    return rt ? rt->RectIn(parent) : parent;
}

} // namespace

Rect RectTransform::WorldRect() const {
    // The topmost canvas sets the space; nested canvases lay out like any other element.
    const Transform* top = nullptr;
    const Canvas* canvas = nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (const Canvas* c = t->gameObject().GetComponent<Canvas>()) {
            top = t;
            canvas = c;
        }
    return LaidOut(transform(), top, canvas);
}

} // namespace engine
