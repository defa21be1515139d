/*
 * Awake turns the button name and key names into ids for later use; an empty button name is logged
 * and leaves the id at 0.
 */
#include "platform/ui/HoldButton.h"

#include "platform/services/Log.h"

namespace engine {

void HoldButton::Describe(TypeBuilder<HoldButton>& t) {
    t.Field("button", &HoldButton::button).Field("keys", &HoldButton::keys);
}

void HoldButton::Awake() {
    if (button.empty()) Log::Error(gameObject().Path() + ": HoldButton.button: empty; it holds nothing");
    else buttonId_ = InternName(button);
    keyIds_ = ResolveUiKeys(keys, gameObject().Path() + ": HoldButton.keys");
}

} // namespace engine
