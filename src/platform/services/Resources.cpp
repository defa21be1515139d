#include "platform/services/Resources.h"

#include <cstdlib>
#include <system_error>

#include "platform/services/Files.h"
#include "platform/services/Log.h"

namespace engine::Resources {
namespace {

std::filesystem::path& StoredRoot() {
    static std::filesystem::path root;
    return root;
}

std::filesystem::path DefaultRoot() {
    if (const char* env = std::getenv("TRIFORM_ASSETS"); env && *env) return env;
    std::error_code ec;
#ifdef TRIFORM_ASSET_DIR
    if (std::filesystem::is_directory(TRIFORM_ASSET_DIR, ec)) return TRIFORM_ASSET_DIR;
#endif
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path() / "assets";
    return std::filesystem::current_path(ec) / "assets";
}

bool Refused(std::string_view relativePath) {
    if (relativePath.empty()) {
        Log::Error("Resources: empty path refused");
        return true;
    }
    if (relativePath.find('\0') != std::string_view::npos) {
        Log::Error("Resources: path with a NUL byte refused");
        return true;
    }
    std::filesystem::path p(relativePath);
    if (p.is_absolute() || p.has_root_path()) {
        Log::Error("Resources: absolute path refused: " + std::string(relativePath));
        return true;
    }
    for (const auto& part : p) {
        if (part == "..") {
            Log::Error("Resources: path leaving the assets folder refused: " + std::string(relativePath));
            return true;
        }
    }
    return false;
}

} // namespace

void SetRoot(std::filesystem::path root) { StoredRoot() = std::move(root); }

const std::filesystem::path& Root() {
    auto& root = StoredRoot();
    if (root.empty()) root = DefaultRoot();
    return root;
}

std::optional<std::filesystem::path> Resolve(std::string_view relativePath) {
    if (Refused(relativePath)) return std::nullopt;
    std::filesystem::path full = Root() / std::filesystem::path(relativePath);
    std::error_code ec;
    if (!std::filesystem::exists(full, ec)) {
        Log::Error("Resources: missing " + std::string(relativePath) + " (" + full.string() + ")");
        return std::nullopt;
    }
    return full;
}

std::optional<std::string> LoadText(std::string_view relativePath, std::size_t maxBytes) {
    std::optional<std::filesystem::path> full = Resolve(relativePath);
    if (!full) return std::nullopt;
    std::string error;
    std::optional<std::string> text = ReadFileLimited(*full, maxBytes, &error);
    if (!text) Log::Error("Resources: cannot load " + std::string(relativePath) + ": " + error);
    return text;
}

} // namespace engine::Resources
