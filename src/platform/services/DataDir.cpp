#include "platform/services/DataDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/services/BackgroundWriter.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"

namespace engine::DataDir {
namespace {

struct State {
    std::filesystem::path path;
    bool ready = false;     // exists, or creating it failed and was reported
    int lockFd = -1;        // held open (and flocked) while this folder is ours
    bool writable = true;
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

void Unlock(State& s) {
    if (s.lockFd >= 0) ::close(s.lockFd);
    s.lockFd = -1;
    s.writable = true;
}

// One game per folder: two writing the same progress file lose each other's purchases.
void Lock(State& s) {
    const std::filesystem::path lockFile = s.path / ".lock";
    s.lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (s.lockFd < 0) {
        // A folder we cannot create files in fails every save with its own line anyway.
        Log::Warning("DataDir: cannot lock " + s.path.string() + ": " + std::strerror(errno));
        return;
    }
    int rc;
    do rc = ::flock(s.lockFd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        // Nobody else of ours writes here now, so any temp file is a crash's leftover.
        RemoveStaleTempFiles(s.path);
        RemoveStaleTempFiles(s.path / "screenshots");
        return;
    }
    const int why = errno;
    ::close(s.lockFd);
    s.lockFd = -1;
    if (why == EWOULDBLOCK) {
        s.writable = false;
        Log::Warning("DataDir: " + s.path.string() +
                     " is in use by another running game; this one will not save progress or settings");
    } else {
        Log::Warning("DataDir: cannot lock " + s.path.string() + ": " + std::strerror(why));
    }
}

} // namespace

void Set(std::filesystem::path path) {
    // Writes asked for in the old folder land there, under its lock, before it is let go.
    BackgroundWriter::Shared().Wait();
    State& s = GetState();
    Unlock(s);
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
        else
            Lock(s);
    }
    return s.path;
}

bool Writable() {
    Get();
    return GetState().writable;
}

} // namespace engine::DataDir
