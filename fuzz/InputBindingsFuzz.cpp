// The input bindings file on arbitrary bytes: a refusal says which entry, and accepted bindings
// keep their numbers in the documented ranges.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input/InputBindings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto bindings = engine::InputBindings::Parse(text, &why);
    if (!bindings) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    if (!(bindings->deadZone >= 0.0f && bindings->deadZone <= 0.9f)) __builtin_trap();
    if (!(bindings->mouseSensitivity > 0.0f && bindings->mouseSensitivity <= 10.0f)) __builtin_trap();
    for (const auto& a : bindings->axes)
        if (engine::NameOf(a.name).empty()) __builtin_trap();
    for (const auto& b : bindings->buttons)
        if (engine::NameOf(b.name).empty()) __builtin_trap();
    return 0;
}
