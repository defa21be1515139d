#pragma once
// What the kernel counts for the calling thread, read before and after a frame: its CPU time,
// the wall clock, the pages it faulted in (minor: memory touched for the first time or given
// back and touched again; major: read from disk) and the times the scheduler took it off the
// CPU (involuntary) or it waited (voluntary). CPU beyond a frame's instructions is mostly these.
#include <sys/resource.h>

#include "BenchClock.h"

namespace bench {

struct ThreadCounters {
    double cpu = 0, wall = 0; // seconds
    long minorFaults = 0, majorFaults = 0, preempted = 0, waited = 0;

    static ThreadCounters Now() {
        ThreadCounters c;
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        c.minorFaults = u.ru_minflt;
        c.majorFaults = u.ru_majflt;
        c.preempted = u.ru_nivcsw;
        c.waited = u.ru_nvcsw;
        c.cpu = ThreadCpuSeconds();
        c.wall = WallSeconds();
        return c;
    }
    ThreadCounters operator-(const ThreadCounters& o) const {
        ThreadCounters d;
        d.cpu = cpu - o.cpu;
        d.wall = wall - o.wall;
        d.minorFaults = minorFaults - o.minorFaults;
        d.majorFaults = majorFaults - o.majorFaults;
        d.preempted = preempted - o.preempted;
        d.waited = waited - o.waited;
        return d;
    }
};

} // namespace bench
