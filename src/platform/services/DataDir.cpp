#include "platform/services/DataDir.h"

#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "platform/services/Log.h"

namespace engine::DataDir {
namespace {

struct State {
    std::filesystem::path path;
    bool ready = false;     // exists, or creating it failed and was reported
};

State& GetState() {
    static State state;
    return state;
}

std::filesystem::path HomeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return {};
}

std::filesystem::path DefaultPath() {
    // The XDG rules say a relative value is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "triform";
    std::filesystem::path home = HomeDir();
    if (!home.empty()) return home / ".local" / "share" / "triform";
    Log::Warning("DataDir: no home folder; keeping data in ./triform-data");
    return std::filesystem::current_path() / "triform-data";
}

} // namespace

void Set(std::filesystem::path path) {
    State& s = GetState();
    s.path = std::move(path);
    s.ready = false;
}

const std::filesystem::path& Get() {
    State& s = GetState();
    if (s.path.empty()) s.path = DefaultPath();
    if (!s.ready) {
        s.ready = true;
        std::error_code ec;
        std::filesystem::create_directories(s.path, ec);
        if (ec || !std::filesystem::is_directory(s.path, ec))
            Log::Error("DataDir: cannot create " + s.path.string() + ": " +
                       (ec ? ec.message() : std::string("not a directory")));
    }
    return s.path;
}

} // namespace engine::DataDir
