// A zlib block read as a stream while it inflates: the same bytes and the same refusals as
// reading the block whole, positions counted over the unpacked bytes, and nothing read beyond
// the stated length.
#include "TestZipBlockHelpers.h"

#include "CCompressedBlockReader.h"

namespace lumo {
namespace {

using namespace lumo::streamtest;

// Packs payloads into zlib blocks and reads them back piece by piece through
// CCompressedBlockReader, which is used in the order open, reads, finish. streamBlock runs that
// whole sequence and returns the first error line, or an empty string on success, so a test can
// compare it with what readBlock says about the same block. The later tests drive the reader by
// hand to pin down its positions, its exact messages and its state after a failure.
constexpr int Tag = tagOf("aprs");

const Bytes Hello = { 'h', 'e', 'l', 'l', 'o' };

// The first error of reading the whole block through the reader (open, reads in pieces of the
// given sizes in turn, finish); the bytes read go to out.
std::string streamBlock(Source source, const Bytes& block, const std::vector<int>& pieces, Bytes& out)
{
    // The copy asks for no spare room, so a read past the block's end leaves the allocation, where
    // a memory checker can notice it.
    std::vector<unsigned char> exact(block);
    exact.shrink_to_fit();
    PlainStream plain(exact);
    CMemoryReaderStatic staticReader(exact.data(), static_cast<int>(exact.size()));
    CMemoryReader memoryReader(exact.data(), static_cast<int>(exact.size()));
    // All three readers stand over the same bytes and one is picked. The casts give the branches a
    // common type.
    CInputStream& from = source == Source::Plain ? static_cast<CInputStream&>(plain)
        : source == Source::Static                ? static_cast<CInputStream&>(staticReader)
                                                  : static_cast<CInputStream&>(memoryReader);
    out.clear();
    CCompressedBlockReader reader;
    if (std::string error = firstLine(reader.open(from, Tag)); !error.empty())
        return error;
    // Starts at -1, a value no good block has, so a size that was not filled in would show.
    long long size = -1;
    EXPECT_EQ(reader.getSize(size), 0);
    // Takes the piece sizes in turn and cuts the last one to what is left: 20 bytes in pieces of 9
    // are read as 9, 9 and 2. The sizes must be above zero, or out would stop growing and the loop
    // would not end.
    for (size_t i = 0; static_cast<long long>(out.size()) < size; ++i) {
        const int piece = static_cast<int>(
            std::min<long long>(pieces[i % pieces.size()], size - static_cast<long long>(out.size())));
        Bytes bytes(static_cast<size_t>(piece));
        if (std::string error = firstLine(reader.read(bytes.data(), piece)); !error.empty())
            return error;
        // Reached only after a good read, so on an error out holds just the bytes of the reads
        // before it.
        out.insert(out.end(), bytes.begin(), bytes.end());
        long long position = -1;
        EXPECT_EQ(reader.getPosition(position), 0);
        EXPECT_EQ(position, static_cast<long long>(out.size()));
    }
    // Still needed once all bytes are read, as damage to the check value may show only here.
    return firstLine(reader.finish());
}

TEST(CompressedBlockReader, GivesTheBytesOfTheWholeBlockInAnyPieces)
{
    // Beyond several windows, and pieces that straddle window edges.
    const Bytes payload = presetLike(5 * CCompressedBlockReader::WindowBytes + 321, 3);
    const Bytes block = writeBlock(Form::Zlib, payload, Tag);
    const std::vector<int> pieceSets[] = { { 1 }, { 4, 4, 13 }, { 7, 4096, 1 }, { 70000 } };
    for (Source source : AllSources)
        for (const std::vector<int>& pieces : pieceSets) {
            Bytes out;
            EXPECT_EQ(streamBlock(source, block, pieces, out), "") << nameOf(source) << " " << pieces.front();
            // Compared with == inside EXPECT_TRUE, so a failure does not print the whole payload.
            EXPECT_TRUE(out == payload) << nameOf(source) << " " << pieces.front();
        }
}

TEST(CompressedBlockReader, RefusesWhatReadingTheWholeBlockRefuses)
{
    Bytes badTrailer = zlibHeader(Tag, 5) + zlibStream(Hello);
    // A zlib stream ends in its check value, so this flips one bit there and leaves the packed
    // data intact.
    badTrailer.back() ^= 0x01;
    Bytes noTrailer = zlibHeader(Tag, 5) + zlibStream(Hello);
    // The check value is 4 bytes long. The packed data before it stays complete.
    noTrailer.resize(noTrailer.size() - 4);
    const Bytes good = writeBlock(Form::Zlib, presetLike(3000, 5), Tag);
    std::vector<std::pair<std::string, Bytes>> cases = {
        { "negative length", zlibHeader(Tag, -5) + zlibStream(Hello) },
        { "stream shorter than stated", zlibHeader(Tag, 10) + zlibStream(Hello) },
        { "stream longer than stated", zlibHeader(Tag, 3) + zlibStream(Hello) },
        { "check value damaged", badTrailer },
        { "check value missing", noTrailer },
        { "not a zlib stream", zlibHeader(Tag, 5) + Bytes(20, 0xFF) },
        { "other tag", zlibHeader(tagOf("abnk"), 5) + zlibStream(Hello) },
        { "forged length", zlibHeader(Tag, 20000) + zlibStream(Hello) },
        { "above the limit", zlibHeader(Tag, INT32_MAX) + zlibStream(Hello) },
    };
    // Cuts at 0, 7, 14 and so on, from an empty block up to one just short of the whole.
    for (size_t cut = 0; cut < good.size(); cut += 7)
        cases.emplace_back("cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + static_cast<long>(cut)));
    for (const auto& [name, block] : cases)
        for (Source source : AllSources) {
            CBuffer<unsigned char, 48> whole;
            const std::string expected = readBlock(Form::Zlib, source, block, Tag, whole).error;
            // Without this, a block that both ways accept would compare as equal and prove no
            // refusal.
            ASSERT_NE(expected, "") << name;
            Bytes out;
            EXPECT_EQ(streamBlock(source, block, { 9 }, out), expected) << name << " / " << nameOf(source);
        }
}

TEST(CompressedBlockReader, NothingIsReadBeyondTheStatedLength)
{
    const Bytes payload = presetLike(100, 8);
    const Bytes block = writeBlock(Form::Zlib, payload, Tag);
    CMemoryReader source(block.data(), static_cast<int>(block.size()));
    CCompressedBlockReader reader;
    ASSERT_EQ(firstLine(reader.open(source, Tag)), "");
    Bytes bytes(200);
    // One byte more than the 100 unpacked ones. The request is refused as a whole, not cut short.
    EXPECT_EQ(firstLine(reader.read(bytes.data(), 101)),
              "Premature end of compressed block while reading (pos 0, count 101, size 100).");
    EXPECT_EQ(firstLine(reader.read(bytes.data(), -1)),
              "Premature end of compressed block while reading (pos 0, count -1, size 100).");
    // A refused read takes nothing: the block still reads whole.
    ASSERT_EQ(firstLine(reader.read(bytes.data(), 60)), "");
    // Room for 200 goes in and 40 comes out, the rest after the 60 already read.
    int count = 200;
    ASSERT_EQ(firstLine(reader.readStreamed(bytes.data() + 60, count)), "");
    EXPECT_EQ(count, 40);
    EXPECT_TRUE(Bytes(bytes.begin(), bytes.begin() + 100) == payload);
    // At the end readStreamed succeeds with a count of 0, where read would report an error.
    count = 10;
    ASSERT_EQ(firstLine(reader.readStreamed(bytes.data(), count)), "");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(firstLine(reader.finish()), "");
}

TEST(CompressedBlockReader, PositionsMoveForwardOnly)
{
    const Bytes payload = presetLike(3 * CCompressedBlockReader::WindowBytes, 4);
    const Bytes block = writeBlock(Form::Zlib, payload, Tag);
    CMemoryReader source(block.data(), static_cast<int>(block.size()));
    CCompressedBlockReader reader;
    ASSERT_EQ(firstLine(reader.open(source, Tag)), "");
    EXPECT_EQ(CPosStream::getRemainingBytes(reader), static_cast<long long>(payload.size()));
    // Lies past the first window, so getting there means passing over more than a window of
    // unpacked bytes.
    const long long at = CCompressedBlockReader::WindowBytes + 5;
    ASSERT_EQ(firstLine(reader.setPosition(at)), "");
    unsigned char byte = 0;
    ASSERT_EQ(firstLine(reader.read(&byte, 1)), "");
    EXPECT_EQ(byte, payload[static_cast<size_t>(at)]);
    ASSERT_EQ(firstLine(reader.skip(10)), "");
    ASSERT_EQ(firstLine(reader.read(&byte, 1)), "");
    // The first read moved the position to at + 1 and the skip to at + 11. This read leaves it at
    // at + 12, the figure used in the two checks below.
    EXPECT_EQ(byte, payload[static_cast<size_t>(at + 11)]);
    EXPECT_EQ(CPosStream::getRemainingBytes(reader), static_cast<long long>(payload.size()) - at - 12);
    EXPECT_EQ(firstLine(reader.setPosition(at)),
              "Position " + std::to_string(at) + " cannot be reached in a compressed block (pos " +
                  std::to_string(at + 12) + ", size " + std::to_string(payload.size()) + ").");
    // The refused step back does no harm, and finishing works although much of the block was not
    // read.
    EXPECT_EQ(firstLine(reader.finish()), "");
}

TEST(CompressedBlockReader, AFailedBlockStaysFailed)
{
    // The check value lies beyond the first window: the damage shows only when finishing.
    const Bytes payload = presetLike(3 * CCompressedBlockReader::WindowBytes, 6);
    Bytes block = writeBlock(Form::Zlib, payload, Tag);
    block.back() ^= 0x01;
    CMemoryReader source(block.data(), static_cast<int>(block.size()));
    CCompressedBlockReader reader;
    ASSERT_EQ(firstLine(reader.open(source, Tag)), "");
    Bytes bytes(5);
    ASSERT_EQ(firstLine(reader.read(bytes.data(), 5)), "");
    EXPECT_EQ(firstLine(reader.finish()), "zlib inflate error -3 (incorrect data check).");
    // The failed finish has closed the reader, so later calls no longer repeat the zlib error.
    // Even a read of 0 bytes is refused.
    EXPECT_EQ(firstLine(reader.finish()), "Compressed block not open.");
    EXPECT_EQ(firstLine(reader.read(bytes.data(), 0)), "Compressed block not open.");

    // Opened again over a sound block, it reads.
    const Bytes good = writeBlock(Form::Zlib, Hello, Tag);
    CMemoryReader again(good.data(), static_cast<int>(good.size()));
    // The same reader object is used again, so open has to clear away what the failed block left.
    ASSERT_EQ(firstLine(reader.open(again, Tag)), "");
    ASSERT_EQ(firstLine(reader.read(bytes.data(), 5)), "");
    EXPECT_TRUE(bytes == Hello);
    EXPECT_EQ(firstLine(reader.finish()), "");
}

} // namespace
} // namespace lumo
