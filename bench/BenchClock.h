#pragma once
// The clocks the frame benches read: this thread's CPU time (what the main thread spent,
// whatever else the machine runs) and the steady wall clock, both in seconds.
#include <time.h>

#include <chrono>

namespace bench {

inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace bench
