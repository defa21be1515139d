#pragma once
// The game state as one JSON object, for --dump, --dump-every and tests. The shape is
// documented in docs/interfaces.md.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/services/Json.h"

namespace engine {
class SceneObject;
class World;
} // namespace engine

namespace app {

// "scene", "time", "GameManager", "SaveData", "prefs", and "objects" when `watch` is not empty.
engine::Json StateDump(engine::World& world, const std::vector<std::string>& watch);
// One watched object: "active", "position", "rotation", "components"; null for no object.
engine::Json ObjectDump(const engine::SceneObject* object);
// Pretty-printed, written atomically.
bool WriteDump(const std::filesystem::path& file, const engine::Json& dump, std::string* error);

} // namespace app
