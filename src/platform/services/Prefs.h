#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/services/Json.h"

namespace engine {

// Reads a prefs document: a JSON object of 32-bit integers. `out` always receives
// the usable members (none for text that is not an object). Returns false, with a
// reason, when anything was wrong, including members dropped for not being integers.
bool ParsePrefs(std::string_view text, std::map<std::string, int, std::less<>>& out, std::string* error);

namespace Prefs {
inline constexpr std::size_t kMaxFileBytes = 1 << 20;

// Stored in <data dir>/prefs.json, read on first use and whenever the data dir has
// changed since; every change is written through at once (kept in memory only while another
// game holds the data dir, see DataDir::Writable).
bool HasKey(std::string_view key);
int GetInt(std::string_view key, int fallback = 0);
void SetInt(std::string_view key, int value);
void DeleteAll();
void Reload();
Json Snapshot();
} // namespace Prefs

} // namespace engine
