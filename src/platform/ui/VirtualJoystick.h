#pragma once
#include <string>

#include "platform/scene/Reflect.h"
#include "platform/ui/RectTransform.h"

namespace engine {

// An on-screen stick: a pointer that goes down inside its area drags it, and it feeds the two
// virtual axes -1..1 by the drag's distance from the area's centre over `radius`, clamped to the
// unit circle; released, both go back to 0. The pointer may leave the area while it drags. The
// area needs an Image (or a raycast-target Text) to catch pointers.
class VirtualJoystick : public Component {
    TRIFORM_COMPONENT(VirtualJoystick, Component)
public:
    std::string horizontalAxis = "Horizontal"; // read in Awake
    std::string verticalAxis = "Vertical";     // read in Awake
    float radius = 0;                          // canvas units; 0 or less: half the area's shorter side
    Ref<RectTransform> handle;                 // moved by the drag, back to where it was on release

    Vec2 value() const { return value_; }
    bool dragging() const { return dragging_; }
    NameId horizontalId() const { return horizontalId_; }
    NameId verticalId() const { return verticalId_; }

    // The radius used on that area rect.
    float RadiusIn(const Rect& area) const;

    void Awake() override;
    void OnDisable() override { Release(); }

    static void Describe(TypeBuilder<VirtualJoystick>& t);

private:
    friend class UiSystem;
    void Drag(const Rect& area, Vec2 canvasPoint);
    void Release();

    NameId horizontalId_ = 0;
    NameId verticalId_ = 0;
    Vec2 value_{0.0f};
    Vec2 handleRest_{0.0f};
    bool dragging_ = false;
};

} // namespace engine
