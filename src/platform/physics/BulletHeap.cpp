#include "platform/physics/BulletHeap.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace engine::bt {
namespace {

constexpr std::size_t kGranule = 32;     // size classes step by this (keeps every block 16-aligned)
constexpr std::size_t kLargest = 2048;   // bigger requests (growing arrays) go to malloc
constexpr std::size_t kClasses = kLargest / kGranule;
constexpr std::size_t kBlocksPerSlab = 64;
constexpr std::size_t kSmallestSlab = 4096;

struct Slab {
    std::uintptr_t begin, end;
    std::size_t sizeClass;
};

struct FreeBlock {
    FreeBlock* next;
};

struct Heap {
    std::mutex mutex;
    FreeBlock* free[kClasses] = {};
    std::vector<Slab> slabs; // sorted by address
    BulletHeapStats stats;
};

// Never destroyed: Bullet objects in static storage may be freed after every destructor ran.
Heap& TheHeap() {
    static Heap* heap = new Heap;
    return *heap;
}

std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }
std::size_t BlockSize(std::size_t sizeClass) { return (sizeClass + 1) * kGranule; }

// The slab holding p, or null when p is not ours.
const Slab* SlabOf(const Heap& heap, std::uintptr_t p) {
    auto it = std::upper_bound(heap.slabs.begin(), heap.slabs.end(), p,
                               [](std::uintptr_t a, const Slab& s) { return a < s.begin; });
    if (it == heap.slabs.begin()) return nullptr;
    --it;
    return p < it->end ? &*it : nullptr;
}

// A new slab for the class, its blocks put on the free list; false when malloc fails.
bool Grow(Heap& heap, std::size_t sizeClass) {
    const std::size_t block = BlockSize(sizeClass);
    const std::size_t bytes = std::max(kSmallestSlab, block * kBlocksPerSlab) / block * block;
    auto* memory = static_cast<char*>(std::malloc(bytes));
    if (!memory) return false;
    ++heap.stats.fromMalloc;
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const Slab slab{begin, begin + bytes, sizeClass};
    heap.slabs.insert(std::upper_bound(heap.slabs.begin(), heap.slabs.end(), slab,
                                       [](const Slab& a, const Slab& b) { return a.begin < b.begin; }),
                      slab);
    for (std::size_t at = bytes; at >= block; at -= block) {
        auto* b = reinterpret_cast<FreeBlock*>(memory + at - block);
        b->next = heap.free[sizeClass];
        heap.free[sizeClass] = b;
    }
    return true;
}

void* Allocate(std::size_t size) { return BulletHeapAllocate(size); }
void Free(void* p) { BulletHeapFree(p); }

} // namespace

void* BulletHeapAllocate(std::size_t size) {
    Heap& heap = TheHeap();
    if (size > kLargest) {
        std::lock_guard lock(heap.mutex);
        ++heap.stats.fromMalloc;
        return std::malloc(size);
    }
    const std::size_t sizeClass = ClassOf(size);
    std::lock_guard lock(heap.mutex);
    if (!heap.free[sizeClass]) {
        if (!Grow(heap, sizeClass)) return nullptr;
    } else {
        ++heap.stats.reused;
    }
    FreeBlock* b = heap.free[sizeClass];
    heap.free[sizeClass] = b->next;
    return b;
}

void BulletHeapFree(void* p) {
    if (!p) return;
    Heap& heap = TheHeap();
    {
        std::lock_guard lock(heap.mutex);
        if (const Slab* slab = SlabOf(heap, reinterpret_cast<std::uintptr_t>(p))) {
            auto* b = static_cast<FreeBlock*>(p);
            b->next = heap.free[slab->sizeClass];
            heap.free[slab->sizeClass] = b;
            return;
        }
    }
    std::free(p); // a large block, or one Bullet had from malloc before we were installed
}

void InstallBulletHeap() {
    static std::once_flag once;
    std::call_once(once, [] {
        TheHeap();
        btAlignedAllocSetCustom(&Allocate, &Free);
    });
}

BulletHeapStats BulletHeapCounts() {
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    return heap.stats;
}

} // namespace engine::bt
