#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/BoundAction.h"

namespace engine {

class Dropdown : public Component {
    TRIFORM_COMPONENT(Dropdown, Component)
public:
    std::vector<std::string> options;
    // Each bound call receives the new index as its argument (in place of any stored one).
    std::vector<BoundAction> onValueChanged;

    // The selected index, always a valid one (0 with no options), also after options change.
    int value() const { return Fit(value_); }
    // Notifies only when the fitted index differs from the current one.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);

    void AddListener(std::function<void(int)> listener);
    void RemoveAllListeners() { listeners_.clear(); }

    // Whether the option list is open, for the drawer.
    bool expanded() const { return expanded_; }
    void Show() { expanded_ = true; }
    void Hide() { expanded_ = false; }

    static void Describe(TypeBuilder<Dropdown>& t);

private:
    int Fit(int index) const;

    int value_ = 0;
    bool expanded_ = false;
    std::vector<std::function<void(int)>> listeners_;
};

} // namespace engine
