/*
 * Answers how the groups on an object and its ancestors act together. The three queries share one
 * walk from the object up to the root, and each passes a callback that says whether to go on: the
 * two yes-or-no queries stop at the first no, while alpha multiplies all the way up.
 */
#include "platform/ui/CanvasGroup.h"

#include <algorithm>

namespace engine {
namespace {

template <class Fn>
void ForEachGroup(const SceneObject& object, Fn&& fn) {
    // The components walked in place: a list of them would be a heap call each click and paint.
    const TypeInfo& type = TypeOf<CanvasGroup>();
    for (const Transform* t = &object.transform(); t; t = t->parent())
        for (const auto& c : t->gameObject().components()) {
            // The type test must come before the static_cast, which checks nothing itself.
            if (c->IsDestroyed() || !c->Type().IsA(type)) continue;
            const auto* g = static_cast<const CanvasGroup*>(c.get());
            if (g->enabled() && !fn(*g)) return;
        }
}

} // namespace

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
    t.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

bool CanvasGroup::InteractableInHierarchy(const SceneObject& object) {
    bool result = true;
    // The assigned value is also the callback's answer: a false ends the walk, so no group higher
    // up can overwrite it.
    ForEachGroup(object, [&](const CanvasGroup& g) { return result = g.interactable; });
    return result;
}

bool CanvasGroup::BlocksRaycastsInHierarchy(const SceneObject& object) {
    bool result = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { return result = g.blocksRaycasts; });
    return result;
}

float CanvasGroup::AlphaInHierarchy(const SceneObject& object) {
    float result = 1;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        // Clamped per group, so alphas of 2 and 0.5 give 0.5, not 1.
        result *= std::clamp(g.alpha, 0.0f, 1.0f);
        return true;
    });
    return result;
}

} // namespace engine
