/*
 * Turns a click into calls: Click checks that the button takes input, runs the bound scene
 * actions, then the code listeners. The state for drawing starts from the same check, so a locked
 * button both looks disabled and refuses clicks. Key names become key ids in SetKeys, which Awake
 * feeds with the names already in the field.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/services/Log.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiSystem.h"

namespace engine {

void Button::Describe(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable)
        .Field("onClick", &Button::onClick)
        .Field("keys", &Button::keys)
        .Field("normalColor", &Button::normalColor)
        .Field("highlightedColor", &Button::highlightedColor)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor)
        .Field("targetGraphic", &Button::targetGraphic)
        .Field("fadeDuration", &Button::fadeDuration)
        .Method("Click", &Button::Click);
}

void Button::AddListener(std::function<void()> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

bool Button::IsInteractable() const {
    return isActiveAndEnabled() && interactable && CanvasGroup::InteractableInHierarchy(gameObject());
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    InvokeAll(onClick);
    // A copy: a listener may add or remove listeners.
    const auto listeners = listeners_;
    for (const auto& fn : listeners) fn();
    return true;
}

Button::State Button::state() const {
    if (!IsInteractable()) return State::Disabled;
    // Without a UiSystem the button reads as Normal. Pressed is asked first, so it wins when the
    // button is hovered too.
    const UiSystem* ui = UiSystem::Find(gameObject().world());
    if (ui && ui->IsPressed(*this)) return State::Pressed;
    if (ui && ui->IsHovered(*this)) return State::Highlighted;
    return State::Normal;
}

void Button::SetKeys(std::vector<std::string> names) {
    keys = std::move(names);
    // remove_if only moves the kept names to the front; the erase below cuts off the tail, so
    // "Return", "", "Escape" ends as two names.
    const auto empty = std::remove_if(keys.begin(), keys.end(), [](const std::string& k) { return k.empty(); });
    if (empty != keys.end()) {
        Log::Error(gameObject().Path() + ": Button.keys: empty key name ignored");
        keys.erase(empty, keys.end());
    }
    keyIds_ = ResolveUiKeys(keys, gameObject().Path() + ": Button.keys");
}

void Button::Awake() { SetKeys(std::move(keys)); }

} // namespace engine
