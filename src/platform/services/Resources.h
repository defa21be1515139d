#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::Resources {

// The assets folder. Default: $TRIFORM_ASSETS, else the source tree's assets
// folder when it exists, else ./assets beside the executable. An empty path
// goes back to the default.
void SetRoot(std::filesystem::path root);
const std::filesystem::path& Root();

// Paths are relative to Root(); absolute paths and ".." are refused. Every
// failure is logged as an error naming the path.
std::optional<std::filesystem::path> Resolve(std::string_view relativePath);
std::optional<std::string> LoadText(std::string_view relativePath, std::size_t maxBytes = 4 << 20);
// The same refusals and limits without logging, for loaders that report the fault in their own
// words (one line naming the scene and field). *unavailable tells a refused or missing path from
// a file that is there but unreadable or too large.
std::optional<std::string> Read(std::string_view relativePath, std::size_t maxBytes, std::string* why,
                                bool* unavailable = nullptr);

} // namespace engine::Resources
