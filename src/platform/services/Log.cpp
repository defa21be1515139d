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

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 (overlong forms,
// surrogates and values past U+10FFFF are not well-formed).
std::size_t Utf8SequenceLength(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else
        return 0;
    if (s.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

void AppendHexEscape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
}

// Every entry is one line that cannot pass for another: control characters (C1 ones too)
// and bytes that are not UTF-8 are written as escapes.
void AppendEscaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            out.push_back('\\');
            out.push_back(c == '\n' ? 'n' : c == '\r' ? 'r' : 't');
            ++i;
        } else if (const std::size_t n = c >= 0x80 ? Utf8SequenceLength(text.substr(i)) : 0;
                   n > 0 && !(c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            // Bytes of a C1 control (U+0080 to U+009F) are escaped one by one like the rest.
            const std::size_t count = n > 0 ? n : 1;
            for (std::size_t k = 0; k < count; ++k) AppendHexEscape(out, static_cast<unsigned char>(text[i + k]));
            i += count;
        }
    }
}

void Emit(LogLevel level, std::string_view raw, bool toStderr = true) {
    std::string line = Prefix(level);
    const std::size_t start = line.size();
    AppendEscaped(line, raw);
    line.push_back('\n');
    const std::string_view text = std::string_view(line).substr(start, line.size() - start - 1);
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
