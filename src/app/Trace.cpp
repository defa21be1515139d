#include "app/Trace.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/services/Log.h"

namespace app {

Trace::~Trace() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// The standard streams by name. Writing through our own descriptor keeps one file offset with
// the shell's: a second open of /dev/stdout would get its own, and output around ours could
// overwrite the trace when stdout is a file.
int StandardStream(const std::filesystem::path& file) {
    const std::string s = file.string();
    if (s == "/dev/stdout" || s == "/dev/fd/1" || s == "/proc/self/fd/1") return 1;
    if (s == "/dev/stderr" || s == "/dev/fd/2" || s == "/proc/self/fd/2") return 2;
    return -1;
}

} // namespace

bool Trace::Open(const std::filesystem::path& file, std::string* error) {
    int fd = -1;
    if (const int stream = StandardStream(file); stream >= 0) {
        fd = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
    } else {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        // A regular file starts empty; a fifo or device is a stream and is left as it is.
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
            if (error) *error = "cannot empty " + file.string() + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
    }
    if (fd < 0) {
        if (error) *error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    failed_ = false;
    return true;
}

void Trace::Line(const engine::Json& line) {
    if (fd_ < 0) return;
    // One write per line on an O_APPEND descriptor: nothing sits in a buffer when the process dies.
    const std::string text = engine::DumpJson(line, -1) + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!failed_) engine::Log::Error(std::string("trace: write failed: ") + std::strerror(errno));
            failed_ = true;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void Trace::SceneSwitch(long long frame, std::string_view scene) {
    Line(engine::Json{{"frame", frame}, {"scene", std::string(scene)}});
}

void Trace::Dump(long long frame, engine::Json dump) {
    engine::Json line = engine::Json::object();
    line["frame"] = frame;
    line["dump"] = std::move(dump);
    Line(line);
}

} // namespace app
