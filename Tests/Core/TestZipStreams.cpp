// The streaming zlib adapters on their own: open and close, piecewise reading and writing,
// the 32768-byte output pieces, zlib's memory in the pool, and the refusals.
#include "TestZipBlockHelpers.h"

#include "CInputZipStream.h"
#include "CMemoryBlockPoolAllocator.h"
#include "COutputZipStream.h"

namespace lumo {
namespace {

using namespace lumo::streamtest;

// Compares what the zlib adapters produce and deliver with reference streams and zlib's own
// decoder, using in-memory sources and targets. On the writing path, deflateThrough opens a
// COutputZipStream on a recording target, writes the data in sizes cycled from pieces, closes it
// and returns what arrived. The bytes are complete only after close, so comparisons come after it.
// A size of 0 writes nothing and moves on to the next, so for non-empty data pieces needs a
// positive size or the loop would not end.
Bytes deflateThrough(const Bytes& data, const std::vector<int>& pieces, int level, RecordingStream& target)
{
    COutputZipStream zip;
    EXPECT_EQ(zip.open(&target, level), 0);
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
        const int piece = std::min<int>(pieces[i % pieces.size()], static_cast<int>(data.size() - at));
        EXPECT_EQ(zip.write(data.data() + at, piece), 0);
        at += static_cast<size_t>(piece);
    }
    EXPECT_EQ(zip.close(), 0);
    return target.bytes;
}

TEST(ZipStreams, PiecewiseWritesMakeTheSameStreamAsOneWrite)
{
    const Bytes data = presetLike(100000, 21);
    RecordingStream whole, pieces;
    const Bytes once = deflateThrough(data, { static_cast<int>(data.size()) }, -1, whole);
    // One round of sizes covers 37109 bytes, so two rounds leave 25782; then 1, 7 and 4096 leave
    // 21678, and the 33000 is cut to that.
    const Bytes split = deflateThrough(data, { 1, 7, 4096, 33000, 0, 5 }, -1, pieces);
    EXPECT_EQ(once, split);
    EXPECT_EQ(once, zlibStream(data));
}

TEST(ZipStreams, OutputGoesToTheTargetIn32768BytePieces)
{
    const Bytes data = randomBytes(100000, 22);
    RecordingStream target;
    deflateThrough(data, { 10000 }, 9, target);
    // Random bytes hardly compress, so about 100000 come out: three full pieces hold 98304 and the
    // rest needs a fourth.
    ASSERT_GE(target.writes.size(), 4u);
    for (size_t i = 0; i + 1 < target.writes.size(); ++i)
        EXPECT_EQ(target.writes[i], 32768);
    EXPECT_LE(target.writes.back(), 32768);
    // Stored as it is by zlib's own decoder.
    Bytes back(data.size());
    uLongf size = static_cast<uLongf>(back.size());
    ASSERT_EQ(uncompress(back.data(), &size, target.bytes.data(), static_cast<uLong>(target.bytes.size())), Z_OK);
    EXPECT_TRUE(back == data);
}

TEST(ZipStreams, PiecewiseReadsDeliverExactlyWhatWasAsked)
{
    const Bytes data = presetLike(80000, 23);
    Bytes stream = zlibStream(data);
    stream.push_back('T'); // trailing bytes are the source's business, not the inflater's
    CMemoryReader source(stream.data(), static_cast<int>(stream.size()));
    CInputZipStream zip;
    ASSERT_EQ(zip.open(&source), 0);
    Bytes back;
    // The sizes add up to exactly 80000, and the 0 checks that an empty read succeeds in
    // mid-stream.
    for (int piece : { 1, 0, 5, 40000, 39994 }) {
        Bytes part(static_cast<size_t>(piece));
        ASSERT_EQ(zip.read(part.data(), piece), 0) << piece;
        back.insert(back.end(), part.begin(), part.end());
    }
    EXPECT_TRUE(back == data);
    EXPECT_EQ(zip.readEnd(), 0);
    unsigned char more = 0;
    // Reading past the end is an error, not a short success.
    EXPECT_EQ(firstLine(zip.read(&more, 1)), "Premature end of file.");
    EXPECT_EQ(zip.close(), 0);
    EXPECT_EQ(zip.close(), 0);
}

TEST(ZipStreams, ReadEndRefusesDataBeyondWhatWasRead)
{
    const Bytes stream = zlibStream(Bytes{ 'h', 'e', 'l', 'l', 'o' });
    CMemoryReader source(stream.data(), static_cast<int>(stream.size()));
    CInputZipStream zip;
    ASSERT_EQ(zip.open(&source), 0);
    // Four of the five bytes are taken, so the 'o' is still undelivered when readEnd looks for the
    // end.
    unsigned char part[4];
    ASSERT_EQ(zip.read(part, 4), 0);
    EXPECT_EQ(firstLine(zip.readEnd()), "Compressed data longer than stated.");
}

TEST(ZipStreams, UnopenedStreamsRefuseWork)
{
    CInputZipStream in;
    unsigned char byte = 0;
    EXPECT_EQ(firstLine(in.read(&byte, 1)), "Input stream not specified.");
    EXPECT_EQ(firstLine(in.readEnd()), "Input stream not specified.");
    EXPECT_EQ(firstLine(in.open(nullptr)), "Input stream not specified.");
    EXPECT_EQ(in.close(), 0);
    COutputZipStream out;
    EXPECT_EQ(firstLine(out.write(&byte, 1)), "Output stream not specified.");
    EXPECT_EQ(firstLine(out.open(nullptr, -1)), "Output stream not specified.");
    EXPECT_EQ(out.close(), 0);
}

TEST(ZipStreams, InvalidLevelIsRefusedByDeflateInit)
{
    RecordingStream target;
    COutputZipStream zip;
    // zlib accepts levels -1 to 9 and answers others with Z_STREAM_ERROR, which is -2.
    EXPECT_EQ(firstLine(zip.open(&target, 42)), "zlib deflateInit error -2 ().");
    EXPECT_EQ(zip.close(), 0);
    EXPECT_TRUE(target.bytes.empty());
}

TEST(ZipStreams, ReopeningFinishesThePreviousStream)
{
    RecordingStream first, second, third;
    COutputZipStream zip;
    const Bytes data = { 'a', 'b', 'c' };
    ASSERT_EQ(zip.open(&first, -1), 0);
    ASSERT_EQ(zip.write(data.data(), 3), 0);
    // Opening again without close must first write out the pending data and the stream's end to
    // the old target.
    ASSERT_EQ(zip.open(&second, -1), 0);
    EXPECT_EQ(first.bytes, zlibStream(data));
    ASSERT_EQ(zip.close(), 0);
    // A stream closed without any write is still a valid zlib stream of no data, not zero bytes.
    EXPECT_EQ(second.bytes, zlibStream({}));
    // Destruction finishes an open stream.
    {
        // The target is declared outside this block because the destructor still writes to it.
        COutputZipStream scoped;
        ASSERT_EQ(scoped.open(&third, -1), 0);
        ASSERT_EQ(scoped.write(data.data(), 3), 0);
    }
    EXPECT_EQ(third.bytes, zlibStream(data));
}

TEST(ZipStreams, TargetFailureWhileFinishingIsPassedUpAndDetaches)
{
    RecordingStream target;
    // The target refuses from the start, yet open and the one-byte write succeed: so little output
    // stays buffered until close.
    target.failAfter = 0;
    COutputZipStream zip;
    ASSERT_EQ(zip.open(&target, -1), 0);
    const Bytes data = { 'x' };
    ASSERT_EQ(zip.write(data.data(), 1), 0);
    const std::vector<std::string> lines = allLines(zip.close());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Sink is full.");
    EXPECT_EQ(lines[2].rfind("Sources/Core/COutputZipStream( ", 0), 0u);
    // The failed close has let go of the target, so this write meets an unopened stream.
    EXPECT_EQ(firstLine(zip.write(data.data(), 1)), "Output stream not specified.");
}

TEST(ZipStreams, ZlibMemoryComesFromThePool)
{
    // The size is the product of count and item size: 15 bytes get a pool tag, while 65536 bytes
    // get the system tag.
    void* small = CZipStream::zliballoc(nullptr, 3, 5);
    EXPECT_EQ(CMemoryBlockPoolAllocator::tagOf(small), 0);
    void* large = CZipStream::zliballoc(nullptr, 1, 65536);
    EXPECT_EQ(CMemoryBlockPoolAllocator::tagOf(large), CMemoryBlockPoolAllocator::SystemTag);
    CZipStream::zlibfree(nullptr, small);
    CZipStream::zlibfree(nullptr, large);
    CZipStream::zlibfree(nullptr, nullptr);
}

} // namespace
} // namespace lumo
