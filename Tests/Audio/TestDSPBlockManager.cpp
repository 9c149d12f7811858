// Sample-block pools: size classes and capacities, the header in front of the data, LIFO reuse,
// reference counts, the oversize class and requests without a size.
#include "CDSPBlockManager.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace lumo {
namespace {

using testsupport::AllocationCounter;

// The expected values follow sizeClass = (bytes - 1) / 512 and capacity = (sizeClass + 1) * 512 up
// to 32768 bytes. Beyond that the class stays 64 and the capacity is the request itself.
struct ClassCase {
    int bytes;
    int sizeClass;
    int capacity;
};

TEST(DSPBlockManager, RequestsFallIntoClassesOf512Bytes)
{
    const ClassCase cases[] = {
        { 1, 0, 512 },
        { 512, 0, 512 },
        { 513, 1, 1024 },
        { 4096 * 8, 63, 32768 },
        { 32767, 63, 32768 },
        { 32769, 64, 32769 },
        { 100000, 64, 100000 },
    };
    // The cases share one pool, so the requests for 512 and 32767 bytes can be served by the block
    // released just before them, and its reference count must read 1 again.
    CDSPBlockManager pool;
    for (const ClassCase& c : cases) {
        EXPECT_EQ(CDSPBlockManager::classOf(c.bytes), c.sizeClass) << c.bytes;
        dspblk b = pool.alloc(c.bytes);
        CDSPBlockHeader* h = b.header();
        EXPECT_EQ(h->sizeClass, c.sizeClass) << c.bytes;
        EXPECT_EQ(h->capacity, c.capacity) << c.bytes;
        EXPECT_EQ(h->refCount, 1) << c.bytes;
        EXPECT_EQ(h->pool, &pool) << c.bytes;
        // The data is 16-aligned, 33 to 48 bytes into an allocation of capacity + 48 bytes.
        const auto data = reinterpret_cast<uintptr_t>(b.data());
        const auto raw = reinterpret_cast<uintptr_t>(h->raw);
        EXPECT_EQ(data % 16, 0u) << c.bytes;
        EXPECT_GE(data - raw, 33u) << c.bytes;
        EXPECT_LE(data - raw, 48u) << c.bytes;
        // At the largest offset, 48, data of the full capacity ends exactly at capacity + 48, so
        // the allocation must be at least that long.
        EXPECT_GE(CMemoryBlockPoolAllocator::usableSize(h->raw), static_cast<unsigned long>(c.capacity + 48))
            << c.bytes;
        // Every byte of the capacity is writable (the sanitizer build checks the bounds).
        auto* bytes = reinterpret_cast<unsigned char*>(b.data());
        bytes[0] = 1;
        bytes[c.capacity - 1] = 1;
        b.release();
        EXPECT_TRUE(b.isNull());
    }
}

TEST(DSPBlockManager, ReleasedBlockComesBackFirst)
{
    CDSPBlockManager pool;
    // 100 samples of 8 bytes are 800 bytes, which rounds up to class 1.
    dspblk a = pool.allocSamples(100);
    dspblk b = pool.allocSamples(128); // same class: 1024 bytes
    // The addresses are saved now because release() leaves the handles null.
    double* const first = a.data();
    double* const second = b.data();
    a.release();
    b.release();
    EXPECT_EQ(pool.freeCount(1), 2);
    // Last in, first out, whatever size within the class is asked for.
    dspblk c = pool.alloc(513);
    dspblk d = pool.alloc(1024);
    EXPECT_EQ(c.data(), second);
    EXPECT_EQ(d.data(), first);
    EXPECT_EQ(c.refCount(), 1);
    EXPECT_EQ(d.refCount(), 1);
    EXPECT_EQ(pool.freeCount(1), 0);
    // Another class does not take them.
    c.release();
    dspblk e = pool.alloc(1025);
    EXPECT_NE(e.data(), second);
    EXPECT_EQ(e.sizeClass(), 2);
    d.release();
    e.release();
}

TEST(DSPBlockManager, SharedBlockStaysOutOfTheListsUntilTheLastRelease)
{
    CDSPBlockManager pool;
    dspblk owner = pool.allocSamples(64);
    // Copying a handle does not count as a reference. Each copy here calls addRef() itself, which
    // brings the count from 1 to 3.
    dspblk second = owner;
    dspblk third = owner;
    second.addRef();
    third.addRef();
    EXPECT_EQ(owner.refCount(), 3);
    EXPECT_TRUE(owner.isShared());
    second.release();
    third.release();
    EXPECT_EQ(owner.refCount(), 1);
    EXPECT_FALSE(owner.isShared());
    EXPECT_EQ(pool.freeCount(0), 0);
    dspblk other = pool.allocSamples(64);
    EXPECT_NE(other.data(), owner.data());
    double* const kept = owner.data();
    owner.release();
    EXPECT_EQ(pool.freeCount(0), 1);
    EXPECT_EQ(pool.firstFree(0).data(), kept);
    other.release();
}

TEST(DSPBlockManager, OversizeClassLooksAtItsFirstBlockOnly)
{
    CDSPBlockManager pool;
    dspblk big = pool.alloc(40000);
    double* const reused = big.data();
    big.release();
    // The free 40000-byte block is large enough, so it is reused whole and keeps its capacity of
    // 40000.
    dspblk smaller = pool.alloc(36000);
    EXPECT_EQ(smaller.data(), reused);
    EXPECT_EQ(smaller.capacity(), 40000);
    EXPECT_EQ(smaller.sizeClass(), CDSPBlockManager::OversizeClass);
    smaller.release();

    // Too small for 50000: freed and replaced by a block of exactly the request.
    dspblk larger = pool.alloc(50000);
    EXPECT_EQ(larger.capacity(), 50000);
    EXPECT_EQ(pool.freeCount(CDSPBlockManager::OversizeClass), 0);
    larger.release();

    // A big enough block behind a small first one is not looked at.
    dspblk a = pool.alloc(60000);
    // The 50000-byte block freed above was too small for a and was dropped, so the list is empty
    // here and b gets a new block.
    dspblk b = pool.alloc(40000);
    a.release();
    b.release();
    // The releases leave 40000 in front of 60000. The front block is too small and is freed, a new
    // one is made, and the 60000-byte block is the one left in the list.
    dspblk c = pool.alloc(50000);
    EXPECT_EQ(c.capacity(), 50000);
    EXPECT_EQ(pool.freeCount(CDSPBlockManager::OversizeClass), 1);
    c.release();
}

TEST(DSPBlockManager, BlocksGoBackToThePoolThatMadeThem)
{
    CDSPBlockManager first, second;
    dspblk b = first.allocSamples(10);
    // The ref takes over the reference that b got from the pool without adding one, so the end of
    // moved's scope is enough to free the block.
    CDSPBlockRef ref(b);
    {
        CDSPBlockRef moved(std::move(ref));
        EXPECT_TRUE(ref.isNull());
        EXPECT_EQ(moved.get(), b);
    }
    EXPECT_EQ(first.freeCount(0), 1);
    EXPECT_EQ(second.freeCount(0), 0);
}

TEST(DSPBlockRef, ReleasesWhatItHolds)
{
    CDSPBlockManager pool;
    CDSPBlockRef ref;
    EXPECT_TRUE(ref.isNull());
    double* const a = ref.allocSamples(&pool, 64);
    ASSERT_NE(a, nullptr);
    // share() adds a reference for the caller, so the block survives when ref lets go of it.
    dspblk shared = ref.share();
    EXPECT_EQ(shared.refCount(), 2);
    ref.allocSamples(&pool, 64); // drops its reference to a, takes a new block
    EXPECT_NE(ref.data(), a);
    EXPECT_EQ(shared.refCount(), 1);
    EXPECT_EQ(pool.freeCount(0), 0);
    // attach() gives up the block that ref held, which is the one appearing in the free list, and
    // does not count the reference in shared again.
    ref.attach(shared); // the caller's reference changes hands
    EXPECT_EQ(ref.data(), a);
    EXPECT_EQ(pool.freeCount(0), 1);
    // detach() hands the reference over without releasing it, so the block returns to the pool
    // only after out is attached again and reset.
    dspblk out = ref.detach();
    EXPECT_TRUE(ref.isNull());
    EXPECT_EQ(out.refCount(), 1);
    ref.attach(out);
    ref.reset();
    EXPECT_EQ(pool.freeCount(0), 2);
    dspblk none;
    none.release(); // a null handle is ignored
    none.addRef();
}

TEST(DSPBlockManager, RequestWithoutBytesIsServedAsOneByte)
{
#ifdef NDEBUG
    CDSPBlockManager pool;
    // INT_MIN is the extreme case: subtracting 1 from it before raising it to one byte would
    // overflow int.
    for (int bytes : { 0, -1, INT_MIN }) {
        dspblk b = pool.alloc(bytes);
        EXPECT_EQ(b.sizeClass(), 0) << bytes;
        EXPECT_EQ(b.capacity(), 512) << bytes;
        b.release();
    }
    // Each request got the block released by the one before, so a single block served the three.
    EXPECT_EQ(pool.freeCount(0), 1);
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int bytes : { 0, -1, INT_MIN })
        EXPECT_DEATH(
            {
                CDSPBlockManager pool;
                pool.alloc(bytes);
            },
            "0 bytes or fewer")
            << bytes;
#endif
}

TEST(DSPBlockManager, WarmTrafficReachesNoSystemAllocator)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    CDSPBlockManager pool;
    const int samples[] = { 64, 100, 512, 1024, 4096, 4097, 6000 };
    auto traffic = [&] {
        dspblk blocks[7];
        for (int i = 0; i < 7; ++i)
            blocks[i] = pool.allocSamples(samples[i]);
        dspblk reader = blocks[2];
        reader.addRef();
        reader.release();
        // The reverse order matters for the oversize class, which looks at its front block only.
        // 4097 samples need 32776 bytes and 6000 need 48000. Released last, the 32776-byte block
        // is in front when the next round asks for it first. In forward order the 4097 request
        // would take the 48000-byte block, and the 6000 request would need a new allocation.
        for (int i = 6; i >= 0; --i)
            blocks[i].release();
    };
    traffic();
    // Counting starts after the first round, whose requests had to fill the pool.
    AllocationCounter counter;
    traffic();
    const bool quiet = counter.isQuiet();
    EXPECT_TRUE(quiet) << counter.describe();
}

} // namespace
} // namespace lumo
