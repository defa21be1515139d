#pragma once
#include <string>

#include "platform/scene/Reflect.h"

namespace engine {

// A mark on the minimap for this object (an enemy, a finish point, a checkpoint). Shown while the
// component is enabled and its object active.
class MinimapMarker : public Component {
    TRIFORM_COMPONENT(MinimapMarker, Component)
public:
    std::string icon; // sprite resource; empty draws a flat square of `color`
    Color color{1, 0, 0, 1};
    Vec2 size{12, 12};     // canvas units
    float fadeTime = 0.5f; // seconds (real time) a removal without `immediate` takes

    // Takes the mark off every minimap: at once when `immediate`, else after fading out over
    // fadeTime. The component is disabled afterwards; enabling it again shows the mark again.
    void RemoveMarker(bool immediate);
    // The same on an object's marker; false when the object carries none.
    static bool RemoveMarkerOf(SceneObject& object, bool immediate);

    bool fading() const { return fading_; }
    // 1 while shown, falling to 0 over a fade.
    float opacity() const { return opacity_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Describe(TypeBuilder<MinimapMarker>& t);

private:
    bool fading_ = false;
    float opacity_ = 1;
};

} // namespace engine
