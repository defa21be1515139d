#pragma once
#include <array>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/services/Options.h"

namespace engine {
class Button;
class Dropdown;
class Image;
class Slider;
class Text;
} // namespace engine

// The settings screen (the main menu's and the pause panel's): its controls show the player's
// options and every change goes to engine::Options at once, which applies and stores it.
// The controls are found by name below the panel, as scripts/gameplay/settings_panel.py lays
// them out: a page per tab under "Pages" (tab buttons under "Tabs", same names), a row per
// option named by its key holding a "Slider" (percent), a "Toggle" button (its Label
// reads ON or OFF) or a "Dropdown"; a percent row's "Value" label shows the number. "Defaults"
// puts every option back, "Back" closes the panel (Escape too, as its keys say).
class SettingsPanel : public engine::Component {
    TRIFORM_COMPONENT(SettingsPanel, engine::Component)
public:
    // "Bindings" is the key list's own page (BindingsPage), with no option rows.
    static constexpr std::array<const char*, 6> kTabs = {"Sound", "Camera", "Controls", "Display", "Accessibility",
                                                         "Bindings"};

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void ShowTab(int index);
    int tab() const { return tab_; }
    void Defaults();
    void Close();

    static void Describe(engine::TypeBuilder<SettingsPanel>& t);

private:
    struct Row {
        const engine::OptionField* field = nullptr;
        engine::Slider* slider = nullptr;
        engine::Text* value = nullptr;
        engine::Button* toggle = nullptr;
        engine::Text* toggleText = nullptr;
        engine::Image* toggleImage = nullptr;
        engine::Dropdown* dropdown = nullptr;
    };
    void Show(const engine::PlayerOptions& options);
    void Change(const Row& row, int value);

    std::vector<Row> rows_;
    std::array<engine::SceneObject*, kTabs.size()> pages_{};
    std::array<engine::Image*, kTabs.size()> tabImages_{};
    std::array<engine::Text*, kTabs.size()> tabTexts_{};
    int tab_ = 0;
    int listener_ = 0;
    bool showing_ = false; // putting values into the controls: their change events are ours
};
