#include "platform/ui/Dropdown.h"

#include <algorithm>

namespace engine {

void Dropdown::Describe(TypeBuilder<Dropdown>& t) {
    t.Field("options", &Dropdown::options)
        .Field("value", &Dropdown::value_)
        .Field("onValueChanged", &Dropdown::onValueChanged)
        .Method("SetValue", &Dropdown::SetValue)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide);
}

int Dropdown::Fit(int index) const {
    if (options.empty()) return 0;
    return std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValueWithoutNotify(int index) { value_ = Fit(index); }

void Dropdown::SetValue(int index) {
    const int before = value();
    value_ = Fit(index);
    if (value_ == before) return;
    const int now = value_;
    const Arg arg = Arg::Int(now);
    InvokeAll(onValueChanged, &arg);
    const auto listeners = listeners_; // a listener may add or remove listeners
    for (const auto& fn : listeners) fn(now);
}

void Dropdown::AddListener(std::function<void(int)> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

} // namespace engine
