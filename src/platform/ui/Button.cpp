#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/services/Log.h"
#include "platform/ui/CanvasGroup.h"

namespace engine {

void Button::Describe(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable)
        .Field("onClick", &Button::onClick)
        .Field("keys", &Button::keys)
        .Field("normalColor", &Button::normalColor)
        .Field("highlightedColor", &Button::highlightedColor)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor)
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

void Button::Awake() {
    const auto empty = std::remove_if(keys.begin(), keys.end(), [](const std::string& k) { return k.empty(); });
    if (empty == keys.end()) return;
    Log::Error(gameObject().Path() + ": Button.keys: empty key name ignored");
    keys.erase(empty, keys.end());
}

} // namespace engine
