#pragma once
#include <vector>

#include "platform/scene/Reflect.h"

namespace engine {

class CanvasGroup;
class RectTransform;
class Text;
class VirtualJoystick;

// Sizes and fades the on-screen touch controls (sticks, buttons) listed in `controls` by the
// player's options: each control and everything drawn on it grows or shrinks by the size, and its
// place moves away from or towards the screen corner it is anchored to by the same factor, so a
// corner's cluster keeps its shape and its gaps; the opacity multiplies the control's own
// CanvasGroup (one is added when it has none). Takes the scene's layout as 100 % when it wakes and
// follows every later change of the options at once.
class OnScreenControls : public Component {
    TRIFORM_COMPONENT(OnScreenControls, Component)
public:
    std::vector<Ref<SceneObject>> controls;

    // The player's size and opacity (fractions, clamped to the settings screen's ranges), for every
    // HUD in the process.
    static void SetPlayerLook(float size, float opacity);
    static float PlayerSize();
    static float PlayerOpacity();

    void Awake() override;
    void Update() override;

    static void Describe(TypeBuilder<OnScreenControls>& t);

private:
    void Keep(SceneObject& control);
    void Apply();

    struct Placed {
        Ref<RectTransform> rect;
        Vec2 size, position;
    };
    struct Label {
        Ref<Text> text;
        int fontSize;
    };
    struct Stick {
        Ref<VirtualJoystick> stick;
        float radius;
    };
    struct Fade {
        Ref<CanvasGroup> group;
        float alpha;
    };
    std::vector<Placed> placed_;
    std::vector<Label> labels_;
    std::vector<Stick> sticks_;
    std::vector<Fade> fades_;
    unsigned applied_ = ~0u; // the look serial last applied
};

} // namespace engine
