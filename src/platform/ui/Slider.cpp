#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Slider::Describe(TypeBuilder<Slider>& t) {
    t.Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("value", &Slider::value_)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Method("SetValue", &Slider::SetValue);
}

float Slider::Fit(float v) const {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (!wholeNumbers) return v;
    float whole = std::round(v);
    if (whole > hi) whole = std::floor(hi);
    if (whole < lo) whole = std::ceil(lo);
    return whole >= lo && whole <= hi ? whole : v; // no whole number in range: keep the clamped one
}

float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    return span == 0 ? 0.0f : (value() - minValue) / span;
}

bool Slider::Store(float v) {
    if (std::isnan(v)) return false;
    const float before = value();
    value_ = Fit(v);
    return value_ != before;
}

void Slider::SetValueWithoutNotify(float v) { Store(v); }

void Slider::SetValue(float v) {
    if (!Store(v)) return;
    const float now = value_;
    const Arg arg = Arg::Float(now);
    InvokeAll(onValueChanged, &arg);
    const auto listeners = listeners_; // a listener may add or remove listeners
    for (const auto& fn : listeners) fn(now);
}

void Slider::AddListener(std::function<void(float)> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

} // namespace engine
