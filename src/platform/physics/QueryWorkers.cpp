#include "platform/physics/QueryWorkers.h"

#include <algorithm>

namespace engine {

QueryWorkers::QueryWorkers(int threads) { Start(threads); }

QueryWorkers::~QueryWorkers() { Stop(); }

QueryWorkers& QueryWorkers::Shared() {
    static QueryWorkers pool(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kDefaultThreads));
    return pool;
}

void QueryWorkers::SetThreads(int threads) {
    std::lock_guard call(callMutex_);
    Stop();
    Start(threads);
}

void QueryWorkers::Start(int threads) {
    stopping_ = false;
    for (int i = 1; i < std::max(threads, 1); ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

void QueryWorkers::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

void QueryWorkers::RunChunks() {
    for (;;) {
        const std::size_t begin = next_.fetch_add(chunk_, std::memory_order_relaxed);
        if (begin >= count_) return;
        fn_(ctx_, begin, std::min(begin + chunk_, count_));
    }
}

void QueryWorkers::WorkerLoop() {
    unsigned long long seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            if (!open_) continue; // woke after the caller had done it all
            busy_.fetch_add(1, std::memory_order_relaxed);
        }
        RunChunks();
        busy_.fetch_sub(1, std::memory_order_release);
    }
}

void QueryWorkers::Run(std::size_t count, std::size_t chunk, Thunk fn, void* ctx) {
    if (count == 0) return;
    chunk = std::max<std::size_t>(chunk, 1);
    std::lock_guard call(callMutex_);
    // Waking a thread costs about as much as a few chunks: only as many as the work pays for.
    const std::size_t helpers = std::min(workers_.size(), count / (chunk * kChunksPerThread));
    if (helpers == 0) {
        fn(ctx, 0, count);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        fn_ = fn;
        ctx_ = ctx;
        count_ = count;
        chunk_ = chunk;
        next_.store(0, std::memory_order_relaxed);
        open_ = true;
        ++generation_;
    }
    if (helpers == workers_.size()) {
        wake_.notify_all();
    } else {
        for (std::size_t i = 0; i < helpers; ++i) wake_.notify_one();
    }
    RunChunks();
    // Every index is taken: wait only for the workers still on a chunk (microseconds; spinning
    // keeps this thread on its core and its cache warm), late wakers stay out.
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    for (int spins = 0; busy_.load(std::memory_order_acquire) != 0; ++spins)
        if (spins > 1000) std::this_thread::yield();
}

} // namespace engine
