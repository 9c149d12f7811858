// The in-memory block-list writer: block layout, sizes, export, hand-over to a blob, reuse.
#include "TestStreamHelpers.h"

#include "CMemoryBlockPoolAllocator.h"
#include "CWriteSeqBuffer.h"

#include <climits>
#include <string>

namespace lumo {
namespace {

using streamtest::allLines;
using streamtest::Bytes;
using streamtest::RecordingStream;

// Returns n bytes where byte i is seed + 7 * i, cut to 8 bits: pattern(3, 250) gives 250, 1, 8. As
// 7 is odd, the values repeat only after 256 bytes, so bytes that are lost, shifted or swapped
// between neighbouring blocks show up in a comparison. A count of 0 gives an empty vector.
Bytes pattern(int n, int seed)
{
    Bytes bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(static_cast<unsigned char>(seed + i * 7));
    return bytes;
}

TEST(WriteSeqBuffer, FillsBlocksInOrderAndALargeWriteGetsItsOwnBlock)
{
    CWriteSeqBuffer seq(256);
    EXPECT_EQ(seq.getWriteSize(), 0);
    ASSERT_EQ(seq.write(pattern(200, 1).data(), 200), 0);
    // The second write is split: 56 of its bytes complete the first block to 256 and the other 44
    // open a second one.
    ASSERT_EQ(seq.write(pattern(100, 2).data(), 100), 0);
    EXPECT_EQ(seq.getWriteSize(), 300);
    ASSERT_EQ(seq.getBlockCount(), 2);
    EXPECT_EQ(seq.getBlock(0).count, 256);
    // This is the room the current block has, not the 44 bytes it holds.
    EXPECT_EQ(seq.getCurrentBlockSize(), 256);

    CWriteSeqBuffer big(256);
    // 1000 bytes exceed the block size of 256, so the empty buffer makes one block of exactly that
    // size and doesn't spread the data over four.
    ASSERT_EQ(big.write(pattern(1000, 3).data(), 1000), 0);
    ASSERT_EQ(big.getBlockCount(), 1);
    EXPECT_EQ(big.getCurrentBlockSize(), 1000);
    EXPECT_EQ(big.getWriteSize(), 1000);
}

TEST(WriteSeqBuffer, ExportWritesEveryByteInOrderAndKeepsTheContent)
{
    CWriteSeqBuffer seq(16);
    Bytes all;
    // With blocks of 16, the first two writes fill a block exactly, the empty write must add
    // nothing, the single byte goes past the full block and 40 is larger than a whole block.
    // Together they make 60 bytes.
    for (int n : { 5, 11, 0, 1, 40, 3 }) {
        const Bytes piece = pattern(n, n);
        ASSERT_EQ(seq.write(piece.data(), n), 0);
        all.insert(all.end(), piece.begin(), piece.end());
    }
    RecordingStream out;
    ASSERT_EQ(seq.exportToStream(out), 0);
    EXPECT_EQ(out.bytes, all);
    EXPECT_EQ(seq.getWriteSize(), static_cast<int>(all.size()));
    RecordingStream again;
    // A second export gives the same bytes, so exporting doesn't consume the content.
    ASSERT_EQ(seq.exportToStream(again), 0);
    EXPECT_EQ(again.bytes, all);

    RecordingStream failing;
    // The limit lies below the 60 bytes held, so the stream fails during the export and its error
    // has to come back to the caller.
    failing.failAfter = 20;
    const std::vector<std::string> lines = allLines(seq.exportToStream(failing));
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 tests only the start of the line: the last of the three lines must
    // begin with the writer's own source path.
    EXPECT_EQ(lines[2].rfind("Sources/Core/CWriteSeqBuffer( ", 0), 0u);
}

TEST(WriteSeqBuffer, MoveToBufferOfNothingLeavesNoStorage)
{
    CWriteSeqBuffer seq(256);
    CBuffer<unsigned char, 48> blob;
    // The blob starts with ten bytes, so the test shows that moving an empty buffer into it drops
    // the earlier content too.
    streamtest::fillBuffer(blob, Bytes(10, 1));
    seq.moveToBuffer(blob);
    EXPECT_EQ(blob.getPtr(), nullptr);
    EXPECT_EQ(blob.getCapacity(), 0);
}

TEST(WriteSeqBuffer, MoveToBufferHandsASingleBlockOverWithTheWrittenCount)
{
    CWriteSeqBuffer seq(256);
    const Bytes data = pattern(30, 9);
    ASSERT_EQ(seq.write(data.data(), 30), 0);
    // Remembered before the move, since the buffer has no blocks afterwards. Finding the same
    // address in the blob shows that the block was handed over and not copied.
    const unsigned char* block = seq.getBlock(0).bytes;
    CBuffer<unsigned char, 48> blob;
    seq.moveToBuffer(blob);
    EXPECT_EQ(blob.getPtr(), block);
    // The capacity is the 30 bytes written, not the 256 the block was made for, so a reader that
    // takes a blob's capacity as its size sees no unused tail.
    EXPECT_EQ(blob.getCapacity(), 30);
    EXPECT_EQ(streamtest::bytesOf(blob), data);
    EXPECT_EQ(seq.getBlockCount(), 0);
    EXPECT_EQ(seq.getWriteSize(), 0);

    // The buffer is usable afterwards and starts a new block.
    ASSERT_EQ(seq.write(data.data(), 5), 0);
    EXPECT_EQ(seq.getBlockCount(), 1);
    // The old block now belongs to the blob, so writing into it again would change the blob's
    // bytes.
    EXPECT_NE(seq.getBlock(0).bytes, block);
}

TEST(WriteSeqBuffer, MoveToBufferJoinsSeveralBlocks)
{
    CWriteSeqBuffer seq(64);
    Bytes all;
    // 500 bytes don't fit one block of 64, so no single block can be handed over and the pieces
    // have to be joined in order.
    for (int i = 0; i < 10; ++i) {
        const Bytes piece = pattern(50, i);
        ASSERT_EQ(seq.write(piece.data(), 50), 0);
        all.insert(all.end(), piece.begin(), piece.end());
    }
    EXPECT_GT(seq.getBlockCount(), 1);
    CBuffer<unsigned char, 48> blob;
    seq.moveToBuffer(blob);
    EXPECT_EQ(streamtest::bytesOf(blob), all);
    EXPECT_EQ(seq.getBlockCount(), 0);
}

TEST(WriteSeqBuffer, ClearKeepsTheCurrentBlockForReuse)
{
    CWriteSeqBuffer seq(64);
    // 100 bytes are more than the block size and get a block of their own; the next 10 open a
    // second, which is then the current one.
    ASSERT_EQ(seq.write(pattern(100, 1).data(), 100), 0);
    ASSERT_EQ(seq.write(pattern(10, 1).data(), 10), 0);
    ASSERT_EQ(seq.getBlockCount(), 2);
    // The current block is the last one, index 1 here; after the clear it is index 0 at the same
    // address.
    const unsigned char* kept = seq.getBlock(1).bytes;
    seq.clear();
    EXPECT_EQ(seq.getWriteSize(), 0);
    ASSERT_EQ(seq.getBlockCount(), 1);
    const Bytes small = pattern(20, 4);
    ASSERT_EQ(seq.write(small.data(), 20), 0);
    ASSERT_EQ(seq.getBlockCount(), 1);
    EXPECT_EQ(seq.getBlock(0).bytes, kept);
    RecordingStream out;
    ASSERT_EQ(seq.exportToStream(out), 0);
    // Only the 20 new bytes come out, so the kept block is written from its start again and its
    // earlier 10 bytes are gone.
    EXPECT_EQ(out.bytes, small);
}

// No blob can hold more than INT_MAX bytes: a write that would take the total past it is
// refused before anything is copied or allocated, and the buffer keeps what it had.
TEST(WriteSeqBuffer, AWritePastTwoGibibytesIsRefusedAndChangesNothing)
{
    CWriteSeqBuffer seq(64);
    const Bytes first = pattern(100, 5);
    ASSERT_EQ(seq.write(first.data(), 100), 0);
    const int blocksBefore = seq.getBlockCount();
    // Only the count matters: the refusal comes before any byte of the source is read.
    const unsigned char source[1] = { 0 };
    // After 100 bytes, INT_MAX - 99 is the smallest count that is refused, as the total would be
    // INT_MAX + 1; INT_MAX is the largest count an int can pass.
    for (const int count : { INT_MAX - 99, INT_MAX })
        EXPECT_EQ(streamtest::firstLine(seq.write(source, count)),
                  "Unable to write " + std::to_string(count) + " bytes after 100 bytes: the data would pass 2 GiB.")
            << count;
    EXPECT_EQ(seq.getWriteSize(), 100);
    EXPECT_EQ(seq.getBlockCount(), blocksBefore);
    // A refusal doesn't block later writes: these 10 bytes follow directly after the first 100,
    // and the blob holds all 110 in order.
    const Bytes more = pattern(10, 6);
    ASSERT_EQ(seq.write(more.data(), 10), 0);
    Bytes all = first;
    all.insert(all.end(), more.begin(), more.end());
    CBuffer<unsigned char, 48> blob;
    seq.moveToBuffer(blob);
    EXPECT_EQ(streamtest::bytesOf(blob), all);
}

} // namespace
} // namespace lumo
