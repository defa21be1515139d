#include "platform/ui/RectTransform.h"

#include <vector>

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

Rect RectTransform::WorldRect() const {
    // Collect the chain up to the top once, so deep trees cost one walk.
    std::vector<const SceneObject*> chain;
    for (const Transform* t = &transform(); t; t = t->parent()) chain.push_back(&t->gameObject());

    // The topmost canvas sets the space; nested canvases lay out like any other element.
    std::size_t start = chain.size();
    Rect rect;
    for (std::size_t i = chain.size(); i-- > 0;)
        if (const Canvas* canvas = chain[i]->GetComponent<Canvas>()) {
            rect = canvas->rect();
            start = i;
            break;
        }
    if (start == 0) return rect; // this object is the root canvas
    for (std::size_t i = start; i-- > 0;)
        if (const RectTransform* rt = chain[i]->GetComponent<RectTransform>()) rect = rt->RectIn(rect);
    return rect;
}

} // namespace engine
