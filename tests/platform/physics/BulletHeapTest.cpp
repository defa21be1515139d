// Bullet's blocks are kept by size and handed out again; large ones and foreign ones go to malloc.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/physics/BulletHeap.h"

using namespace engine::bt;

TEST(BulletHeap, AFreedBlockIsHandedOutAgainForTheSameSizeAndNeverForALargerOne) {
    void* a = BulletHeapAllocate(100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    BulletHeapFree(a);
    const BulletHeapStats before = BulletHeapCounts();
    void* b = BulletHeapAllocate(100);
    EXPECT_EQ(b, a) << "the block freed last comes back first";
    EXPECT_EQ(BulletHeapCounts().reused, before.reused + 1);
    EXPECT_EQ(BulletHeapCounts().fromMalloc, before.fromMalloc);
    BulletHeapFree(b);
    // A request one size class up does not get the smaller block.
    void* c = BulletHeapAllocate(200);
    EXPECT_NE(c, a);
    BulletHeapFree(c);
}

TEST(BulletHeap, BlocksInUseNeverOverlapAcrossSlabsAndSizes) {
    // More than one slab of each size, all alive at once: every block must be whole and apart.
    const std::size_t sizes[] = {1, 31, 32, 33, 64, 200, 2048};
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (std::size_t size : sizes)
        for (int i = 0; i < 300; ++i) {
            auto* p = static_cast<unsigned char*>(BulletHeapAllocate(size));
            ASSERT_NE(p, nullptr);
            for (std::size_t k = 0; k < size; ++k) p[k] = static_cast<unsigned char>(blocks.size());
            blocks.push_back({p, size});
        }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t k = 0; k < blocks[i].second; ++k)
            ASSERT_EQ(blocks[i].first[k], static_cast<unsigned char>(i)) << "block " << i << " was overwritten";
    for (auto& [p, size] : blocks) BulletHeapFree(p);
}

TEST(BulletHeap, LargeAndForeignBlocksGoBackToMalloc) {
    const BulletHeapStats before = BulletHeapCounts();
    void* large = BulletHeapAllocate(1 << 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(BulletHeapCounts().fromMalloc, before.fromMalloc + 1);
    BulletHeapFree(large); // to free(), not to a free list
    void* again = BulletHeapAllocate(1 << 16);
    EXPECT_EQ(BulletHeapCounts().fromMalloc, before.fromMalloc + 2) << "large blocks are not kept";
    EXPECT_EQ(BulletHeapCounts().reused, before.reused);
    BulletHeapFree(again);
    // A block Bullet had from malloc before the heap was installed is freed to malloc (under the
    // sanitizers a wrong free would be reported here), and is never handed out.
    void* foreign = std::malloc(64);
    BulletHeapFree(foreign);
    BulletHeapFree(nullptr);
}

TEST(BulletHeap, InstalledItServesBulletsOwnAllocations) {
    InstallBulletHeap();
    InstallBulletHeap(); // twice changes nothing
    void* a = btAlignedAlloc(48, 16);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    btAlignedFree(a);
    const BulletHeapStats before = BulletHeapCounts();
    void* b = btAlignedAlloc(48, 16);
    EXPECT_EQ(b, a);
    EXPECT_EQ(BulletHeapCounts().reused, before.reused + 1);
    btAlignedFree(b);
}
