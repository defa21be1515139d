#pragma once
#include <filesystem>

namespace engine::DataDir {

// Where the player's data lives. An empty path goes back to the default:
// $XDG_DATA_HOME/triform, else $HOME/.local/share/triform.
void Set(std::filesystem::path path);
// Opens the folder on first use after each Set: creates it (a failure is logged once), locks
// it for this process (flock on ".lock") and, holding the lock, removes temp files that a
// crash left behind. The lock goes with the next Set or the process.
const std::filesystem::path& Get();
// False while another running game holds the folder's lock: this run then writes nothing there
// (no progress, no preferences), so the other game's progress is not overwritten. Said once, in
// one warning, when the folder is opened.
bool Writable();

} // namespace engine::DataDir
