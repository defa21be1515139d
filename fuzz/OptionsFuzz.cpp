// The options loader on arbitrary bytes: it never fails, and what it makes of them is written
// back and read again unchanged and without a warning.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > engine::Options::kMaxFileBytes) return 0; // refused before parsing
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> warnings;
    const engine::PlayerOptions options = engine::ParseOptions(text, &warnings);

    std::vector<std::string> again;
    if (!(engine::ParseOptions(engine::OptionsToJson(options), &again) == options) || !again.empty())
        __builtin_trap();
    return 0;
}
