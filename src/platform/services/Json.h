#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::ordered_json;

// Strict JSON; nullopt with a reason for bad text. Never throws. Nesting deeper
// than kMaxJsonDepth is refused, so hostile files cannot exhaust the stack later.
inline constexpr std::size_t kMaxJsonDepth = 256;
std::optional<Json> ParseJson(std::string_view text, std::string* error);

// indent < 0 gives one compact line. Invalid UTF-8 in strings is replaced, not thrown.
std::string DumpJson(const Json& value, int indent = 4);

} // namespace engine
