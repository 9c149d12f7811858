#include "CCheckedObject.h"
#include "CLumoMemAllocator.h"
#include "CMemoryBlockPoolAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using lumo::CCheckedObject;
using lumo::CLumoMemAllocator;
using lumo::CMemoryBlockPool;
using lumo::CMemoryBlockPoolAllocator;

namespace {

bool isAligned16(const void* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

struct SizeCase {
    unsigned long size;
    unsigned char tag;
};

} // namespace

TEST(PoolAllocator, RequestSizeSelectsClassOrSystemBlock)
{
    const SizeCase cases[] = {
        {0, 0}, {1, 0}, {16, 0}, {17, 1}, {32, 1}, {33, 2}, {100, 6}, {2048, 127}, {4079, 254}, {4080, 254},
        {4081, 0xFF}, {5000, 0xFF}, {1 << 20, 0xFF},
    };
    for (const SizeCase& c : cases) {
        void* block = CMemoryBlockPoolAllocator::allocmem(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(isAligned16(block)) << c.size;
        EXPECT_EQ(CMemoryBlockPoolAllocator::tagOf(block), c.tag) << c.size;
        const unsigned long usable = CMemoryBlockPoolAllocator::usableSize(block);
        EXPECT_GE(usable, c.size);
        // The whole usable area is ours: write it end to end.
        std::memset(block, 0xA5, usable);
        CMemoryBlockPoolAllocator::freemem_inner(block);
    }
}

TEST(PoolAllocator, SystemBlockHeaderRecordsOffsetAndSize)
{
    auto* block = static_cast<unsigned char*>(CMemoryBlockPoolAllocator::allocmem(10000));
    const unsigned char offset = block[-10];
    EXPECT_LT(offset, 16);
    uint64_t size = 0;
    std::memcpy(&size, block - 9, sizeof size);
    EXPECT_EQ(size, 10000u);
    EXPECT_EQ(block[-1], 0xFF);
    // The distance from the allocation start to the offset byte lies within the 16 counting bytes.
    EXPECT_GE(block - 10 - offset + 16, block - 10);
    CMemoryBlockPoolAllocator::freemem_inner(block);
}

TEST(PoolAllocator, EveryClassGivesAlignedTaggedBlocks)
{
    std::vector<void*> blocks;
    for (unsigned long size = 0; size <= 4096; size += 7) {
        void* block = CMemoryBlockPoolAllocator::allocmem(size);
        ASSERT_TRUE(isAligned16(block)) << size;
        const unsigned char expected = size > 4080 ? 0xFF : static_cast<unsigned char>(CMemoryBlockPoolAllocator::sizeClass(size));
        ASSERT_EQ(CMemoryBlockPoolAllocator::tagOf(block), expected) << size;
        blocks.push_back(block);
    }
    for (void* b : blocks)
        CMemoryBlockPoolAllocator::freemem_inner(b);
}

TEST(PoolAllocator, FreedBlockIsTheNextOneHandedOut)
{
    if (CMemoryBlockPoolAllocator::SystemAllocOnly)
        GTEST_SKIP() << "every block comes from the system allocator in this build";
    for (unsigned long size : {8ul, 40ul, 1000ul, 4080ul}) {
        void* first = CMemoryBlockPoolAllocator::allocmem(size);
        void* other = CMemoryBlockPoolAllocator::allocmem(size);
        CMemoryBlockPoolAllocator::freemem_inner(first);
        EXPECT_EQ(CMemoryBlockPoolAllocator::allocmem(size), first) << size;
        CMemoryBlockPoolAllocator::freemem_inner(other);
        CMemoryBlockPoolAllocator::freemem_inner(first);
    }
}

TEST(PoolAllocator, ReallocCopiesTheSmallerSizeAndAlwaysMoves)
{
    void* fresh = CMemoryBlockPoolAllocator::reallocmem(nullptr, 50);
    EXPECT_EQ(CMemoryBlockPoolAllocator::tagOf(fresh), 3);
    CMemoryBlockPoolAllocator::freemem_inner(fresh);

    struct Case {
        unsigned long from, to, copied;
    };
    const Case cases[] = {
        {100, 40, 40},    // class 6 shrinks into class 2
        {100, 100, 100},  // same class still moves
        {40, 3000, 48},   // grows from class 2's 48 usable bytes
        {5000, 6000, 5000},
        {6000, 100, 100},
    };
    for (const Case& c : cases) {
        auto* old = static_cast<unsigned char*>(CMemoryBlockPoolAllocator::allocmem(c.from));
        const unsigned long oldUsable = CMemoryBlockPoolAllocator::usableSize(old);
        for (unsigned long i = 0; i < oldUsable; ++i)
            old[i] = static_cast<unsigned char>(i * 7 + 1);
        auto* moved = static_cast<unsigned char*>(CMemoryBlockPoolAllocator::reallocmem(old, c.to));
        EXPECT_NE(moved, old) << c.from << "->" << c.to;
        const unsigned long copied = std::min(oldUsable, c.to);
        EXPECT_EQ(copied, c.copied);
        for (unsigned long i = 0; i < copied; ++i)
            ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7 + 1)) << c.from << "->" << c.to << " at " << i;
        CMemoryBlockPoolAllocator::freemem_inner(moved);
    }
}

TEST(PoolAllocator, ChunksGrowByDoublingUpToTheirMaximum)
{
    struct Case {
        int size;
        int maxBlocks;
    };
    // Classes with a stride below 2048 bytes go to 128 blocks per chunk, the others to 64.
    for (const Case c : {Case{16, 128}, Case{2016, 128}, Case{2032, 64}, Case{4080, 64}}) {
        CMemoryBlockPool pool;
        pool.init(c.size, 9);
        EXPECT_EQ(pool.getStride(), c.size + 16);
        EXPECT_EQ(pool.getMaxBlocksPerChunk(), c.maxBlocks);

        // Drain the pool refill by refill: each refill hands out its first block and queues the rest.
        int expectedChunk = 1;
        for (int refill = 0; refill < 10; ++refill) {
            ASSERT_EQ(pool.getBlocksInNextChunk(), expectedChunk);
            void* first = pool.allocateBlocks();
            EXPECT_EQ(static_cast<unsigned char*>(first)[-1], 9);
            // The rest of the chunk was queued in ascending order, so it comes back most recent first.
            std::vector<unsigned char*> queued;
            while (void* b = pool.takeFree())
                queued.push_back(static_cast<unsigned char*>(b));
            for (size_t k = 0; k < queued.size(); ++k) {
                EXPECT_EQ(queued[k][-1], 9);
                EXPECT_EQ(queued[k] - static_cast<unsigned char*>(first), ptrdiff_t(queued.size() - k) * pool.getStride());
            }
            EXPECT_EQ(int(queued.size()) + 1, expectedChunk);
            expectedChunk = std::min(expectedChunk * 2, c.maxBlocks);
        }
    }
}

// The allocator's figure follows every block handed out and freed, a pool block by its class's
// size and a system block by its requested size, in every build: what the free lists keep for
// later is not in use.
TEST(PoolAllocator, CountsTheBytesInUseByClassAndRequest)
{
    const long long before = CMemoryBlockPoolAllocator::getBytesInUse();
    const struct {
        unsigned long size;
        long long counted;
    } requests[] = {{0, 16},    {1, 16},        {16, 16},         {17, 32},  {100, 112},
                    {3000, 3008}, {4080, 4080}, {4081, 4081}, {100000, 100000}};
    std::vector<void*> blocks;
    long long expected = 0;
    for (const auto& r : requests) {
        // Enough of each that the classes need chunks of their own.
        for (int i = 0; i < 300; ++i)
            blocks.push_back(CMemoryBlockPoolAllocator::allocmem(r.size));
        expected += 300 * r.counted;
    }
    EXPECT_EQ(CMemoryBlockPoolAllocator::getBytesInUse() - before, expected);

    // A moved block counts once, by its new size; a moved system block likewise.
    blocks.front() = CMemoryBlockPoolAllocator::reallocmem(blocks.front(), 200);
    blocks.back() = CMemoryBlockPoolAllocator::reallocmem(blocks.back(), 5000);
    EXPECT_EQ(CMemoryBlockPoolAllocator::getBytesInUse() - before, expected - 16 + 208 - 100000 + 5000);

    for (void* block : blocks)
        CMemoryBlockPoolAllocator::freemem_inner(block);
    EXPECT_EQ(CMemoryBlockPoolAllocator::getBytesInUse(), before);
}

TEST(PoolAllocator, CheckedObjectsComeFromThePoolOfTheirSize)
{
    struct Small : CCheckedObject {
        char bytes[24];
    };
    struct Large : CCheckedObject {
        char bytes[5000];
    };
    Small* s = new Small;
    Large* l = new Large;
    EXPECT_EQ(CMemoryBlockPoolAllocator::tagOf(s), 1);
    EXPECT_EQ(CMemoryBlockPoolAllocator::tagOf(l), 0xFF);
    delete s;
    delete l;
    Small* none = nullptr;
    delete none;
    CLumoMemAllocator::freemem(nullptr);
}

TEST(PoolAllocatorDeathTest, RequestThatCannotBeRepresentedAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(CMemoryBlockPoolAllocator::allocmem(~0ul - 3), "too large");
}

// Threads allocate, fill, hand blocks to each other and free them. A block handed out twice, or
// a free list corrupted by a race, shows up as a pattern overwritten by another owner.
TEST(PoolAllocator, ConcurrentAllocateAndFreeKeepBlocksExclusive)
{
    constexpr int Threads = 8;
    constexpr int Rounds = 20000;
    std::atomic<bool> failed{false};
    std::vector<std::atomic<void*>> mailboxes(Threads);
    for (auto& m : mailboxes)
        m.store(nullptr);

    auto worker = [&](int id) {
        std::mt19937 rng(1234 + id);
        std::vector<std::pair<unsigned char*, unsigned long>> held;
        for (int round = 0; round < Rounds && !failed.load(std::memory_order_relaxed); ++round) {
            const unsigned long size = rng() % 4200;
            auto* block = static_cast<unsigned char*>(CMemoryBlockPoolAllocator::allocmem(size));
            const unsigned char mark = static_cast<unsigned char>(id * 31 + round);
            std::memset(block, mark, size);
            held.emplace_back(block, size);
            if (held.size() > 64 || rng() % 3 == 0) {
                const size_t pick = rng() % held.size();
                auto [victim, victimSize] = held[pick];
                held[pick] = held.back();
                held.pop_back();
                for (unsigned long i = 1; i < victimSize; ++i)
                    if (victim[i] != victim[0]) {
                        failed = true;
                        break;
                    }
                // Free every other block on another thread.
                if (rng() % 2 == 0) {
                    void* previous = mailboxes[(id + 1) % Threads].exchange(victim);
                    if (previous != nullptr)
                        CMemoryBlockPoolAllocator::freemem_inner(previous);
                } else {
                    CMemoryBlockPoolAllocator::freemem_inner(victim);
                }
            }
        }
        for (auto& [block, size] : held)
            CMemoryBlockPoolAllocator::freemem_inner(block);
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back(worker, i);
    for (auto& t : threads)
        t.join();
    for (auto& m : mailboxes)
        if (void* left = m.exchange(nullptr))
            CMemoryBlockPoolAllocator::freemem_inner(left);
    EXPECT_FALSE(failed.load());
}

// The pool itself, which the allocator bypasses when every request goes to the system
// allocator: these run in every build.
TEST(MemoryBlockPool, FreedBlockIsTheNextOneHandedOut)
{
    for (int size : {16, 48, 1008, 4080}) {
        CMemoryBlockPool pool;
        pool.init(size, 3);
        void* first = pool.allocateBlocks();
        // A second chunk: its first block handed out, the other queued.
        void* other = pool.allocateBlocks();
        pool.giveBack(first);
        EXPECT_EQ(pool.takeFree(), first) << size;
        EXPECT_NE(pool.takeFree(), nullptr) << size;
        EXPECT_EQ(pool.takeFree(), nullptr) << size;
        pool.giveBack(other);
        EXPECT_EQ(pool.takeFree(), other) << size;
    }
}

// Threads take blocks (refilling when the list runs dry), fill them, and give them back on their
// own or another thread: a block handed out twice shows as a pattern another owner overwrote.
TEST(MemoryBlockPool, ConcurrentTakeAndGiveBackKeepBlocksExclusive)
{
    constexpr int Threads = 8;
    constexpr int Rounds = 20000;
    constexpr int Size = 96;
    CMemoryBlockPool pool;
    pool.init(Size, 5);
    std::atomic<bool> failed{false};
    std::vector<std::atomic<void*>> mailboxes(Threads);
    for (auto& m : mailboxes)
        m.store(nullptr);

    auto take = [&pool]() {
        void* block = pool.takeFree();
        return static_cast<unsigned char*>(block != nullptr ? block : pool.allocateBlocks());
    };
    auto worker = [&](int id) {
        std::mt19937 rng(4321 + id);
        std::vector<unsigned char*> held;
        for (int round = 0; round < Rounds && !failed.load(std::memory_order_relaxed); ++round) {
            unsigned char* block = take();
            if (block[-1] != 5)
                failed = true;
            std::memset(block, static_cast<unsigned char>(id * 31 + round), Size);
            held.push_back(block);
            if (held.size() > 64 || rng() % 3 == 0) {
                const size_t pick = rng() % held.size();
                unsigned char* victim = held[pick];
                held[pick] = held.back();
                held.pop_back();
                for (int i = 1; i < Size; ++i)
                    if (victim[i] != victim[0]) {
                        failed = true;
                        break;
                    }
                if (rng() % 2 == 0) {
                    if (void* previous = mailboxes[(id + 1) % Threads].exchange(victim))
                        pool.giveBack(previous);
                } else {
                    pool.giveBack(victim);
                }
            }
        }
        for (unsigned char* block : held)
            pool.giveBack(block);
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back(worker, i);
    for (auto& t : threads)
        t.join();
    for (auto& m : mailboxes)
        if (void* left = m.exchange(nullptr))
            pool.giveBack(left);
    EXPECT_FALSE(failed.load());
    // Every block is back on the free list exactly once.
    std::vector<void*> free;
    while (void* block = pool.takeFree())
        free.push_back(block);
    EXPECT_GT(free.size(), 64u);
    std::sort(free.begin(), free.end());
    EXPECT_EQ(std::adjacent_find(free.begin(), free.end()), free.end());
}
