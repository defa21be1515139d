#pragma once
// Writes whole files on a worker thread, so a save's write and fsyncs never hold up a frame.
// Writes run one at a time in the order they were asked for. A write asked for while an earlier
// one to the same file still waits its turn replaces that one's text (only the newest text
// matters); one asked for while that file is being written waits and goes after it.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

class BackgroundWriter {
public:
    // (path, text, error) -> written; the default is WriteFileAtomic.
    using WriteFn = std::function<bool(const std::filesystem::path&, std::string_view, std::string*)>;

    explicit BackgroundWriter(WriteFn write = {});
    ~BackgroundWriter(); // finishes every write asked for, then stops the thread
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // The process's writer for saves and settings.
    static BackgroundWriter& Shared();

    // `who` starts the error line of a failed write ("SaveLoad").
    void Write(std::filesystem::path path, std::string text, std::string who = "Files");
    // The same, copied into the buffers of a finished write: once as many writes have been in
    // flight as now, asking for one makes no heap call on the caller's thread.
    void WriteCopy(std::string_view path, std::string_view text, std::string_view who);
    // Returns once every write asked for so far has finished. True when none of them failed
    // since the last Wait (each failure is logged as it happens).
    bool Wait();

    // Writes done and requests folded into a waiting one, since the start.
    std::uint64_t written() const;
    std::uint64_t coalesced() const;

private:
    struct Job {
        std::string path;
        std::string text;
        std::string who;
    };
    void Run();
    void Queue(std::string_view path, std::string_view text, std::string_view who);

    WriteFn write_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::vector<Job> queue_; // oldest first
    std::vector<Job> spare_; // finished jobs, their buffers kept for the next
    bool busy_ = false, stop_ = false, failed_ = false;
    std::uint64_t written_ = 0, coalesced_ = 0;
    std::thread thread_; // started on the first write
};

} // namespace engine
