// Damaged and crafted blocks: impossible lengths behind a matching header checksum, packed
// data that is short, long or broken, truncation at every byte and single-byte corruption.
// Each is refused with an error, without reading past the data or allocating for a forged
// length.
#include "TestZipBlockHelpers.h"

#include <algorithm>

namespace lumo {
namespace {

using namespace lumo::streamtest;

constexpr int Tag = tagOf("adat");

const Bytes Hello = { 'h', 'e', 'l', 'l', 'o' };

struct DamageCase {
    const char* name;
    Form form;
    Bytes block;
    std::string error; // the refusal, where every source gives the same
    bool keepsBuffer; // refused before the data, so the destination is untouched
};

void expectRefused(const DamageCase& c, Source source, const std::string& error)
{
    CBuffer<unsigned char, 48> out;
    fillBuffer(out, Bytes{ 7, 7, 7 });
    const ReadResult read = readBlock(c.form, source, c.block, Tag, out);
    EXPECT_EQ(read.error, error) << c.name << " / " << nameOf(source);
    if (c.keepsBuffer) {
        EXPECT_EQ(bytesOf(out), (Bytes{ 7, 7, 7 })) << c.name << " / " << nameOf(source);
    } else {
        EXPECT_EQ(out.getCapacity(), 0) << c.name << " / " << nameOf(source);
    }
}

TEST(DamagedZlibBlock, ImpossibleOrMismatchedLengthsAreRefused)
{
    Bytes badTrailer = zlibHeader(Tag, 5) + zlibStream(Hello);
    badTrailer.back() ^= 0x01;
    Bytes noTrailer = zlibHeader(Tag, 5) + zlibStream(Hello);
    noTrailer.resize(noTrailer.size() - 4);
    const DamageCase cases[] = {
        { "negative length", Form::Zlib, zlibHeader(Tag, -5) + zlibStream(Hello),
            "Invalid length -5 encountered when reading compressed data.", true },
        { "most negative length", Form::Zlib, zlibHeader(Tag, INT32_MIN) + zlibStream(Hello),
            "Invalid length -2147483648 encountered when reading compressed data.", true },
        { "stream shorter than stated", Form::Zlib, zlibHeader(Tag, 10) + zlibStream(Hello), "Premature end of file.",
            false },
        { "stream longer than stated", Form::Zlib, zlibHeader(Tag, 3) + zlibStream(Hello),
            "Compressed data longer than stated.", false },
        { "check value damaged", Form::Zlib, badTrailer, "zlib inflate error -3 (incorrect data check).", false },
        { "check value missing", Form::Zlib, noTrailer, "Premature end of file.", false },
        { "not a zlib stream", Form::Zlib, zlibHeader(Tag, 5) + Bytes(20, 0xFF),
            "zlib inflate error -3 (incorrect header check).", false },
    };
    for (const DamageCase& c : cases)
        for (Source source : AllSources)
            expectRefused(c, source, c.error);
}

TEST(DamagedZlibBlock, LengthWithoutDataIsRefused)
{
    const DamageCase c = { "no stream at all", Form::Zlib, zlibHeader(Tag, 5), "", true };
    for (Source source : { Source::Static, Source::Memory })
        expectRefused(
            c, source, "Length 5 encountered when reading compressed data cannot come from the 0 bytes that remain.");
    DamageCase plain = c;
    plain.keepsBuffer = false;
    expectRefused(plain, Source::Plain, "Premature end of file.");
}

TEST(DamagedZlibBlock, ForgedLengthIsRefusedUpFrontWhenTheSourceKnowsItsSize)
{
    // 20,000 bytes cannot come out of 13 bytes of deflate data; nothing is allocated for them.
    const DamageCase c = { "forged length", Form::Zlib, zlibHeader(Tag, 20000) + zlibStream(Hello), "", true };
    for (Source source : { Source::Static, Source::Memory })
        expectRefused(c, source,
            "Length 20000 encountered when reading compressed data cannot come from the 13 bytes that remain.");
    // A source without a size gets room only as its data inflates, then runs dry.
    DamageCase plain = c;
    plain.keepsBuffer = false;
    expectRefused(plain, Source::Plain, "Premature end of file.");
}

// A block from a user must not claim the host's memory: a length above the limit is refused
// before anything is read or allocated, whatever the source, in both forms.
TEST(DamagedBlocks, LengthAboveTheLimitIsRefusedUpFront)
{
    const std::string above = "Length 2147483647 encountered when reading compressed data is above the limit of "
                              "268435456 bytes.";
    const DamageCase cases[] = {
        { "zlib", Form::Zlib, zlibHeader(Tag, INT32_MAX) + zlibStream(Hello), above, true },
        { "lzf", Form::LZF, lzfHeader(Tag, INT32_MAX, INT32_MAX / 80) + Bytes(64, 0), above, true },
    };
    for (const DamageCase& c : cases)
        for (Source source : AllSources)
            expectRefused(c, source, c.error);
}

TEST(DamagedBlocks, TheCallerMayGiveItsOwnLimit)
{
    for (Form form : AllForms) {
        const Bytes block = writeBlock(form, Hello, Tag);
        CBuffer<unsigned char, 48> out;
        CMemoryReader tight(block.data(), static_cast<int>(block.size()));
        EXPECT_EQ(firstLine(form == Form::Zlib ? tight.readCompressedData(out, Tag, 4)
                                               : tight.readCompressedDataLZF(out, Tag, 4)),
            "Length 5 encountered when reading compressed data is above the limit of 4 bytes.")
            << nameOf(form);
        CMemoryReader exact(block.data(), static_cast<int>(block.size()));
        ASSERT_EQ(firstLine(form == Form::Zlib ? exact.readCompressedData(out, Tag, 5)
                                               : exact.readCompressedDataLZF(out, Tag, 5)),
            "")
            << nameOf(form);
        EXPECT_EQ(bytesOf(out), Hello) << nameOf(form);
    }
}

// A memory reader that notes the destination's room each time the inflater asks for data.
class RoomWatchingReader : public CMemoryReader {
public:
    RoomWatchingReader(const Bytes& bytes, const CBuffer<unsigned char, 48>& watched)
        : CMemoryReader(bytes.data(), static_cast<int>(bytes.size())), watched(watched)
    {
    }
    long readStreamed(void* data, int& count) override
    {
        note();
        return CMemoryReader::readStreamed(data, count);
    }
    long read(void* data, int count) override
    {
        note();
        return CMemoryReader::read(data, count);
    }
    void note()
    {
        largestRoom = std::max(largestRoom, watched.getCapacity());
        if (watched.getCapacity() > 0 && (smallestRoom == 0 || watched.getCapacity() < smallestRoom))
            smallestRoom = watched.getCapacity();
    }

    const CBuffer<unsigned char, 48>& watched;
    int largestRoom = 0;
    int smallestRoom = 0;
};

TEST(ZlibBlockRoom, ALengthTheDataPlausiblyMakesGetsItsRoomAtOnce)
{
    // Preset data inflates at well under 256:1: 1 MB of it has its whole room before the first
    // byte inflates, where room grown by doubling would have passed 64 kB, 128 kB, ... on its way.
    const Bytes payload = presetLike(1 << 20, 3);
    const Bytes block = writeBlock(Form::Zlib, payload, Tag);
    CBuffer<unsigned char, 48> out;
    RoomWatchingReader reader(block, out);
    ASSERT_EQ(firstLine(reader.readCompressedData(out, Tag)), "");
    EXPECT_EQ(reader.smallestRoom, 1 << 20);
    EXPECT_TRUE(bytesOf(out) == payload);
}

TEST(DamagedZlibBlock, RoomGrowsOnlyAsTheDataArrivesEvenWhenTheRatioAllowsTheLength)
{
    // 20 MB stated, which the bytes that remain could hold at the best ratio, but the stream
    // holds only 10 kB: the destination must never get near the stated length.
    const int stated = 20000000;
    Bytes block = zlibHeader(Tag, stated) + zlibStream(Bytes(10000, 0));
    block.resize(block.size() + stated / 1000, 0);
    CBuffer<unsigned char, 48> out;
    RoomWatchingReader reader(block, out);
    EXPECT_EQ(firstLine(reader.readCompressedData(out, Tag)), "Premature end of file.");
    EXPECT_GT(reader.largestRoom, 0);
    EXPECT_LE(reader.largestRoom, 1 << 20);
    EXPECT_EQ(out.getCapacity(), 0);
}

TEST(DamagedZlibBlock, LargestRatioZlibMakesIsStillAccepted)
{
    // Long runs of one byte compress about 1000 to 1: the up-front bound must let them through.
    const Bytes payload(3 << 20, 0);
    const Bytes block = writeBlock(Form::Zlib, payload, Tag);
    EXPECT_LT(block.size(), payload.size() / 1000 + 64);
    CBuffer<unsigned char, 48> out;
    const ReadResult read = readBlock(Form::Zlib, Source::Memory, block, Tag, out);
    ASSERT_EQ(read.error, "");
    EXPECT_TRUE(bytesOf(out) == payload);
}

TEST(DamagedLZFBlock, ImpossibleLengthsAreRefusedBeforeTheData)
{
    const Bytes packed = { 0x02, 'a', 'b', 'c' };
    const DamageCase cases[] = {
        { "negative unpacked", Form::LZF, lzfHeader(Tag, -3, 4) + packed, "", true },
        { "negative packed", Form::LZF, lzfHeader(Tag, 3, -4) + packed, "", true },
        { "data with no packed bytes", Form::LZF, lzfHeader(Tag, 3, 0) + packed, "", true },
        { "packed bytes for no data", Form::LZF, lzfHeader(Tag, 0, 4) + packed, "", true },
        { "more than a packed byte can hold", Form::LZF, lzfHeader(Tag, 4 * 88 + 1, 4) + packed, "", true },
        { "both at the extremes", Form::LZF, lzfHeader(Tag, INT32_MAX, INT32_MIN) + packed, "", true },
    };
    for (const DamageCase& c : cases) {
        const int n = static_cast<int>(c.block[4] | c.block[5] << 8 | c.block[6] << 16 | c.block[7] << 24);
        const int m = static_cast<int>(c.block[8] | c.block[9] << 8 | c.block[10] << 16 | c.block[11] << 24);
        for (Source source : AllSources)
            expectRefused(c, source,
                "Invalid lengths encountered when reading compressed data (unpacked " + std::to_string(n) +
                    ", packed " + std::to_string(m) + ").");
    }
}

TEST(DamagedLZFBlock, PackedLengthBeyondTheDataIsNeverReadPast)
{
    // Up to 88 × 100 bytes is a plausible length for 100 packed bytes, but only 4 are there.
    const DamageCase c = { "packed beyond data", Form::LZF, lzfHeader(Tag, 300, 100) + Bytes{ 0x02, 'a', 'b', 'c' }, "",
        true };
    for (Source source : { Source::Static, Source::Memory })
        expectRefused(c, source, "Premature end of data when reading compressed data (packed 100, remaining 4).");
    expectRefused(c, Source::Plain, "Premature end of memory resource while reading (pos 16, count 100, size 20).");
}

TEST(DamagedLZFBlock, PackedDataThatDoesNotUnpackToTheStatedSizeIsRefused)
{
    const DamageCase cases[] = {
        { "unpacks shorter", Form::LZF, lzfHeader(Tag, 5, 4) + Bytes{ 0x02, 'a', 'b', 'c' },
            "Invalid compressed data encountered when reading compressed data (expected 5 bytes, unpacked 3).", false },
        { "unpacks longer", Form::LZF, lzfHeader(Tag, 2, 4) + Bytes{ 0x02, 'a', 'b', 'c' },
            "Invalid compressed data encountered when reading compressed data (expected 2 bytes, unpacked 0).", false },
        { "reference before the start", Form::LZF, lzfHeader(Tag, 9, 6) + Bytes{ 0x02, 'a', 'b', 'c', 0x80, 0x09 },
            "Invalid compressed data encountered when reading compressed data (expected 9 bytes, unpacked 0).", false },
        { "literal run past the packed bytes", Form::LZF, lzfHeader(Tag, 6, 3) + Bytes{ 0x05, 'a', 'b' },
            "Invalid compressed data encountered when reading compressed data (expected 6 bytes, unpacked 0).", false },
    };
    for (const DamageCase& c : cases)
        for (Source source : AllSources)
            expectRefused(c, source, c.error);
}

TEST(DamagedBlocks, EveryTruncationIsRefused)
{
    const Bytes payload = presetLike(700, 11);
    for (Form form : AllForms) {
        const Bytes block = writeBlock(form, payload, Tag);
        for (size_t cut = 0; cut < block.size(); ++cut) {
            const Bytes shortBlock(block.begin(), block.begin() + static_cast<long>(cut));
            for (Source source : AllSources) {
                CBuffer<unsigned char, 48> out;
                EXPECT_NE(readBlock(form, source, shortBlock, Tag, out).error, "")
                    << nameOf(form) << " " << nameOf(source) << " cut at " << cut;
            }
        }
    }
}

TEST(DamagedBlocks, ChangedBytesOfAZlibBlockNeverGiveOtherData)
{
    // The header checksum guards the length and zlib's own check value guards the data; only a
    // bit that takes no part in decoding (padding after the last code) may change unnoticed.
    const Bytes payload = presetLike(400, 12);
    const Bytes block = writeBlock(Form::Zlib, payload, Tag);
    int refused = 0;
    int tried = 0;
    for (size_t at = 0; at < block.size(); ++at)
        for (unsigned char flip : { 0x01, 0x80, 0xFF }) {
            Bytes damaged = block;
            damaged[at] ^= flip;
            CBuffer<unsigned char, 48> out;
            ++tried;
            if (!readBlock(Form::Zlib, Source::Memory, damaged, Tag, out).error.empty())
                ++refused;
            else
                EXPECT_TRUE(bytesOf(out) == payload) << "byte " << at << " ^ " << int(flip);
        }
    EXPECT_GE(refused, tried - 4);
}

TEST(DamagedBlocks, ChangedBytesOfAnLZFBlockNeverGiveAnotherSize)
{
    // LZF data carries no check value: a change may go unnoticed, but never past the bounds.
    const Bytes payload = presetLike(400, 13);
    const Bytes block = writeBlock(Form::LZF, payload, Tag);
    for (size_t at = 0; at < block.size(); ++at)
        for (unsigned char flip : { 0x01, 0x80, 0xFF })
            for (Source source : AllSources) {
                Bytes damaged = block;
                damaged[at] ^= flip;
                CBuffer<unsigned char, 48> out;
                const ReadResult read = readBlock(Form::LZF, source, damaged, Tag, out);
                if (read.error.empty()) {
                    EXPECT_EQ(out.getCapacity(), 400);
                    EXPECT_EQ(read.consumed, static_cast<long long>(block.size()));
                } else
                    EXPECT_LE(read.consumed, static_cast<long long>(block.size()));
            }
}

} // namespace
} // namespace lumo
