#pragma once
// A small pool of threads for read-only work spread over an index range: the frame's batched
// scene queries. The calling thread works too and the call returns once every index is done, so
// nothing runs on the pool outside a call. Chunks are handed out dynamically; the work must write
// only results of its own indices, which keeps them the same whatever thread computes them.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class QueryWorkers {
public:
    // Threads used by a call, the caller included: at most `threads` (1 = no pool).
    explicit QueryWorkers(int threads);
    ~QueryWorkers();
    QueryWorkers(const QueryWorkers&) = delete;
    QueryWorkers& operator=(const QueryWorkers&) = delete;

    // The process's pool: one thread per core up to kDefaultThreads.
    static QueryWorkers& Shared();
    static constexpr int kDefaultThreads = 8;
    // Work for fewer than this many chunks a thread stays with fewer threads (none below two).
    static constexpr std::size_t kChunksPerThread = 4;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }
    // Restarts the pool with this many threads (at least 1); not while a call runs.
    void SetThreads(int threads);

    // work(begin, end) over [0, count) in chunks of `chunk`; returns when all are done.
    template <class Work>
    void ParallelFor(std::size_t count, std::size_t chunk, Work&& work) {
        auto thunk = [](void* ctx, std::size_t b, std::size_t e) { (*static_cast<Work*>(ctx))(b, e); };
        Run(count, chunk, thunk, &work);
    }

private:
    using Thunk = void (*)(void*, std::size_t, std::size_t);
    void Run(std::size_t count, std::size_t chunk, Thunk fn, void* ctx);
    void Start(int threads);
    void Stop();
    void WorkerLoop();
    void RunChunks();

    std::mutex callMutex_; // one call at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> workers_;
    unsigned long long generation_ = 0;
    bool stopping_ = false;
    bool open_ = false; // workers may still join the current call
    std::atomic<int> busy_{0}; // workers on the current call

    Thunk fn_ = nullptr;
    void* ctx_ = nullptr;
    std::size_t count_ = 0, chunk_ = 1;
    std::atomic<std::size_t> next_{0};
};

} // namespace engine
