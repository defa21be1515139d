#include "TestWorld.h"

#include <filesystem>
#include <fstream>

#include "platform/scene/SceneLoader.h"
#include "platform/services/Json.h"

bool TestWorld::Load(std::string_view json, std::string_view name) {
    const auto dir = std::filesystem::temp_directory_path() / "triform-testworld";
    std::filesystem::create_directories(dir);
    const auto file = dir / std::string(name);
    std::ofstream(file) << json;
    return world.scenes().LoadNow(file.string());
}
