/*
 * Turns paths relative to the assets folder into full paths or file contents. Each request is
 * first checked by RefusalOf, then joined to Root() and tested for existence; contents are read
 * under a byte limit. Resolve and LoadText log what goes wrong, while Read hands the reason to its
 * caller. They share one stored root, worked out when Root() is first called and kept until
 * SetRoot replaces it.
 */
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
    // A variable that is set but empty counts as unset. Otherwise its value is taken as it is,
    // without testing that the folder exists.
    if (const char* env = std::getenv("TRIFORM_ASSETS"); env && *env) return env;
    std::error_code ec;
#ifdef TRIFORM_ASSET_DIR
    if (std::filesystem::is_directory(TRIFORM_ASSET_DIR, ec)) return TRIFORM_ASSET_DIR;
#endif
    // On Linux this link names the running executable, so /opt/game/run gives /opt/game/assets.
    // Where it cannot be read, the working directory is used.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path() / "assets";
    return std::filesystem::current_path(ec) / "assets";
}

// Why a path may not be used, or nothing when it may.
std::optional<std::string> RefusalOf(std::string_view relativePath) {
    if (relativePath.empty()) return "empty path refused";
    // System calls end a path at the first NUL, so the file opened would not be the one named by
    // the full text.
    if (relativePath.find('\0') != std::string_view::npos) return "path with a NUL byte refused";
    std::filesystem::path p(relativePath);
    // Joining an absolute path with operator/ would replace the root instead of extending it.
    if (p.is_absolute() || p.has_root_path())
        return "absolute path refused, paths must stay inside the assets folder: " + std::string(relativePath);
    // Compares whole components: "a/../b" is refused although it stays inside, while "a..b/c"
    // passes.
    for (const auto& part : p)
        if (part == "..") return "path refused, paths must stay inside the assets folder: " + std::string(relativePath);
    return std::nullopt;
}

bool Refused(std::string_view relativePath) {
    auto why = RefusalOf(relativePath);
    if (why) Log::Error("Resources: " + *why);
    return why.has_value();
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

std::optional<std::string> Read(std::string_view relativePath, std::size_t maxBytes, std::string* why,
                                bool* unavailable) {
    // Reset first, so a caller reusing the flag never sees the answer of an earlier call.
    if (unavailable) *unavailable = false;
    auto fail = [&](std::string reason, bool gone) -> std::optional<std::string> {
        if (why) *why = std::move(reason);
        if (unavailable) *unavailable = gone;
        return std::nullopt;
    };
    if (auto refusal = RefusalOf(relativePath)) return fail(*refusal, true);
    const std::filesystem::path full = Root() / std::filesystem::path(relativePath);
    std::error_code ec;
    if (!std::filesystem::exists(full, ec)) return fail("missing (" + full.string() + ")", true);
    std::string error;
    std::optional<std::string> text = ReadFileLimited(full, maxBytes, &error);
    if (!text) return fail(error, false);
    return text;
}

std::optional<std::string> LoadText(std::string_view relativePath, std::size_t maxBytes) {
    std::optional<std::filesystem::path> full = Resolve(relativePath);
    // Resolve has already logged the reason, so a second message here would report the same
    // failure twice.
    if (!full) return std::nullopt;
    std::string error;
    std::optional<std::string> text = ReadFileLimited(*full, maxBytes, &error);
    if (!text) Log::Error("Resources: cannot load " + std::string(relativePath) + ": " + error);
    return text;
}

} // namespace engine::Resources
