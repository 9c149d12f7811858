// The buffering writer: threshold, pass-through of large writes, flush, reopening.
#include "TestStreamHelpers.h"

#include "COutputBufStream.h"

namespace lumo {
namespace {

using streamtest::allLines;
using streamtest::Bytes;
using streamtest::firstLine;
using streamtest::RecordingStream;

// With a 4-byte buffer, the first 3 bytes only wait. Of the next 3, one completes the block of 4
// that goes out and two stay behind. The first flush writes those 2 and the second finds nothing
// to write, so the target has still seen just two writes.
TEST(OutputBufStream, SmallWritesGoOutInPiecesOfTheBufferSize)
{
    RecordingStream target;
    COutputBufStream buffered(target, 4);
    const unsigned char a[3] = { 1, 2, 3 };
    const unsigned char b[3] = { 4, 5, 6 };
    ASSERT_EQ(buffered.write(a, 3), 0);
    EXPECT_TRUE(target.writes.empty());
    ASSERT_EQ(buffered.write(b, 3), 0);
    EXPECT_EQ(target.writes, (std::vector<int>{ 4 }));
    EXPECT_EQ(buffered.getFill(), 2);
    ASSERT_EQ(buffered.flush(), 0);
    EXPECT_EQ(target.bytes, (Bytes{ 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(buffered.getFill(), 0);
    ASSERT_EQ(buffered.flush(), 0);
    EXPECT_EQ(target.writes.size(), 2u);
}

// The first 4 of the 10 bytes fill the empty buffer and leave as one block; the other 6 exceed the
// buffer size and reach the target in a single write, not as 4 and 2.
TEST(OutputBufStream, LargeWriteFillsTheBufferThenGoesStraightThrough)
{
    RecordingStream target;
    COutputBufStream buffered(target, 4);
    Bytes ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(static_cast<unsigned char>(i));
    ASSERT_EQ(buffered.write(ten.data(), 10), 0);
    EXPECT_EQ(target.writes, (std::vector<int>{ 4, 6 }));
    EXPECT_EQ(buffered.getFill(), 0);
    EXPECT_EQ(target.bytes, ten);
}

TEST(OutputBufStream, DestructionFlushes)
{
    RecordingStream target;
    {
        // The inner block ends before the last check, so the destructor has run by then; target is
        // declared outside it because that destructor still writes to it.
        COutputBufStream buffered(target, 32768);
        const unsigned char byte = 42;
        ASSERT_EQ(buffered.write(&byte, 1), 0);
        EXPECT_TRUE(target.bytes.empty());
    }
    EXPECT_EQ(target.bytes, (Bytes{ 42 }));
}

TEST(OutputBufStream, OpenRefusesWhileBytesAreBufferedAndResizes)
{
    RecordingStream first;
    RecordingStream second;
    COutputBufStream buffered;
    const unsigned char bytes[6] = { 1, 2, 3, 4, 5, 6 };
    EXPECT_EQ(firstLine(buffered.write(bytes, 1)), "Output stream not specified.");
    ASSERT_EQ(buffered.open(first, 8), 0);
    EXPECT_EQ(buffered.getBufferSize(), 8);
    ASSERT_EQ(buffered.write(bytes, 2), 0);
    // The refused open leaves the old target and its 2 bytes in place: the flush below still
    // delivers them to first.
    EXPECT_EQ(firstLine(buffered.open(second, 8)), "A previously opened stream was not flushed.");
    ASSERT_EQ(buffered.flush(), 0);
    ASSERT_EQ(buffered.open(second, 2), 0);
    EXPECT_EQ(buffered.getBufferSize(), 2);
    ASSERT_EQ(buffered.write(bytes, 3), 0);
    // Of 3 bytes, the resized buffer passes on a full pair and holds the third until flush.
    EXPECT_EQ(second.writes, (std::vector<int>{ 2 }));
    ASSERT_EQ(buffered.flush(), 0);
    EXPECT_EQ(first.bytes, (Bytes{ 1, 2 }));
    EXPECT_EQ(second.bytes, (Bytes{ 1, 2, 3 }));
    ASSERT_EQ(buffered.open(first, 16), 0);
    EXPECT_EQ(buffered.getBufferSize(), 16);
}

TEST(OutputBufStream, TargetFailuresArePassedUpAndTheBufferedBytesLost)
{
    RecordingStream target;
    // With a limit of 0, a write of even one byte fails, as 0 + 1 > 0.
    target.failAfter = 0;
    COutputBufStream buffered(target, 4);
    const unsigned char bytes[5] = { 1, 2, 3, 4, 5 };
    const std::vector<std::string> lines = allLines(buffered.write(bytes, 5));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Sink is full.");
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[2].rfind("Sources/Core/COutputBufStream( ", 0), 0u);
    EXPECT_EQ(buffered.getFill(), 0);
    // Two bytes fit in the buffer, so the failing sink is not touched and write succeeds; the
    // error appears only at flush, which drops the bytes too.
    ASSERT_EQ(buffered.write(bytes, 2), 0);
    EXPECT_NE(firstLine(buffered.flush()), "");
    EXPECT_EQ(buffered.getFill(), 0);
}

} // namespace
} // namespace lumo
