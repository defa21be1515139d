#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace Log {
// One line each, "[info] text" and so on, to stderr (and to the file set below). Control
// characters and bytes that are not UTF-8 come out escaped (\n, \t, \x1b), so no text can
// start a line of its own; captures record the escaped text too.
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
// An info line for the log file and captures only: for reports repeated every frame, whose
// caller echoes one now and then with Info.
void InfoOffStderr(std::string_view text);
// Also append every line to this file; an empty path stops that. False if it cannot be opened.
bool SetFile(const std::filesystem::path& path);
} // namespace Log

// While alive, lines are recorded here and kept off stderr. Every live capture
// records every line, so a helper's capture does not hide lines from a test's.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    bool Contains(LogLevel level, std::string_view text) const; // substring match
    int Count(LogLevel level, std::string_view text) const;
    void Clear() { lines_.clear(); }

private:
    friend void RecordLogLine(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
};

} // namespace engine
