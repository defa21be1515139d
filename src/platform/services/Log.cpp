#include "platform/services/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

void RecordLogLine(LogLevel level, std::string_view text);

namespace {

// One lock guards the capture list and the log file, so a capture coming or
// going while another thread logs never sees a half-updated list.
std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> captures;
    return captures;
}
int& LogFd() {
    static int fd = -1;
    return fd;
}

const char* Prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "[info] ";
    case LogLevel::Warning: return "[warning] ";
    case LogLevel::Error: return "[error] ";
    }
    return "[?] ";
}

void WriteAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // nowhere left to report a failing log
        done += static_cast<std::size_t>(n);
    }
}

void Emit(LogLevel level, std::string_view text, bool toStderr = true) {
    std::string line = Prefix(level);
    line.append(text);
    line.push_back('\n');
    std::lock_guard lock(LogMutex());
    if (LogFd() >= 0) WriteAll(LogFd(), line);
    if (!Captures().empty()) {
        RecordLogLine(level, text);
        return;
    }
    if (toStderr) std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

// Called with the lock held.
void RecordLogLine(LogLevel level, std::string_view text) {
    for (LogCapture* c : Captures()) c->lines_.push_back({level, std::string(text)});
}

namespace Log {
void Info(std::string_view text) { Emit(LogLevel::Info, text); }
void Warning(std::string_view text) { Emit(LogLevel::Warning, text); }
void Error(std::string_view text) { Emit(LogLevel::Error, text); }
void InfoOffStderr(std::string_view text) { Emit(LogLevel::Info, text, false); }

bool SetFile(const std::filesystem::path& path) {
    int fd = -1;
    if (!path.empty()) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
    }
    std::lock_guard lock(LogMutex());
    if (LogFd() >= 0) ::close(LogFd());
    LogFd() = fd;
    return true;
}
} // namespace Log

LogCapture::LogCapture() {
    std::lock_guard lock(LogMutex());
    Captures().push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(LogMutex());
    auto& list = Captures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    return Count(level, text) > 0;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(text) != std::string::npos;
    }));
}

} // namespace engine
