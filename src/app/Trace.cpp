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

bool Trace::Open(const std::filesystem::path& file, std::string* error) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    // Truncate only a file named as such: /dev/stdout redirected into a file is the caller's
    // stream, and it may already hold other output.
    struct stat st {};
    const bool stream = file.string().starts_with("/dev/") || file.string().starts_with("/proc/");
    if (!stream && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        if (error) *error = "cannot empty " + file.string() + ": " + std::strerror(errno);
        ::close(fd);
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
