#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/BoundAction.h"
#include "platform/ui/RectTransform.h"

namespace engine {

struct PointerState;

class Slider : public Component {
    TRIFORM_COMPONENT(Slider, Component)
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    // Placed from the value, left to right: the fill spans 0..value of its parent's width, the
    // handle's anchors sit at the value.
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    // Each bound call receives the new value as its argument (in place of any stored one).
    std::vector<BoundAction> onValueChanged;

    // Always within the range (bounds given in either order), whole when wholeNumbers is set;
    // a value loaded from a file or left behind by a range change is fitted on the way out.
    float value() const { return Fit(value_); }
    // 0 at minValue, 1 at maxValue.
    float normalizedValue() const;
    // Notifies only when the fitted value differs from the current one; NaN is ignored.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

    void AddListener(std::function<void(float)> listener);
    void RemoveAllListeners() { listeners_.clear(); }

    // Moves the fill and handle to the value (done on every change; the drawer also calls it, so
    // direct edits of the range show).
    void UpdateVisuals();
    // A pointer that goes down on the slider (the topmost element under it is the slider or below
    // it) drags the value along the slider's width until it goes up.
    void Start() override;
    void Update() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Slider>& t);

private:
    float Fit(float v) const;
    bool Store(float v); // true when the value changed

    bool DragWith(const PointerState& pointer, bool pressed, std::int64_t id);
    bool Over(Vec2 windowPixels) const;

    float value_ = 0;
    bool dragging_ = false;
    std::int64_t dragPointer_ = 0; // -1 the mouse, else the finger id
    std::vector<std::function<void(float)>> listeners_;
};

} // namespace engine
