/*
 * Turns the key names written on UI controls into interned ids, each with a flag telling a gamepad
 * button from a keyboard key. The polling calls at the end use that flag to pick the button or the
 * key query, so a key must be resolved before it is polled.
 */
#include "platform/ui/UiKeys.h"

#include "platform/input/InputBindings.h"
#include "platform/input/VirtualInput.h"
#include "platform/services/Log.h"

namespace engine {

bool ResolveUiKey(std::string_view name, UiKey* out) {
    constexpr std::string_view kPad = "gamepad:";
    if (name.starts_with(kPad)) {
        const std::string_view button = name.substr(kPad.size());
        // The match is exact, case included, but the id is interned from the whole name, so the
        // prefix stays part of it.
        for (std::size_t b = 0; b < std::size_t(GamepadButton::Count); ++b)
            if (NameOf(GamepadButton(b)) == button) {
                *out = {InternName(name), true};
                return true;
            }
        return false;
    }
    // On failure `out` is left as it was.
    if (!VirtualInput::IsKeyName(name)) return false;
    *out = {InternName(name), false};
    return true;
}

std::vector<UiKey> ResolveUiKeys(const std::vector<std::string>& names, std::string_view where) {
    std::vector<UiKey> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) {
        UiKey k;
        // The order of the names is kept, and so are duplicates.
        if (ResolveUiKey(name, &k)) keys.push_back(k);
        else
            Log::Error(std::string(where) + ": unknown key \"" + name +
                       "\" ignored (key names in docs/input.md, gamepad buttons as \"gamepad:A\")");
    }
    return keys;
}

bool UiKeyDown(const VirtualInput& input, UiKey key) {
    return key.gamepad ? input.GetButtonDown(key.id) : input.GetKeyDown(key.id);
}

bool UiKeyHeld(const VirtualInput& input, UiKey key) {
    return key.gamepad ? input.GetButton(key.id) : input.GetKey(key.id);
}

} // namespace engine
