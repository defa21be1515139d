/*
 * Queues whole-file writes and carries them out on one worker thread. Callers go through Queue,
 * which under the mutex either replaces the text of a waiting job or adds a new one, then wakes
 * Run. Run takes jobs from the front, writes them with the mutex released and puts their buffers
 * on the spare list for Queue to use again.
 */
#include "platform/services/BackgroundWriter.h"

#include "platform/services/Files.h"
#include "platform/services/Log.h"

namespace engine {

BackgroundWriter::BackgroundWriter(WriteFn write) : write_(std::move(write)) {
    if (!write_)
        write_ = [](const std::filesystem::path& p, std::string_view text, std::string* error) {
            return WriteFileAtomic(p, text, error);
        };
}

BackgroundWriter::~BackgroundWriter() {
    {
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

BackgroundWriter& BackgroundWriter::Shared() {
    static BackgroundWriter writer;
    return writer;
}

void BackgroundWriter::Write(std::filesystem::path path, std::string text, std::string who) {
    Queue(path.native(), text, who);
}

void BackgroundWriter::WriteCopy(std::string_view path, std::string_view text, std::string_view who) {
    Queue(path, text, who);
}

void BackgroundWriter::Queue(std::string_view path, std::string_view text, std::string_view who) {
    {
        std::lock_guard lock(mutex_);
        for (Job& waiting : queue_)
            if (waiting.path == path) {
                // The job keeps its place in the queue and its first who; only the text changes.
                waiting.text.assign(text);
                ++coalesced_;
                return;
            }
        Job job;
        if (!spare_.empty()) {
            job = std::move(spare_.back());
            spare_.pop_back();
        }
        job.path.assign(path);
        // With room to spare, so the next text a little longer fits the same buffer.
        if (job.text.capacity() < text.size()) job.text.reserve(text.size() + text.size() / 2);
        job.text.assign(text);
        job.who.assign(who);
        queue_.push_back(std::move(job));
        // Started under the lock, so two first callers cannot both start a thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

bool BackgroundWriter::Wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    const bool ok = !failed_;
    // Cleared here, so a failure is reported by one Wait and not again by the next.
    failed_ = false;
    return ok;
}

std::uint64_t BackgroundWriter::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::uint64_t BackgroundWriter::coalesced() const {
    std::lock_guard lock(mutex_);
    return coalesced_;
}

void BackgroundWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return; // stopping, and nothing left to write
        Job job = std::move(queue_.front());
        queue_.erase(queue_.begin());
        // The job has left the queue but is not finished; busy_ keeps Wait from returning during
        // the unlocked write.
        busy_ = true;
        lock.unlock();
        std::string error;
        const bool ok = write_(std::filesystem::path(job.path), job.text, &error);
        if (!ok) Log::Error(job.who + ": cannot write " + job.path + ": " + error);
        lock.lock();
        spare_.push_back(std::move(job));
        busy_ = false;
        ++written_;
        if (!ok) failed_ = true;
        if (queue_.empty()) idle_.notify_all();
    }
}

} // namespace engine
