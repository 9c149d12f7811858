// Compressed blocks: byte-exact headers, hand-written blocks, round trips of every size class
// through both forms and all three kinds of source, and the refusals of the header checks.
#include "TestZipBlockHelpers.h"
#include "CMemoryReader.h"
#include "CPosStream.h"
#include "ErrorCodes.h"

// Checks the compressed block format from both sides: the bytes the writers emit, compared with
// bytes worked out by hand, and what the readers accept, keep or refuse. A block opens with a
// little-endian tag and unpacked length, to which the LZF form adds a packed length; an Adler-32
// of the lengths closes the header and the packed data follows. The usual path is to build a
// block, put known bytes in the destination, read it from each source, then look at the error, the
// bytes consumed and the buffer. A refused header leaves the buffer as it was, while a failure
// inside zlib data empties it.
LUMO_SOURCE_FILE("Tests/Core/TestZipBlocks")

namespace lumo {
namespace {

using namespace lumo::streamtest;

constexpr int Aprs = tagOf("aprs");
constexpr int Abnk = tagOf("abnk");

TEST(ZlibBlock, TagsAreFourCharactersInFileOrder)
{
    // The first character is the lowest byte: 'a', 'p', 'r', 's' are 0x61, 0x70, 0x72, 0x73,
    // giving 0x73727061, so writing the integer little-endian puts the letters in reading order.
    EXPECT_EQ(Aprs, 1936879713);
    EXPECT_EQ(Abnk, 1802396257);
}

TEST(ZlibBlock, EmptyBufferIsAHeaderAndAnEmptyZlibStream)
{
    // The checksum is an Adler-32 over the four zero length bytes: the low sum stays 1 and the
    // high sum gains 1 per byte, giving 0x00040001, stored low byte first. The last eight bytes
    // are a complete zlib stream with no content, whose own Adler-32 of 1 is stored high byte
    // first.
    const Bytes expected = { 'a', 'p', 'r', 's', 0, 0, 0, 0, 0x01, 0x00, 0x04, 0x00, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00,
        0x00, 0x01 };
    const Bytes block = writeBlock(Form::Zlib, {}, Aprs);
    EXPECT_EQ(block, expected);
    for (Source source : AllSources) {
        CBuffer<unsigned char, 48> out;
        // Five old bytes go in first, so the zero capacity below shows that an empty block clears
        // the buffer instead of leaving it alone.
        fillBuffer(out, Bytes(5, 1));
        const ReadResult read = readBlock(Form::Zlib, source, block, Aprs, out);
        EXPECT_EQ(read.error, "") << nameOf(source);
        EXPECT_EQ(out.getCapacity(), 0) << nameOf(source);
    }
}

TEST(ZlibBlock, HeaderChecksumCoversTheStoredLength)
{
    const Bytes block = writeBlock(Form::Zlib, Bytes{ 'h', 'e', 'l', 'l', 'o' }, Aprs);
    const Bytes head(block.begin(), block.begin() + 12);
    // Over the length bytes 5, 0, 0, 0 the low sum is 1 + 5 = 6 and the high sum is 6 × 4 = 24,
    // hence 0x00180006. The tag and the packed data take no part in it.
    EXPECT_EQ(head, (Bytes{ 'a', 'p', 'r', 's', 5, 0, 0, 0, 0x06, 0x00, 0x18, 0x00 }));
    // The rest is what zlib makes of the bytes at its default level.
    EXPECT_EQ(Bytes(block.begin() + 12, block.end()), zlibStream(Bytes{ 'h', 'e', 'l', 'l', 'o' }));
}

// Building the block by hand keeps the reader from being tested only against its own writer. In
// the stream, 05 00 is the stored length and FA FF its complement; the trailer 0x062C0215 is
// big-endian, unlike the header's checksum.
TEST(ZlibBlock, ReadsAHandWrittenBlockFromEverySource)
{
    // A stored (uncompressed) deflate block inside a zlib wrapper, with its Adler-32 trailer.
    const Bytes block = { 'a', 'p', 'r', 's', 5, 0, 0, 0, 0x06, 0x00, 0x18, 0x00, 0x78, 0x01, 0x01, 0x05, 0x00, 0xFA,
        0xFF, 'h', 'e', 'l', 'l', 'o', 0x06, 0x2C, 0x02, 0x15 };
    for (Source source : AllSources) {
        CBuffer<unsigned char, 48> out;
        const ReadResult read = readBlock(Form::Zlib, source, block, Aprs, out);
        ASSERT_EQ(read.error, "") << nameOf(source);
        EXPECT_EQ(bytesOf(out), (Bytes{ 'h', 'e', 'l', 'l', 'o' })) << nameOf(source);
    }
}

TEST(LZFBlock, HeaderCarriesBothLengthsAndTheirChecksum)
{
    // The checksum here runs over eight bytes, 3, 0, 0, 0, 4, 0, 0, 0: the low sum is 4 for four
    // bytes and then 8, the high sum 4 × 4 + 4 × 8 = 48, giving 0x00300008. The packed length 4
    // counts the control byte and the three letters.
    const Bytes block = writeBlock(Form::LZF, Bytes{ 'a', 'b', 'c' }, 0);
    // Three bytes cannot hold a repeat: one literal run (control byte 2).
    const Bytes expected = { 0, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0x08, 0x00, 0x30, 0x00, 0x02, 'a', 'b', 'c' };
    EXPECT_EQ(block, expected);
    const Bytes empty = writeBlock(Form::LZF, {}, Abnk);
    // With nothing to pack, the block is the 16-byte header alone with both lengths zero; unlike
    // the zlib form, no empty stream follows.
    EXPECT_EQ(empty, (Bytes{ 'a', 'b', 'n', 'k', 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x08, 0x00 }));
}

TEST(LZFBlock, ReadsHandWrittenBlocksAndStopsRightAfterThem)
{
    // "abc" as a literal run, then a back reference of 6 bytes at distance 3.
    const Bytes packed = { 0x02, 'a', 'b', 'c', 0x80, 0x02 };
    // In the reference, the top three bits of 0x80 are 4, which stands for a length of 4 + 2 = 6;
    // the low bits and the next byte give 2, which stands for a distance of 2 + 1 = 3. The copy
    // overlaps its own output, so "abc" repeats twice, and 3 + 6 makes the stated 9.
    const Bytes block = lzfHeader(Abnk, 9, 6) + packed;
    const Bytes expected = { 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c' };
    for (Source source : AllSources) {
        Bytes data = block + block;
        // Two blocks back to back and then a marker integer: a reader that took a byte too many or
        // too few would fail on the second tag or misread the marker.
        appendLE32(data, 0x12345678);
        std::vector<unsigned char> exact(data);
        CBuffer<unsigned char, 48> out;
        CMemoryReaderStatic staticReader(exact.data(), static_cast<int>(exact.size()));
        CMemoryReader memoryReader(exact.data(), static_cast<int>(exact.size()));
        PlainStream plain(exact);
        // The casts give all branches one type, so the reference binds to the chosen reader itself
        // and its position carries over from one read to the next.
        CInputStream& stream = source == Source::Static ? static_cast<CInputStream&>(staticReader)
            : source == Source::Memory                  ? static_cast<CInputStream&>(memoryReader)
                                                        : static_cast<CInputStream&>(plain);
        // The second pass unpacks into a buffer that still holds the first result, so it also
        // covers reuse of the destination.
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(firstLine(stream.readCompressedDataLZF(out, Abnk)), "") << nameOf(source);
            EXPECT_EQ(bytesOf(out), expected) << nameOf(source);
        }
        int next = 0;
        ASSERT_EQ(stream.readInt32(next), 0) << nameOf(source);
        EXPECT_EQ(next, 0x12345678) << nameOf(source);
    }
}

TEST(LZFBlock, EmbeddedBytesAreUnpackedInPlace)
{
    // The in-place path never reads through read(): a source that refuses reads proves it.
    class InPlaceOnly : public CMemoryReaderStatic {
    public:
        using CMemoryReaderStatic::CMemoryReaderStatic;
        long read(void* data, int count) override
        {
            // The header is 16 bytes, so reading it passes however it is split. The packed data is
            // larger: an LZF byte yields at most 88 bytes, so 5000 bytes need at least 57, and
            // fetching them in one read would give this error.
            if (count > 16)
                return createErrorCode(0, CString("t"), 1, getFullName(), CString("@t copied"), CString::EmptyString,
                    CString::EmptyString, CString::EmptyString, CString::EmptyString, CString::EmptyString);
            return CMemoryReaderStatic::read(data, count);
        }
    };
    const Bytes payload = presetLike(5000, 3);
    const Bytes block = writeBlock(Form::LZF, payload, 0);
    InPlaceOnly reader(block.data(), static_cast<int>(block.size()));
    CBuffer<unsigned char, 48> out;
    ASSERT_EQ(firstLine(reader.readCompressedDataLZF(out, 0)), "");
    EXPECT_EQ(bytesOf(out), payload);
    // The block is all the reader was given, so nothing is left to point at once it has been
    // consumed.
    EXPECT_EQ(reader.getDataPtr(), nullptr);
}

TEST(CompressedBlocks, EverySizeRoundTripsThroughBothFormsAndEverySource)
{
    // The sizes sit on and beside powers of two and 48, the buffer's own template argument, where
    // a mistake by one in chunking or growth would show.
    const int sizes[] = { 0, 1, 2, 31, 32, 33, 48, 49, 4080, 4081, 32767, 32768, 32769, 65535, 65536, 65537, 131073,
        204800 };
    for (int size : sizes) {
        // Zeros pack extremely well, random bytes hardly at all, and the third kind lies between.
        // The size doubles as the seed, so a failure repeats exactly.
        const Bytes payloads[] = { Bytes(static_cast<size_t>(size), 0), randomBytes(size, size),
            presetLike(size, size) };
        for (const Bytes& payload : payloads)
            for (Form form : AllForms) {
                const Bytes block = writeBlock(form, payload, Aprs);
                // An empty payload is left out because its packed length is rightly zero.
                if (form == Form::LZF && size > 0) {
                    // Data that does not compress still gets a real packed length.
                    const int packed = static_cast<int>(block[8] | block[9] << 8 | block[10] << 16 | block[11] << 24);
                    EXPECT_GT(packed, 0);
                    // The packed length must account for everything after the 16-byte header, as a
                    // reader relies on it to find the end of the block.
                    EXPECT_EQ(static_cast<size_t>(packed) + 16, block.size());
                }
                for (Source source : AllSources) {
                    CBuffer<unsigned char, 48> out;
                    const ReadResult read = readBlock(form, source, block, Aprs, out);
                    // A failed read ends the test here, before the size and bytes of an unusable
                    // buffer are compared.
                    ASSERT_EQ(read.error, "") << nameOf(form) << " " << nameOf(source) << " " << size;
                    ASSERT_EQ(out.getCapacity(), size);
                    EXPECT_TRUE(bytesOf(out) == payload) << nameOf(form) << " " << nameOf(source) << " " << size;
                }
            }
    }
}

TEST(CompressedBlocks, WrongTagIsRefusedBeforeAnythingElseIsRead)
{
    for (Form form : AllForms)
        for (Source source : AllSources) {
            const Bytes block = writeBlock(form, Bytes{ 1, 2, 3 }, Abnk);
            CBuffer<unsigned char, 48> out;
            fillBuffer(out, Bytes{ 9, 9 });
            const ReadResult read = readBlock(form, source, block, Aprs, out);
            // The message gives the tags as the decimal integers checked in the first test: "aprs"
            // was expected and "abnk" found.
            EXPECT_EQ(read.error,
                "Invalid ID encountered when reading compressed data (expected 1936879713, read 1802396257).")
                << nameOf(form) << " " << nameOf(source);
            // Only the four tag bytes have been taken, so neither length nor checksum was looked
            // at, and the two old bytes survive.
            EXPECT_EQ(read.consumed, 4);
            EXPECT_EQ(bytesOf(out), (Bytes{ 9, 9 }));
        }
}

TEST(CompressedBlocks, ChangedLengthFailsTheHeaderChecksumBeforeAnyData)
{
    for (Form form : AllForms)
        for (Source source : AllSources) {
            Bytes block = writeBlock(form, Bytes{ 'h', 'e', 'l', 'l', 'o' }, Aprs);
            // Setting the second length byte adds 256 to 5, while the stored checksum still
            // belongs to 5. In the zlib form the length bytes become 5, 1, 0, 0, whose Adler-32 is
            // 0x001B0007 against the stored 0x00180006.
            block[5] = 1; // n = 261
            CBuffer<unsigned char, 48> out;
            fillBuffer(out, Bytes{ 9, 9 });
            const ReadResult read = readBlock(form, source, block, Aprs, out);
            // The checksummed span starts after the tag and covers one length in the zlib form,
            // two in LZF.
            const Bytes lengths(block.begin() + 4, block.begin() + (form == Form::Zlib ? 8 : 12));
            const int computed = static_cast<int>(adler32(1, lengths.data(), static_cast<uInt>(lengths.size())));
            // The zlib value is fixed by the length 5 alone; the LZF value also depends on the
            // packed length, so it is taken from the block.
            const int stored = form == Form::Zlib
                ? 0x00180006
                : static_cast<int>(block[12] | block[13] << 8 | block[14] << 16 | block[15] << 24);
            EXPECT_EQ(read.error,
                "Invalid CRC encountered when reading compressed data (expected " + std::to_string(stored) + ", read " +
                    std::to_string(computed) + ").")
                << nameOf(form) << " " << nameOf(source);
            // The whole header is consumed, 12 or 16 bytes, and nothing after it, which is why the
            // old contents remain.
            EXPECT_EQ(read.consumed, form == Form::Zlib ? 12 : 16);
            EXPECT_EQ(bytesOf(out), (Bytes{ 9, 9 }));
        }
}

// A zlib block read into a buffer that already holds room: room enough is written over in
// place, less is replaced by room that grows; either way the buffer ends exactly the block's
// bytes long, and a damaged block leaves it empty.
TEST(CompressedBlocks, ZlibBlocksReadIntoTheRoomAlreadyHeld)
{
    const int held[] = { 0, 10, 48, 4000, 4096, 70000, 200000 };
    const int sizes[] = { 0, 5, 48, 49, 4096, 65537, 131073 };
    for (int room : held)
        for (int size : sizes)
            for (Source source : AllSources) {
                SCOPED_TRACE(::testing::Message() << nameOf(source) << ", room " << room << ", size " << size);
                const Bytes payload = presetLike(size, size + room);
                CBuffer<unsigned char, 48> out;
                fillBuffer(out, Bytes(static_cast<size_t>(room), 0xEE));
                const unsigned char* before = out.getPtr();
                ASSERT_EQ(readBlock(Form::Zlib, source, writeBlock(Form::Zlib, payload, Aprs), Aprs, out).error, "");
                ASSERT_EQ(out.getCapacity(), size);
                EXPECT_TRUE(bytesOf(out) == payload);
                // Size 0 counts too: a buffer that held 10 bytes keeps its pointer while its
                // capacity becomes 0. With no room held there is no earlier memory to compare.
                if (room >= size && room > 0) {
                    EXPECT_EQ(out.getPtr(), before) << "written over in place";
                }

                // The successful read replaced the contents, so the buffer is filled again to give
                // the damaged block the same starting room.
                fillBuffer(out, Bytes(static_cast<size_t>(room), 0xEE));
                Bytes cut = writeBlock(Form::Zlib, payload, Aprs);
                // Dropping one byte cuts only the check value at the end of the stream. All the
                // data can already have been inflated by then, yet the buffer must still end up
                // empty.
                cut.resize(cut.size() - 1);
                EXPECT_NE(readBlock(Form::Zlib, source, cut, Aprs, out).error, "");
                EXPECT_EQ(out.getPtr(), nullptr);
                EXPECT_EQ(out.getCapacity(), 0);
            }
}

// A check reads a zlib block as it inflates, before the block is kept: from a memory reader whose
// size is the stated length, whose bytes are the block's, and which walks in place what has come
// out. Whatever its reads and however much room the buffer held, the block is kept whole when it
// passes; a check that stops the block fails the read with its error, keeps nothing, and leaves
// the rest of the block uninflated.
TEST(CompressedBlocks, ACheckReadsAZlibBlockAsItInflatesAndMayStopIt)
{
    const int sizes[] = { 0, 5, 48, 70000, 300000 };
    const int held[] = { 0, 70000, 400000 };
    // Pieces a check reads in turn, cycling; a 0 peeks at what lies in memory ahead of the bytes
    // read (a piece at least) and skips it.
    const std::vector<int> patterns[] = { { 4 }, { 1, 3, 4096 }, { 100000 }, { 7, 0 } };
    // The half runs show that the block is completed even when the check returns before reading to
    // its end.
    for (const int size : sizes)
        for (const int room : held)
            for (const std::vector<int>& pattern : patterns)
                for (const bool whole : { true, false })
                    for (Source source : AllSources) {
                        SCOPED_TRACE(::testing::Message() << nameOf(source) << ", size " << size << ", room " << room
                                                          << ", pieces from " << pattern.front()
                                                          << (whole ? ", all" : ", half"));
                        const Bytes payload = presetLike(size, static_cast<unsigned>(size + room));
                        Bytes seen;
                        const CInputStream::CBlockCheck check = [&](CInputStream& block) {
                            // The check is handed a plain input stream; the cast both proves it is
                            // a memory reader and gives access to peek and skip.
                            auto* memory = dynamic_cast<CMemoryReader*>(&block);
                            EXPECT_NE(memory, nullptr);
                            long long length = -1;
                            // Before the first read the remaining bytes already equal the stated
                            // length, although the data may not have been inflated yet.
                            EXPECT_EQ(CPosStream::getRemainingBytes(block), size);
                            for (size_t k = 0; memory != nullptr && static_cast<int>(seen.size()) < (whole ? size : size / 2);
                                 ++k) {
                                const int want = pattern[k % pattern.size()];
                                // The last piece is cut to what is still wanted: for size 5 and
                                // pieces 1, 3, 4096 the reads are 1, 3 and 1.
                                int n = std::min(want, (whole ? size : size / 2) - static_cast<int>(seen.size()));
                                if (want == 0) {
                                    int available = 0;
                                    const unsigned char* data = memory->peek(available);
                                    // This is bounded by the full size, not by half, so a peek in
                                    // a half run may go past the halfway mark; the loop then ends,
                                    // and the comparison at the end allows for any prefix.
                                    n = std::min(available, size - static_cast<int>(seen.size()));
                                    EXPECT_GT(n, 0) << "bytes ahead are out";
                                    seen.insert(seen.end(), data, data + n);
                                    EXPECT_EQ(firstLine(memory->skip(n)), "");
                                    continue;
                                }
                                Bytes piece(static_cast<size_t>(n));
                                EXPECT_EQ(firstLine(block.read(piece.data(), n)), "");
                                seen.insert(seen.end(), piece.begin(), piece.end());
                            }
                            // After the reads the size is still the whole stated length, not what
                            // remains.
                            EXPECT_EQ(firstLine(static_cast<CPosInputStream&>(*memory).getSize(length)), "");
                            EXPECT_EQ(length, size);
                            // Zero lets the block through; the suffix makes the lambda return
                            // long, the type of the error codes.
                            return 0L;
                        };
                        CBuffer<unsigned char, 48> out;
                        fillBuffer(out, Bytes(static_cast<size_t>(room), 0xEE));
                        ASSERT_EQ(readBlock(Form::Zlib, source, writeBlock(Form::Zlib, payload, Aprs), Aprs, out, &check)
                                      .error,
                                  "");
                        EXPECT_TRUE(bytesOf(out) == payload);
                        // What the check saw must be the start of the payload, in order and
                        // without gaps, however the pieces fell.
                        EXPECT_TRUE(Bytes(payload.begin(), payload.begin() + static_cast<long>(seen.size())) == seen);
                    }

    // Stopped after its first bytes, a block of bytes that do not pack costs a window of reading.
    const Bytes payload = randomBytes(1 << 20, 5);
    const Bytes block = writeBlock(Form::Zlib, payload, Aprs);
    const CInputStream::CBlockCheck stop = [](CInputStream& in) {
        unsigned char first[16];
        // A failed read is returned as it is, so it would show up in place of the refusal expected
        // below.
        if (const long error = in.read(first, sizeof first))
            return error;
        return LUMO_ERROR(0, CString(), "Too large.");
    };
    for (Source source : AllSources) {
        SCOPED_TRACE(nameOf(source));
        CBuffer<unsigned char, 48> out;
        const ReadResult result = readBlock(Form::Zlib, source, block, Aprs, out, &stop);
        EXPECT_EQ(result.error, "Too large.");
        EXPECT_EQ(out.getPtr(), nullptr);
        EXPECT_EQ(out.getCapacity(), 0);
        // The random megabyte does not shrink, so the block is a little over 1,048,576 bytes and
        // an eighth is about 131,000. Inflating everything before the check ran would consume far
        // more.
        EXPECT_LT(result.consumed, static_cast<long long>(block.size()) / 8) << "the rest not inflated";
    }
}

TEST(CompressedBlocks, SourceEndingInsideTheZlibDataIsAPrematureEnd)
{
    const Bytes payload = presetLike(3000, 1);
    const Bytes block = writeBlock(Form::Zlib, payload, Aprs);
    // The cut keeps the 12-byte header and 28 bytes of the stream. Getting 3000 bytes from 28 is
    // about 107 to 1, a ratio deflate can reach, so the length alone is no ground for refusal and
    // every source reports the same end of data.
    const Bytes cut(block.begin(), block.begin() + 40);
    for (Source source : AllSources) {
        CBuffer<unsigned char, 48> out;
        EXPECT_EQ(readBlock(Form::Zlib, source, cut, Aprs, out).error, "Premature end of file.") << nameOf(source);
        EXPECT_EQ(out.getPtr(), nullptr);
    }
}

TEST(CompressedBlocks, FailingTargetIsPassedUpFromBothWriters)
{
    CBuffer<unsigned char, 48> blob;
    fillBuffer(blob, randomBytes(100000, 5));
    // Random bytes keep each block near 100,000 bytes, well past the largest limit. Twelve is the
    // length of the whole zlib header but falls inside the 16-byte LZF one, so the two writers are
    // stopped at different stages.
    for (long long failAfter : { 0LL, 12LL, 40000LL }) {
        RecordingStream zlibOut;
        zlibOut.failAfter = failAfter;
        EXPECT_EQ(firstLine(zlibOut.writeCompressedData(blob, Aprs)), "Sink is full.") << failAfter;
        RecordingStream lzfOut;
        lzfOut.failAfter = failAfter;
        EXPECT_EQ(firstLine(lzfOut.writeCompressedDataLZF(blob, Aprs)), "Sink is full.") << failAfter;
    }
}

} // namespace
} // namespace lumo
