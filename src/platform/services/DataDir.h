#pragma once
#include <filesystem>

namespace engine::DataDir {

// Where the player's data lives. An empty path goes back to the default:
// $XDG_DATA_HOME/triform, else $HOME/.local/share/triform.
void Set(std::filesystem::path path);
// Creates the folder on first use after each Set; a failure is logged once.
const std::filesystem::path& Get();

} // namespace engine::DataDir
