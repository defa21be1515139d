#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/BoundAction.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiKeys.h"

namespace engine {

class Button : public Component {
    TRIFORM_COMPONENT(Button, Component)
public:
    bool interactable = true;
    std::vector<BoundAction> onClick;
    // Key names that click it ("Return", "gamepad:A"); read in Awake, changed later with SetKeys.
    // A key bound to several buttons clicks only the topmost of those active and interactable.
    std::vector<std::string> keys;

    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    // The image the state colours tint; none tints the Image on the button's own object.
    Ref<Image> targetGraphic;
    // Seconds a change of state colour takes (real time, so paused menus fade too); 0 snaps.
    float fadeDuration = 0.1f;

    // Code listeners run after the bound actions. RemoveAllListeners leaves the bound ones.
    void AddListener(std::function<void()> listener);
    void RemoveAllListeners() { listeners_.clear(); }

    // True when the button would take a click now: active, enabled, interactable, and no
    // CanvasGroup above it locks it.
    bool IsInteractable() const;
    // Runs the bound actions in order, then the code listeners. False (nothing run) when the
    // button does not take clicks now; the caller decides what to log.
    bool Click();

    enum class State { Normal, Highlighted, Pressed, Disabled };
    // For the drawer: Disabled when it takes no clicks, Pressed under the pointer that went down on
    // it, Highlighted under a hovering mouse, else Normal.
    State state() const;

    void SetKeys(std::vector<std::string> names);
    const std::vector<UiKey>& keyIds() const { return keyIds_; }

    // Drops empty and unknown key names with an error line: nothing could ever press them.
    void Awake() override;

    static void Describe(TypeBuilder<Button>& t);

private:
    std::vector<std::function<void()>> listeners_;
    std::vector<UiKey> keyIds_;
};

} // namespace engine
