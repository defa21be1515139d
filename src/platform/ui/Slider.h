#pragma once
#include <functional>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/BoundAction.h"

namespace engine {

class Slider : public Component {
    TRIFORM_COMPONENT(Slider, Component)
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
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

    static void Describe(TypeBuilder<Slider>& t);

private:
    float Fit(float v) const;
    bool Store(float v); // true when the value changed

    float value_ = 0;
    std::vector<std::function<void(float)>> listeners_;
};

} // namespace engine
