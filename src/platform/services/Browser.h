#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine::Browser {

// Opens an http:// or https:// address in the desktop's browser. Anything else,
// or an address holding spaces or control characters, is refused with a warning.
// Returns false when refused or when the browser could not be started.
bool Open(std::string_view url);

// Replaces the launcher (xdg-open) with `launcher`; an empty function restores it.
void SetLauncherForTests(std::function<bool(const std::string&)> launcher);

// True for the addresses Open accepts.
bool IsOpenableUrl(std::string_view url);

} // namespace engine::Browser
