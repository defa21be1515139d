#pragma once
// Bullet's heap, kept between uses. Bullet allocates as bodies join its world and cross its tree:
// a broadphase proxy for every object added, a tree node for every leaf moved (its tree keeps
// only one spare node), shapes and bodies, pair arrays. Routed through here (Bullet's
// btAlignedAllocSetCustom), a freed block of a small size goes to a free list of its size and
// the next request of that size takes it, so steady play makes no heap call for Bullet once its
// peak has been seen. Large blocks (the growing arrays) go to malloc as before.
#include <cstddef>

namespace engine::bt {

// Routes Bullet's allocations here; idempotent. Blocks Bullet got from malloc before it was
// installed are told apart by their address and freed to malloc.
void InstallBulletHeap();

struct BulletHeapStats {
    long long fromMalloc = 0; // requests that went to malloc (a new slab, a large block)
    long long reused = 0;     // requests served from a free list
};
BulletHeapStats BulletHeapCounts();

// The allocator itself, for tests: Allocate(n) returns at least n bytes aligned to 16.
void* BulletHeapAllocate(std::size_t size);
void BulletHeapFree(void* p);

} // namespace engine::bt
