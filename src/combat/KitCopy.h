#pragma once
#include "platform/scene/Reflect.h"
#include "platform/services/Json.h"

// Put on every copy the weapon kit makes (projectile, muzzle flash, shell, impact effect): which
// template it came from, so the pool can hand it out again, and when it ends by itself.
class KitCopy : public engine::Component {
    TRIFORM_COMPONENT(KitCopy, engine::Component)
public:
    const engine::Json* source = nullptr;
    double endAt = -1; // game time; below 0: the copy ends only when told
    bool idle = false;  // waiting in the pool

    void Update() override;
};
