/*
 * Checks where CBuffer and CFixedBuffer keep their elements and who owns that storage. A CBuffer
 * is in one of three states: no storage, an area inside the object, or a block from the pool
 * allocator; the tests drive it between these states by allocating, growing, moving, copying and
 * freeing. CFixedBuffer has its elements in a block. Block sizes are checked through the
 * allocator's tag, which is compared with the size class of the expected byte count. Capacity
 * counts elements, not bytes, and may be 0 while storage exists.
 */
#include "CBuffer.h"
#include "CFixedBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lumo;

namespace {

// An array of unsigned char needs no padding, so the element is exactly Size bytes, which the
// divisions below rely on.
template <int Size>
struct CBytes {
    unsigned char b[Size];
};

unsigned char poolTag(const void* block) { return CMemoryBlockPoolAllocator::tagOf(block); }
// Narrowed to the type of the tag, so that the size class and a block's tag compare directly.
unsigned char classFor(unsigned long bytes) { return static_cast<unsigned char>(CMemoryBlockPoolAllocator::sizeClass(bytes)); }

} // namespace

TEST(BufferTest, InlineElementCountRoundsUpToWholeElementsAndNeverBelowOne)
{
    EXPECT_EQ((CBuffer<unsigned char, 48>::InlineCount), 48);
    EXPECT_EQ((CBuffer<char, 48>::InlineCount), 48);
    EXPECT_EQ((CBuffer<unsigned short, 48>::InlineCount), 24);
    EXPECT_EQ((CBuffer<wchar_t, 48>::InlineCount), 12);
    EXPECT_EQ((CBuffer<double, 48>::InlineCount), 6);
    EXPECT_EQ((CBuffer<double, 64>::InlineCount), 8);
    EXPECT_EQ((CBuffer<unsigned short, 24>::InlineCount), 12);
    EXPECT_EQ((CBuffer<CBytes<32>, 512>::InlineCount), 16);
    EXPECT_EQ((CBuffer<CBytes<32>, 48>::InlineCount), 2);
    EXPECT_EQ((CBuffer<CBytes<24>, 32>::InlineCount), 2);
    EXPECT_EQ((CBuffer<CBytes<12>, 32>::InlineCount), 3);
    EXPECT_EQ((CBuffer<CBytes<40>, 32>::InlineCount), 1);
    EXPECT_EQ((CBuffer<CBytes<16>, 48>::InlineCount), 3);
    EXPECT_EQ((CBuffer<CBytes<200>, 48>::InlineCount), 1);
    // The inline area really holds that many elements.
    EXPECT_GE(sizeof(CBuffer<CBytes<40>, 32>), 40u);
    // Three elements of 12 bytes take 36, so rounding up makes the area larger than the 32 bytes
    // asked for.
    EXPECT_GE(sizeof(CBuffer<CBytes<12>, 32>), 36u);
}

TEST(BufferTest, NewBufferHasNoStorageAndAllocinitZeroTakesTheInlineArea)
{
    CBuffer<unsigned char, 48> b;
    EXPECT_EQ(b.getPtr(), nullptr);
    EXPECT_EQ(b.getCapacity(), 0);
    b.allocinit(0);
    // A null pointer means that nothing was allocated; an allocated but empty buffer has a pointer
    // and capacity 0. Code that tells the two apart must test the pointer, not the capacity.
    EXPECT_NE(b.getPtr(), nullptr);
    EXPECT_TRUE(b.isInline());
    EXPECT_EQ(b.getCapacity(), 0);
}

TEST(BufferTest, AllocinitUsesInlineAreaUpToItsSizeThenAnExactBlock)
{
    struct Case {
        int n;
        bool inlineArea;
    };
    for (const Case c : {Case{1, true}, Case{6, true}, Case{7, false}, Case{100, false}}) {
        SCOPED_TRACE(c.n);
        CBuffer<double, 48> b;
        b.allocinit(c.n);
        EXPECT_EQ(b.getCapacity(), c.n);
        EXPECT_EQ(b.isInline(), c.inlineArea);
        if (!c.inlineArea) {
            // Six doubles fill the 48 bytes, so seven need a block. Its class is that of 7 * 8 =
            // 56 bytes, with no room added for growth.
            EXPECT_EQ(poolTag(b.getPtr()), classFor(c.n * sizeof(double)));
        }
        for (int i = 0; i < c.n; ++i)
            b[i] = i; // the whole capacity is writable
    }
    CBuffer<unsigned char, 48> blob;
    blob.allocinit(48);
    EXPECT_TRUE(blob.isInline());
    blob.freeData();
    blob.allocinit(49);
    EXPECT_FALSE(blob.isInline());
    EXPECT_EQ(poolTag(blob.getPtr()), classFor(49));
}

TEST(BufferTest, IncreaseCapacityFromInlineCopiesTheOldCapacityIntoABlock)
{
    CBuffer<double, 48> b;
    b.increaseCapacity(4);
    EXPECT_TRUE(b.isInline());
    for (int i = 0; i < 4; ++i)
        b[i] = 1.5 * i;
    // Growing within the inline area raises the capacity alone; the elements stay where they are.
    b.increaseCapacity(6);
    EXPECT_TRUE(b.isInline());
    b.increaseCapacity(20);
    EXPECT_FALSE(b.isInline());
    EXPECT_EQ(b.getCapacity(), 20);
    // Four elements are compared although the old capacity was 6, because the last two were never
    // given a value.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b[i], 1.5 * i);
}

TEST(BufferTest, IncreaseCapacityReallocatesABlockAndAlsoShrinksIt)
{
    CBuffer<int, 8> b; // 2 inline
    b.allocinit(10);
    for (int i = 0; i < 10; ++i)
        b[i] = 100 + i;
    const int* before = b.getPtr();
    // Forty ints of four bytes give the 160 used for the class below. The ten old values must
    // arrive in the new block.
    b.increaseCapacity(40);
    EXPECT_NE(b.getPtr(), before); // reallocation always moves the block
    EXPECT_EQ(poolTag(b.getPtr()), classFor(160));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(b[i], 100 + i);
    b.increaseCapacity(1); // smaller than the inline area, yet the storage stays a block
    EXPECT_FALSE(b.isInline());
    EXPECT_EQ(b.getCapacity(), 1);
    EXPECT_EQ(b[0], 100);
}

TEST(BufferTest, UpdateCapacityGrowsInSizingSteps)
{
    CBuffer<int, 8> b;
    b.updateCapacity(1);
    EXPECT_EQ(b.getCapacity(), 1);
    b.updateCapacity(3);
    EXPECT_EQ(b.getCapacity(), 4); // 1 -> 2 -> 4
    // A request that equals the capacity already fits and must not trigger another step.
    b.updateCapacity(4);
    EXPECT_EQ(b.getCapacity(), 4);
    // Sets a capacity of exactly 10, which lies off the 1, 2, 4 path. The request for 12 then
    // leads to 16, not to 12 itself.
    b.increaseCapacity(10);
    b.updateCapacity(12);
    EXPECT_EQ(b.getCapacity(), 16);
    // A smaller request is ignored here, whereas increaseCapacity takes the new capacity literally
    // and can shrink the buffer.
    b.updateCapacity(2);
    EXPECT_EQ(b.getCapacity(), 16);
}

TEST(BufferTest, MoveFromTakesABlockOverAndCopiesAnInlineBlob)
{
    CBuffer<unsigned char, 48> src;
    src.allocinit(100);
    std::memset(src.getPtr(), 7, 100);
    unsigned char* block = src.getPtr();
    CBuffer<unsigned char, 48> dst;
    dst.allocinit(200); // its block goes back
    dst.moveFrom(src);
    // The same address shows that the block changed hands without a copy. The source must forget
    // it, or both destructors would free it.
    EXPECT_EQ(dst.getPtr(), block);
    EXPECT_EQ(dst.getCapacity(), 100);
    EXPECT_EQ(src.getPtr(), nullptr);
    EXPECT_EQ(src.getCapacity(), 0);

    CBuffer<unsigned char, 48> small;
    small.allocinit(5);
    std::memcpy(small.getPtr(), "hello", 5);
    // Inline bytes live inside small and cannot be handed over, so they are copied. The 100-byte
    // block that dst held is given up and dst becomes inline.
    dst.moveFrom(small);
    EXPECT_TRUE(dst.isInline());
    EXPECT_EQ(dst.getCapacity(), 5);
    EXPECT_EQ(std::memcmp(dst.getPtr(), "hello", 5), 0);
    EXPECT_EQ(small.getPtr(), nullptr);
    EXPECT_EQ(small.getCapacity(), 0);

    CBuffer<unsigned char, 48> empty;
    // Moving from a buffer without storage also clears the destination, so dst ends up with no
    // pointer instead of its old content.
    dst.moveFrom(empty);
    EXPECT_EQ(dst.getPtr(), nullptr);
    EXPECT_EQ(dst.getCapacity(), 0);
}

TEST(BufferTest, MovingOrCopyingABufferIntoItselfKeepsItsContent)
{
    // 5 bytes stay inline and 100 take a block, so both ways of moving and copying meet the case
    // where source and destination are one object. Freeing the destination first would destroy the
    // source.
    for (int n : {5, 100}) {
        SCOPED_TRACE(n);
        CBuffer<unsigned char, 48> b;
        b.allocinit(n);
        for (int i = 0; i < n; ++i)
            b[i] = static_cast<unsigned char>(i);
        unsigned char* storage = b.getPtr();
        b.moveFrom(b);
        b.copy(b);
        ASSERT_EQ(b.getPtr(), storage);
        ASSERT_EQ(b.getCapacity(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(b[i], i);
    }
}

TEST(BufferTest, CopyDuplicatesTheCapacityElements)
{
    CBuffer<unsigned char, 48> src;
    src.allocinit(70);
    for (int i = 0; i < 70; ++i)
        src[i] = static_cast<unsigned char>(i * 3);
    CBuffer<unsigned char, 48> dst;
    dst.allocinit(3);
    // The inline area of dst cannot hold 70 bytes, so the copy has to take a block of its own and
    // share nothing with src.
    dst.copy(src);
    EXPECT_EQ(dst.getCapacity(), 70);
    EXPECT_NE(dst.getPtr(), src.getPtr());
    EXPECT_EQ(std::memcmp(dst.getPtr(), src.getPtr(), 70), 0);
    src.allocinit(2);
    src[0] = 9;
    src[1] = 8;
    dst.copy(src);
    // A small copy brings dst back from its 70-byte block to the inline area; the place is chosen
    // anew for each copy.
    EXPECT_TRUE(dst.isInline());
    EXPECT_EQ(dst.getCapacity(), 2);
    EXPECT_EQ(dst[1], 8);
}

TEST(BufferTest, FreeDataThenAllocinitStartsOver)
{
    CBuffer<double, 48> b;
    b.allocinit(50);
    b.freeData();
    EXPECT_EQ(b.getPtr(), nullptr);
    b.allocinit(3);
    EXPECT_TRUE(b.isInline());
    b.freeData(); // inline area: nothing to give back
    // The first call left no storage, so a repeated one must find nothing to do.
    b.freeData();
}

TEST(BufferTest, BlocksChangeOwnersWithoutCopying)
{
    CBuffer<unsigned char, 48> a;
    a.allocinit(300);
    a[299] = 42;
    // Ownership passes to the caller, and a is left without storage. Until attachBlock takes the
    // block, nothing else will free it.
    unsigned char* block = a.detachBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(a.getPtr(), nullptr);
    CBuffer<unsigned char, 48> b;
    b.attachBlock(block, 300);
    EXPECT_EQ(b[299], 42);
    b.setCapacity(10); // a blob shorter than its block still frees the whole block
    EXPECT_FALSE(b.isInline());
    a.allocinit(4);
    EXPECT_EQ(a.detachBlock(), nullptr); // an inline blob stays where it is
}

TEST(FixedBufferTest, AllocTakesABlockOfExactlyNElementsAndReplacesTheOldOne)
{
    CFixedBuffer<double> f;
    EXPECT_EQ(f.getPtr(), nullptr);
    f.alloc(10);
    EXPECT_EQ(poolTag(f.getPtr()), classFor(80));
    for (int i = 0; i < 10; ++i)
        f[i] = i;
    f.alloc(1000);
    // 1000 doubles need 8000 bytes, and a block of that size carries the system tag in place of a
    // pool class.
    EXPECT_EQ(poolTag(f.getPtr()), CMemoryBlockPoolAllocator::SystemTag);
    f[999] = 1.0;
    f.free();
    EXPECT_EQ(f.getPtr(), nullptr);
}
