#pragma once
#include "platform/scene/Reflect.h"

// Hides the pointer and keeps it locked, for scenes played with a mouse-look camera.
class CursorLockHide : public engine::Component {
    TRIFORM_COMPONENT(CursorLockHide, engine::Component)
public:
    void Start() override;
    void Update() override;
};
