// Memory readers: bounds of read, skip and seek (without 32-bit wrap-around), streamed reads,
// and the static reader's bytes in place.
#include "TestStreamHelpers.h"

#include "CMemoryReaderStatic.h"

#include <climits>

namespace lumo {
namespace {

using streamtest::Bytes;
using streamtest::firstLine;

// Fixture whose ten bytes hold 10 to 19, so a byte's value is its index plus 10. Each test starts
// at position 8 with two bytes left, 18 and 19, so a count of 2 just fits and a count of 3 is the
// smallest that doesn't.
class MemoryReaderTest : public ::testing::Test {
protected:
    // A reader of size 10 at position 8.
    void SetUp() override
    {
        for (int i = 0; i < 10; ++i)
            data.push_back(static_cast<unsigned char>(10 + i));
        // The vector is filled before its pointer is taken, because push_back may move the storage
        // and leave an earlier pointer dangling.
        reader = CMemoryReader(data.data(), 10);
        ASSERT_EQ(reader.setPosition(8), 0);
    }

    long long position()
    {
        // Starts at -1, which no valid position equals, so a getPosition that leaves its argument
        // unset can't look like a real result.
        long long p = -1;
        EXPECT_EQ(reader.getPosition(p), 0);
        return p;
    }

    // Declared before the reader so that the bytes are destroyed after it.
    Bytes data;
    CMemoryReader reader;
};

TEST_F(MemoryReaderTest, ReadToTheEndSucceedsAndPastItFailsWithoutMoving)
{
    unsigned char out[4] = {};
    // 8 + 3 = 11 exceeds the size of 10. The read is refused whole: it doesn't deliver the two
    // bytes that remain, and the position stays at 8 for the next read.
    EXPECT_EQ(
        firstLine(reader.read(out, 3)), "Premature end of memory resource while reading (pos 8, count 3, size 10).");
    EXPECT_EQ(position(), 8);
    ASSERT_EQ(reader.read(out, 2), 0);
    EXPECT_EQ(out[0], 18);
    EXPECT_EQ(out[1], 19);
    EXPECT_EQ(position(), 10);
    // At the end, a count of zero is still a success.
    EXPECT_EQ(reader.read(out, 0), 0);
}

TEST_F(MemoryReaderTest, ReadStreamedDeliversWhatRemainsThenNothing)
{
    unsigned char out[8] = {};
    // The count goes in as the number of bytes wanted and comes back as the number delivered: 5
    // asked, 2 given. At the end it comes back as 0 with a success code, so callers detect the end
    // by the count, not by an error.
    int count = 5;
    ASSERT_EQ(reader.readStreamed(out, count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out[1], 19);
    count = 5;
    ASSERT_EQ(reader.readStreamed(out, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(position(), 10);
}

TEST_F(MemoryReaderTest, SkipIsBoundedLikeRead)
{
    EXPECT_EQ(firstLine(reader.skip(3)), "Premature end of memory resource while skipping (pos 8, count 3, size 10).");
    EXPECT_EQ(position(), 8);
    ASSERT_EQ(reader.skip(2), 0);
    EXPECT_EQ(position(), 10);
}

TEST_F(MemoryReaderTest, SetPositionAcceptsTheSizeAndRefusesBeyondOrBefore)
{
    // The size itself is a valid position, the one a full read leaves behind; 11 is the first
    // refused.
    ASSERT_EQ(reader.setPosition(10), 0);
    EXPECT_EQ(position(), 10);
    EXPECT_EQ(firstLine(reader.setPosition(11)), "Positioning beyond memory resource end (newpos 11, size 10).");
    // Would be 0 if cut to 32 bits.
    EXPECT_EQ(firstLine(reader.setPosition(1LL << 32)),
        "Positioning beyond memory resource end (newpos 4294967296, size 10).");
    EXPECT_EQ(firstLine(reader.setPosition(-1)), "Positioning before memory resource start (newpos -1).");
    // The three refused seeks left the position where the last good one put it.
    EXPECT_EQ(position(), 10);
    long long size = 0;
    ASSERT_EQ(reader.getSize(size), 0);
    EXPECT_EQ(size, 10);
}

TEST_F(MemoryReaderTest, CountsThatWouldWrapIn32BitsAreRefused)
{
    // position + count overflows an int: a 32-bit comparison would let these through.
    unsigned char out[4] = {};
    // From position 8, INT_MAX - 8 is the largest count whose sum still fits an int; the other two
    // go past it.
    for (int count : { INT_MAX, INT_MAX - 8, INT_MAX - 1 }) {
        EXPECT_NE(firstLine(reader.read(out, count)), "") << count;
        EXPECT_NE(firstLine(reader.skip(count)), "") << count;
        EXPECT_EQ(position(), 8);
    }
    // The streamed read cuts the count to the 2 bytes left, so the four-byte array is large enough
    // even for this request.
    int streamed = INT_MAX;
    ASSERT_EQ(reader.readStreamed(out, streamed), 0);
    EXPECT_EQ(streamed, 2);
}

TEST_F(MemoryReaderTest, NegativeCountsAreRefusedOrDeliverNothing)
{
    unsigned char out[4] = {};
    EXPECT_EQ(
        firstLine(reader.read(out, -1)), "Negative count while reading memory resource (pos 8, count -1, size 10).");
    EXPECT_EQ(firstLine(reader.skip(-8)), "Negative count while skipping memory resource (pos 8, count -8, size 10).");
    EXPECT_EQ(position(), 8);
    // Unlike read and skip, a streamed read takes a negative count as nothing to deliver: it
    // succeeds, sets the count to 0 and doesn't move.
    int count = -3;
    ASSERT_EQ(reader.readStreamed(out, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(position(), 8);
}

TEST(MemoryReader, CopiesReadTheSameBytesFromTheSamePlace)
{
    const Bytes data = { 1, 2, 3, 4 };
    CMemoryReader first(data.data(), 4);
    ASSERT_EQ(first.skip(1), 0);
    // The copy takes over position 1 and then moves on its own: the first reader's read doesn't
    // advance it, so both get the byte 2.
    CMemoryReader second(first);
    unsigned char a = 0, b = 0;
    ASSERT_EQ(first.read(&a, 1), 0);
    ASSERT_EQ(second.read(&b, 1), 0);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
}

TEST(MemoryReader, ReadsABlobInPlaceWithItsCapacityAsSize)
{
    CBuffer<unsigned char, 48> blob;
    streamtest::fillBuffer(blob, Bytes(100, 0x5A));
    CMemoryReader reader(blob);
    long long size = 0;
    reader.getSize(size);
    EXPECT_EQ(size, 100);
    unsigned char out = 0;
    ASSERT_EQ(reader.skip(99), 0);
    ASSERT_EQ(reader.read(&out, 1), 0);
    EXPECT_EQ(out, 0x5A);
    EXPECT_EQ(reader.getDataPtr(), nullptr);
}

TEST(MemoryReader, EmptyReaderReadsNothing)
{
    CMemoryReader reader;
    unsigned char out = 0;
    EXPECT_EQ(reader.read(&out, 0), 0);
    EXPECT_NE(firstLine(reader.read(&out, 1)), "");
    int count = 1;
    ASSERT_EQ(reader.readStreamed(&out, count), 0);
    EXPECT_EQ(count, 0);
}

TEST(MemoryReaderStatic, OffersItsBytesInPlaceUntilTheEnd)
{
    static const unsigned char data[3] = { 7, 8, 9 };
    CMemoryReaderStatic reader(data, 3);
    EXPECT_EQ(reader.getDataPtr(), data);
    ASSERT_EQ(reader.skip(2), 0);
    EXPECT_EQ(reader.getDataPtr(), data + 2);
    ASSERT_EQ(reader.skip(1), 0);
    // At the end the pointer is null, not data + 3.
    EXPECT_EQ(reader.getDataPtr(), nullptr);
    // Through the interface, as loaders see it.
    CInputStream& stream = reader;
    // Seeking back from the end makes the pointer available again, and the call through the base
    // class must see the new position.
    ASSERT_EQ(reader.setPosition(1), 0);
    EXPECT_EQ(stream.getDataPtr(), data + 1);
}

} // namespace
} // namespace lumo
