#pragma once
#include "platform/scene/Reflect.h"

// The hidden forms and transition models load active so that the character's skin is painted on
// them before the first frame (the skinning pass reaches only active objects); this hides its
// object at the end of that first frame's updates, before anything is drawn, and then goes, so a
// later form change can show the object again.
class HideAfterSkinning : public engine::Component {
    TRIFORM_COMPONENT(HideAfterSkinning, engine::Component)
public:
    void LateUpdate() override;
    static void Describe(engine::TypeBuilder<HideAfterSkinning>&) {}
};
