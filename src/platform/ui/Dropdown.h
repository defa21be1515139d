#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/BoundAction.h"
#include "platform/ui/Text.h"

namespace engine {

class Dropdown : public Component {
    TRIFORM_COMPONENT(Dropdown, Component)
public:
    std::vector<std::string> options;
    // Each bound call receives the new index as its argument (in place of any stored one).
    std::vector<BoundAction> onValueChanged;
    // Shows the chosen option; kept up to date.
    Ref<Text> captionText;
    // The open list: one row per option, itemHeight tall (0: the dropdown's own height).
    float itemHeight = 0;
    std::string listSprite = "gen:panel?r=12";
    Color listColor{0.10f, 0.13f, 0.21f, 1};
    Color itemColor{1, 1, 1, 0};
    Color selectedColor{0.95f, 0.65f, 0.09f, 1};
    Color itemTextColor{0.96f, 0.96f, 0.98f, 1};
    Color selectedTextColor{0.09f, 0.09f, 0.11f, 1};
    int itemFontSize = 0; // 0: the caption's size, else 36

    // The selected index, always a valid one (0 with no options), also after options change.
    int value() const { return Fit(value_); }
    // Notifies only when the fitted index differs from the current one.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);

    void AddListener(std::function<void(int)> listener);
    void RemoveAllListeners() { listeners_.clear(); }

    // Whether the option list is open.
    bool expanded() const { return expanded_; }
    // Opens the list as real UI objects, the last children of the root canvas (drawn and hit on
    // top of everything): a screen-wide catcher that closes it (also on Escape or gamepad B),
    // and a row Button per option that chooses it and closes the list.
    void Show();
    void Hide();
    void Toggle() { expanded_ ? Hide() : Show(); }
    // Puts the chosen option into captionText (after changing options from code).
    void RefreshShownValue();

    // A Button on the same object opens and closes the list.
    void Start() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Dropdown>& t);

private:
    int Fit(int index) const;
    void Choose(int index);

    Ref<SceneObject> list_;

    int value_ = 0;
    bool expanded_ = false;
    std::vector<std::function<void(int)>> listeners_;
};

} // namespace engine
