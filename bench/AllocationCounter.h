#pragma once
// Counts the program's heap allocations, so a benchmark can show that steady frames make none.
// Include it in exactly one file of a program (a benchmark, the test suite): it replaces the global operator new
// (gAllocations) and glibc's malloc, calloc, realloc and the aligned allocations (gHeapCalls:
// those of C and C++ code alike, Bullet's own, operator new's and aligned new's included).
// With gRecordAllocationSites set, each heap call also keeps its call stack (the first
// kMaxAllocationSites of them), so a bench can say which code allocated.
#include <execinfo.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

inline std::atomic<long long> gAllocations{0};
inline std::atomic<long long> gHeapCalls{0};
inline thread_local long long tHeapCalls = 0; // this thread's share of gHeapCalls

constexpr int kAllocationSiteDepth = 16;
constexpr int kMaxAllocationSites = 65536;
struct AllocationSite {
    void* frames[kAllocationSiteDepth];
    int depth;
};
inline std::atomic<bool> gRecordAllocationSites{false};
inline AllocationSite gAllocationSites[kMaxAllocationSites];
inline std::atomic<int> gAllocationSiteCount{0};

// backtrace() loads its unwinder on first use, which allocates: call this before recording.
inline void PrepareAllocationSites() {
    void* frames[2];
    backtrace(frames, 2);
}

inline void CountHeapCall() {
    ++gHeapCalls;
    ++tHeapCalls;
    if (!gRecordAllocationSites.load(std::memory_order_relaxed)) return;
    static thread_local bool inside = false; // backtrace may allocate: that is not the caller's
    if (inside) return;
    inside = true;
    const int i = gAllocationSiteCount.fetch_add(1);
    if (i < kMaxAllocationSites) gAllocationSites[i].depth = backtrace(gAllocationSites[i].frames, kAllocationSiteDepth);
    inside = false;
}

// Under the address sanitizer malloc is the sanitizer's own: only operator new is counted there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCountsMalloc = false;
#else
constexpr bool kCountsMalloc = true;
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) noexcept {
    CountHeapCall();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    CountHeapCall();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    CountHeapCall();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    CountHeapCall();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    CountHeapCall();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    CountHeapCall();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

// GCC cannot see that these pair with each other.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++gAllocations;
    if (!kCountsMalloc) CountHeapCall();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The nothrow forms too: under the sanitizer its own would pair with the free above and be
// reported as a mismatch (std::stable_sort's buffer takes one).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++gAllocations;
    if (!kCountsMalloc) CountHeapCall();
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
