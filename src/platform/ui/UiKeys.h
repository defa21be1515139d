#pragma once
// Key names on UI controls: a keyboard key ("Return", "Escape", as in docs/input.md) or a gamepad
// button ("gamepad:A", "gamepad:Start"), which SdlInput publishes as virtual buttons of that name.
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Message.h"

namespace engine {

class VirtualInput;

struct UiKey {
    NameId id = 0;
    bool gamepad = false; // a virtual button, not a key
};

// False for a name that is neither.
bool ResolveUiKey(std::string_view name, UiKey* out);
// Interns `names`; each unknown one gives one [error] naming `where` and is left out.
std::vector<UiKey> ResolveUiKeys(const std::vector<std::string>& names, std::string_view where);

bool UiKeyDown(const VirtualInput& input, UiKey key);
bool UiKeyHeld(const VirtualInput& input, UiKey key);

} // namespace engine
