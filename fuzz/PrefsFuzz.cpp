// The prefs loader on arbitrary bytes, plus the store's write-and-reload round trip.
#include <cstdint>
#include <string>

#include "platform/services/Json.h"
#include "platform/services/Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > engine::Prefs::kMaxFileBytes) return 0; // refused before parsing
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::map<std::string, int, std::less<>> values;
    std::string error;
    if (!engine::ParsePrefs(text, values, &error) && error.empty()) __builtin_trap();

    // What survives must be written back and read again unchanged.
    engine::Json doc = engine::Json::object();
    for (const auto& [key, value] : values) doc[key] = value;
    std::map<std::string, int, std::less<>> again;
    if (!engine::ParsePrefs(engine::DumpJson(doc), again, &error) || again != values) __builtin_trap();
    return 0;
}
