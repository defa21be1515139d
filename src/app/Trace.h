#pragma once
// The run's trace: one compact JSON object per line, written as the run goes so a crash keeps
// every line before it.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/services/Json.h"

namespace app {

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // A regular file starts empty; /dev/stdout and /dev/stderr write to the inherited streams;
    // anything else (a fifo, a device) is written as a stream.
    bool Open(const std::filesystem::path& file, std::string* error);
    bool IsOpen() const { return fd_ >= 0; }

    void SceneSwitch(long long frame, std::string_view scene);
    void Dump(long long frame, engine::Json dump);
    void Line(const engine::Json& line);

private:
    int fd_ = -1;
    bool failed_ = false; // reported once
};

} // namespace app
