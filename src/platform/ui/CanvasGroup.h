#pragma once
#include "platform/scene/Reflect.h"

namespace engine {

// Fades, locks or lets pointers through a whole UI subtree. Disabled groups have no effect.
class CanvasGroup : public Component {
    TRIFORM_COMPONENT(CanvasGroup, Component)
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    // False when a group on the object or any ancestor says not interactable.
    static bool InteractableInHierarchy(const SceneObject& object);
    // False when a group on the object or any ancestor lets pointers through.
    static bool BlocksRaycastsInHierarchy(const SceneObject& object);
    // Product of the alphas of every group on the object and its ancestors, 0..1.
    static float AlphaInHierarchy(const SceneObject& object);

    static void Describe(TypeBuilder<CanvasGroup>& t);
};

} // namespace engine
