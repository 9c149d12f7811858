// The store arena gives back to the system the slabs whose blocks are all free, keeps the rest
// and their contents, and carves from the given-back slabs again; the allocator routes the
// requests of a thread inside a scope to it and frees its blocks wherever they are freed.
#include "CMemoryArenaScope.h"
#include "CMemoryBlockArena.h"
#include "CMemoryBlockPoolAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>

using lumo::CMemoryArenaScope;
using lumo::CMemoryBlockArena;
using lumo::CMemoryBlockPoolAllocator;

namespace {

long long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Blocks of one class filled with a pattern of their own, as records would be.
std::vector<void*> takeFilled(CMemoryBlockArena& arena, unsigned classIndex, int count)
{
    std::vector<void*> blocks;
    const size_t size = (classIndex + 1) * 16;
    for (int i = 0; i < count; ++i) {
        void* block = arena.take(classIndex);
        if (block == nullptr)
            break;
        std::memset(block, 0x5A ^ (i & 0xFF), size);
        blocks.push_back(block);
    }
    return blocks;
}

bool holdsPattern(const void* block, size_t size, int i)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    return std::all_of(bytes, bytes + size, [&](unsigned char b) { return b == (0x5A ^ (i & 0xFF)); });
}

} // namespace

// A class of small records (192 bytes) and the largest class, each taken by the MB (8 MB each),
// freed whole and released: the pages go back to the system and a second take reuses the same
// slabs, reading zeros, without reserving more.
TEST(MemoryBlockArena, ReleasedSlabsGiveTheirPagesBackAndAreReused)
{
    struct Case {
        unsigned classIndex;
        int blocks;
    };
    for (const Case c : {Case{11, 40000}, Case{254, 2000}, Case{0, 130000}}) {
        SCOPED_TRACE(c.classIndex);
        static CMemoryBlockArena arena; // never unmapped: a static, as the allocator's is
        const size_t size = (c.classIndex + 1) * 16;
        const long long before = residentBytes();
        std::vector<void*> blocks = takeFilled(arena, c.classIndex, c.blocks);
        ASSERT_EQ(blocks.size(), size_t(c.blocks));
        const int slabs = arena.getSlabsInUse();
        const long long held = residentBytes() - before;
        EXPECT_GE(held, static_cast<long long>(size) * c.blocks * 9 / 10) << "the blocks are resident";
        for (void* block : blocks)
            arena.giveBack(block, static_cast<unsigned char>(c.classIndex));

        const size_t given = arena.releaseFreeSlabs();
        EXPECT_EQ(given, size_t(slabs) * CMemoryBlockArena::SlabBytes);
        EXPECT_EQ(arena.getSlabsInUse(), 0);
        const long long fallen = before + held - residentBytes();
        EXPECT_GE(fallen, static_cast<long long>(given) * 9 / 10) << "resident size falls by what was given";

        std::vector<void*> again;
        for (int i = 0; i < c.blocks; ++i) {
            void* block = arena.take(c.classIndex);
            ASSERT_NE(block, nullptr);
            const auto* bytes = static_cast<const unsigned char*>(block);
            ASSERT_TRUE(std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; }));
            ASSERT_EQ(bytes[-1], c.classIndex) << "tagged with its class";
            again.push_back(block);
        }
        EXPECT_EQ(arena.getSlabsInUse(), slabs);
        const auto slabsOf = [](const std::vector<void*>& taken) {
            std::vector<uintptr_t> slabs;
            for (void* block : taken)
                slabs.push_back(reinterpret_cast<uintptr_t>(block) / CMemoryBlockArena::SlabBytes);
            std::sort(slabs.begin(), slabs.end());
            slabs.erase(std::unique(slabs.begin(), slabs.end()), slabs.end());
            return slabs;
        };
        EXPECT_EQ(slabsOf(again), slabsOf(blocks)) << "the given-back slabs are carved again";
        for (void* block : again)
            arena.giveBack(block, static_cast<unsigned char>(c.classIndex));
        arena.releaseFreeSlabs();
    }
}

// One block still held in every fourth slab: those slabs stay whole, with the held blocks'
// contents and the free blocks taken again before any new slab; the rest are given back.
TEST(MemoryBlockArena, SlabWithABlockInUseIsKept)
{
    static CMemoryBlockArena arena;
    constexpr unsigned Class = 3;
    const size_t size = (Class + 1) * 16;
    const int perSlab = static_cast<int>((CMemoryBlockArena::SlabBytes - CMemoryBlockArena::SlabLead) / (size + 16));
    std::vector<void*> blocks = takeFilled(arena, Class, perSlab * 40);
    ASSERT_EQ(arena.getSlabsInUse(), 40);
    std::vector<int> kept;
    for (int i = 0; i < static_cast<int>(blocks.size()); ++i) {
        if (i % (4 * perSlab) == perSlab / 2)
            kept.push_back(i);
        else
            arena.giveBack(blocks[i], Class);
    }
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(arena.releaseFreeSlabs(), size_t(30) * CMemoryBlockArena::SlabBytes);
    EXPECT_EQ(arena.getSlabsInUse(), 10);
    for (int i : kept)
        EXPECT_TRUE(holdsPattern(blocks[i], size, i)) << i;

    // The kept slabs' free blocks serve the next takes.
    std::vector<void*> again = takeFilled(arena, Class, 10 * (perSlab - 1));
    EXPECT_EQ(arena.getSlabsInUse(), 10);
    for (void* block : again)
        arena.giveBack(block, Class);
    for (int i : kept)
        arena.giveBack(blocks[i], Class);
    EXPECT_EQ(arena.releaseFreeSlabs(), size_t(10) * CMemoryBlockArena::SlabBytes);
    EXPECT_EQ(arena.getSlabsInUse(), 0);
}

// Blocks freed by another thread while releases run: a slab goes only when all its blocks were
// in hand, so every block ends on a list or given back, and the last release takes all.
TEST(MemoryBlockArena, FreesRacingAReleaseLoseNothing)
{
    static CMemoryBlockArena arena;
    constexpr unsigned Class = 7;
    std::vector<void*> blocks = takeFilled(arena, Class, 50000);
    const int slabs = arena.getSlabsInUse();
    std::thread freer([&] {
        for (void* block : blocks)
            arena.giveBack(block, Class);
    });
    size_t given = 0;
    for (int i = 0; i < 200; ++i)
        given += arena.releaseFreeSlabs();
    freer.join();
    given += arena.releaseFreeSlabs();
    EXPECT_EQ(given, size_t(slabs) * CMemoryBlockArena::SlabBytes);
    EXPECT_EQ(arena.getSlabsInUse(), 0);
}

// Through the allocator: inside a scope a request comes from the arena and counts as a pool
// block of its class; outside it, or above the largest class, it does not; a block freed on
// another thread, or after the scope, goes back to the arena, and the release gives it back.
TEST(MemoryBlockArena, ScopeRoutesPoolRequestsToTheStoreArena)
{
    if (CMemoryBlockPoolAllocator::SystemAllocOnly)
        GTEST_SKIP() << "every request is a system block in this build";
    CMemoryBlockArena& arena = CMemoryArenaScope::arena();
    const int slabsBefore = arena.getSlabsInUse();
    void* outside = CMemoryBlockPoolAllocator::allocmem(100);
    EXPECT_FALSE(arena.contains(outside));
    const long long inUse = CMemoryBlockPoolAllocator::getBytesInUse();
    std::vector<void*> inside;
    void* large = nullptr;
    {
        CMemoryArenaScope scope;
        {
            CMemoryArenaScope nested;
        }
        for (int i = 0; i < 20000; ++i)
            inside.push_back(CMemoryBlockPoolAllocator::allocmem(100));
        large = CMemoryBlockPoolAllocator::allocmem(5000);
        std::thread other([&] {
            void* block = CMemoryBlockPoolAllocator::allocmem(100);
            EXPECT_FALSE(arena.contains(block)) << "a scope holds for its own thread only";
            CMemoryBlockPoolAllocator::freemem_inner(block);
        });
        other.join();
    }
    for (void* block : inside) {
        ASSERT_TRUE(arena.contains(block));
        ASSERT_EQ(CMemoryBlockPoolAllocator::usableSize(block), 112u);
    }
    EXPECT_FALSE(arena.contains(large));
    EXPECT_EQ(CMemoryBlockPoolAllocator::getBytesInUse() - inUse, 20000 * 112 + 5000);
    void* after = CMemoryBlockPoolAllocator::allocmem(100);
    EXPECT_FALSE(arena.contains(after)) << "the scope has ended";

    const int slabs = arena.getSlabsInUse();
    ASSERT_GE(slabs - slabsBefore, 20000 / 512);
    std::thread freer([&] {
        for (void* block : inside)
            CMemoryBlockPoolAllocator::freemem_inner(block);
    });
    freer.join();
    EXPECT_GE(CMemoryArenaScope::releaseFreeMemory(), size_t(slabs - slabsBefore - 1) * CMemoryBlockArena::SlabBytes);
    EXPECT_LE(arena.getSlabsInUse(), slabsBefore);
    EXPECT_EQ(CMemoryBlockPoolAllocator::getBytesInUse() - inUse, 5000 + 112) << "large and after are held";
    for (void* block : {outside, large, after})
        CMemoryBlockPoolAllocator::freemem_inner(block);
}
