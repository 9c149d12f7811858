// The primitive encodings every stored format is built from: little-endian integers and
// doubles, counted UTF-8 strings, fixed text fields, ASCII strings, skipping, and 32-bit
// positions.
#include "StringCodes.h"
#include "TestStreamHelpers.h"

#include "CPosStream.h"

#include <climits>
#include <cmath>

namespace lumo {
namespace {

using stringtest::wideText;
using stringtest::codesOf;

using streamtest::allLines;
using streamtest::Bytes;
using streamtest::firstLine;
using streamtest::PlainStream;
using streamtest::RecordingStream;

// Builds an 8-bit string from character codes. Each code must lie within 0 to 255, since the cast
// to char keeps only the low 8 bits.
CString latin1Text(const std::vector<int>& codes)
{
    CString s;
    char* p = s.setLengthInitASCII(static_cast<int>(codes.size()));
    for (size_t i = 0; i < codes.size(); ++i)
        p[i] = static_cast<char>(codes[i]);
    return s;
}

// Drops the error code to keep the expectations short. The start value of -1 is no real position,
// so a query that sets nothing does not pass for position 0.
long long positionOf(CMemoryReader& reader)
{
    long long p = -1;
    reader.getPosition(p);
    return p;
}

TEST(StreamIntegers, ReadLittleEndianWithTheirSignedness)
{
    // Six fields lie back to back: two of 2 bytes, then four of 4 bytes, 20 bytes in all. The same
    // bit patterns appear under signed and unsigned reads to show the difference.
    const Bytes data = { 0xFE, 0xFF, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0x00, 0x00, 0x00, 0x80 };
    CMemoryReader reader(data.data(), static_cast<int>(data.size()));
    int i16 = 0, w16 = 0, i32a = 0, i32b = 0;
    // The unsigned 32-bit reads need a 64-bit target, because 4294967295 does not fit into an int.
    long long d32a = 0, d32b = 0;
    ASSERT_EQ(reader.readInt16(i16), 0);
    ASSERT_EQ(reader.readWord16LE(w16), 0);
    ASSERT_EQ(reader.readInt32(i32a), 0);
    ASSERT_EQ(reader.readInt32(i32b), 0);
    ASSERT_EQ(reader.readDWord32LE(d32a), 0);
    ASSERT_EQ(reader.readDWord32LE(d32b), 0);
    // FE FF is 0xFFFE, which is -2 as a signed value and 65534 in the unsigned read that follows.
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(w16, 65534);
    EXPECT_EQ(i32a, 0x12345678);
    EXPECT_EQ(i32b, -1);
    EXPECT_EQ(d32a, 4294967295LL);
    EXPECT_EQ(d32b, 2147483648LL);
}

TEST(StreamIntegers, WriteLittleEndianLowBits)
{
    // This stream keeps the bytes it is given, so the test can compare the encoding itself and not
    // just a round trip.
    RecordingStream out;
    ASSERT_EQ(out.writeInt16(-2), 0);
    ASSERT_EQ(out.writeInt32(0x12345678), 0);
    ASSERT_EQ(out.writeInt32(-1), 0);
    ASSERT_EQ(out.writeDWord32LE(4294967295LL), 0);
    ASSERT_EQ(out.writeDWord32LE(0x1'0000'0002LL), 0); // only the low 32 bits are stored
    const Bytes expected = { 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02,
        0x00, 0x00, 0x00 };
    EXPECT_EQ(out.bytes, expected);
}

TEST(StreamDoubles, EncodeAsIEEEBinary64LittleEndian)
{
    struct Case {
        double value;
        Bytes bytes;
    };
    // For 1.5 the sign is 0, the exponent bits are 0x3FF and only the top fraction bit is set,
    // giving 0x3FF8 followed by zeros. The lowest byte is stored first, so F8 3F ends the row.
    const Case cases[] = {
        { 1.5, { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F } },
        { -2.0, { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0 } },
        { 0.1, { 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F } },
        { -0.0, { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80 } },
        { INFINITY, { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x7F } },
    };
    for (const Case& c : cases) {
        RecordingStream out;
        ASSERT_EQ(out.writeDouble(c.value), 0);
        EXPECT_EQ(out.bytes, c.bytes) << c.value;
        // Reads the expected bytes and not the ones just written, so the same mistake in writer
        // and reader cannot cancel out.
        CMemoryReader reader(c.bytes.data(), 8);
        double read = 0;
        ASSERT_EQ(reader.readDouble(read), 0);
        // Negative zero compares equal to zero, so only the sign bit shows whether it survived.
        EXPECT_EQ(std::signbit(read), std::signbit(c.value));
        EXPECT_EQ(read, c.value);
    }
}

TEST(StreamIntegers, ShortDataFailsAndPassingOperationsAddTheirPosition)
{
    const Bytes data = { 1, 2, 3 };
    CMemoryReader reader(data.data(), 3);
    double d = 0;
    // The failure text is followed by one line from the memory reader and one from the input
    // stream whose readDouble passed the error on.
    const std::vector<std::string> lines = allLines(reader.readDouble(d));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Premature end of memory resource while reading (pos 0, count 8, size 3).");
    EXPECT_EQ(lines[1].rfind("Sources/Core/CMemoryReader( ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("Sources/Core/CInputStream( ", 0), 0u);
    // readInt32 hands the callee's chain on unchanged.
    int i = 0;
    EXPECT_EQ(allLines(reader.readInt32(i)).size(), 2u);
    // Both refused reads leave the position at 0, so a short read does not consume the bytes that
    // are there.
    EXPECT_EQ(positionOf(reader), 0);
}

// One input for readString: the count and bytes as stored, the character codes expected from them,
// and whether the result should be a wide string.
struct StringReadCase {
    const char* name;
    Bytes bytes;
    std::vector<int> codes;
    bool wide;
};

TEST(StreamStrings, ReadStringDecodesCountedUTF8)
{
    // The count is in bytes, not characters. Where only the low six bits of a continuation byte
    // count, C3 29 gives 3 * 64 + 0x29 = 0xE9, the same as the proper C3 A9. Stray or cut
    // sequences vanish, while surrogates and values above 0x10FFFF become U+FFFD. The result is
    // wide only if a code exceeds 0xFF.
    const StringReadCase cases[] = {
        { "plain", { 3, 0, 0, 0, 'a', 'b', 'c' }, { 'a', 'b', 'c' }, false },
        { "empty", { 0, 0, 0, 0 }, {}, false },
        { "negative count", { 0xFB, 0xFF, 0xFF, 0xFF }, {}, false },
        { "zero byte ends the text", { 5, 0, 0, 0, 'a', 0, 'b', 'c', 'd' }, { 'a' }, false },
        { "two-byte form stays 8-bit", { 2, 0, 0, 0, 0xC3, 0xA9 }, { 0xE9 }, false },
        { "three-byte form widens", { 3, 0, 0, 0, 0xE2, 0x82, 0xAC }, { 0x20AC }, true },
        { "four-byte form", { 4, 0, 0, 0, 0xF0, 0x9F, 0x98, 0x80 }, { 0x1F600 }, true },
        { "mixed widths", { 6, 0, 0, 0, 0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC }, { 0x41, 0xE9, 0x20AC }, true },
        { "stray bytes are skipped", { 4, 0, 0, 0, 'a', 0x80, 'b', 0xFF }, { 'a', 'b' }, false },
        { "sequence cut by the count", { 3, 0, 0, 0, 'a', 0xE2, 0x82 }, { 'a' }, false },
        { "continuation bits only count", { 2, 0, 0, 0, 0xC3, 0x29 }, { 0xE9 }, false },
        { "surrogate reads as U+FFFD", { 4, 0, 0, 0, 0xED, 0xA0, 0x80, 'a' }, { 0xFFFD, 'a' }, true },
        { "above 0x10FFFF reads as U+FFFD", { 4, 0, 0, 0, 0xF6, 0xF6, 0xF6, 0xF6 }, { 0xFFFD }, true },
        { "largest plane stays", { 4, 0, 0, 0, 0xF4, 0x8F, 0xBF, 0xBF }, { 0x10FFFF }, true },
    };
    for (const StringReadCase& c : cases) {
        Bytes data = c.bytes;
        data.push_back('Z'); // the next field
        CMemoryReader reader(data.data(), static_cast<int>(data.size()));
        // The old content must be replaced in each case, including those that decode to nothing.
        CString text("previous content");
        ASSERT_EQ(reader.readString(text), 0) << c.name;
        EXPECT_EQ(codesOf(text), c.codes) << c.name;
        EXPECT_EQ(text.isWideChar(), c.wide) << c.name;
        // Every counted byte is consumed, whatever ended the decoding.
        EXPECT_EQ(positionOf(reader), static_cast<long long>(c.bytes.size())) << c.name;
    }
}

// The limit is 61440 counted bytes. The second half goes over by one while supplying all its data,
// so the refusal comes from the count and not from missing bytes.
TEST(StreamStrings, ReadStringAcceptsTheLimitAndRefusesOneMore)
{
    Bytes data;
    streamtest::appendLE32(data, 61440);
    data.insert(data.end(), 61440, 'x');
    CMemoryReader reader(data.data(), static_cast<int>(data.size()));
    CString text;
    ASSERT_EQ(reader.readString(text), 0);
    EXPECT_EQ(text.getLength(), 61440);
    EXPECT_FALSE(text.isWideChar());

    Bytes tooLong;
    streamtest::appendLE32(tooLong, 61441);
    tooLong.insert(tooLong.end(), 61441, 'x');
    CMemoryReader longReader(tooLong.data(), static_cast<int>(tooLong.size()));
    CString refused("kept?");
    EXPECT_EQ(firstLine(longReader.readString(refused)), "String length 61441 too long in readString().");
    // A refusal also empties the target, so a caller cannot mistake the old text for the value
    // read.
    EXPECT_TRUE(refused.isEmpty());
    // Only the 4 bytes of the count are consumed; the text itself is left unread.
    EXPECT_EQ(positionOf(longReader), 4);
}

TEST(StreamStrings, ReadStringLeavesTheStringEmptyWhenTheBytesAreMissing)
{
    // The count promises 10 bytes and only 3 follow.
    const Bytes data = { 10, 0, 0, 0, 'a', 'b', 'c' };
    CMemoryReader reader(data.data(), static_cast<int>(data.size()));
    CString text("previous");
    EXPECT_NE(firstLine(reader.readString(text)), "");
    EXPECT_TRUE(text.isEmpty());
}

// One text for writeString with the exact bytes expected, the 4-byte count included.
struct StringWriteCase {
    const char* name;
    CString text;
    Bytes bytes;
};

TEST(StreamStrings, WriteStringEncodesCountAndUTF8)
{
    // The count is that of the encoded bytes: the wide text has 3 characters taking 1, 3 and 4
    // bytes, so 8 is written. Dropped codes are not counted either, which leaves 2 for A and B.
    // The last row holds the largest codes that still fit two and three bytes.
    const StringWriteCase cases[] = {
        { "plain", CString("abc"), { 3, 0, 0, 0, 'a', 'b', 'c' } },
        { "empty", CString(""), { 0, 0, 0, 0 } },
        { "latin-1 becomes two bytes", latin1Text({ 0xE9 }), { 2, 0, 0, 0, 0xC3, 0xA9 } },
        { "wide", wideText({ 0x41, 0x20AC, 0x1F600 }), { 8, 0, 0, 0, 0x41, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80 } },
        { "surrogates and beyond-range dropped", wideText({ 0x41, 0xD800, 0x110000, 0xDFFF, 0x42 }),
            { 2, 0, 0, 0, 'A', 'B' } },
        { "largest two- and three-byte codes", wideText({ 0x7FF, 0xFFFF }),
            { 5, 0, 0, 0, 0xDF, 0xBF, 0xEF, 0xBF, 0xBF } },
    };
    for (const StringWriteCase& c : cases) {
        RecordingStream out;
        ASSERT_EQ(out.writeString(c.text), 0) << c.name;
        EXPECT_EQ(out.bytes, c.bytes) << c.name;
    }
}

TEST(StreamStrings, WrittenStringsReadBackWithTheirCodes)
{
    // The formula mixes codes that need one, two, three and four bytes in UTF-8. Even at four
    // bytes each, 3000 characters take 12000 bytes, well under the limit of 61440, and none of the
    // codes is a surrogate that writing would drop.
    std::vector<int> mixed;
    for (int i = 0; i < 3000; ++i)
        mixed.push_back(i % 7 == 0 ? 0x10000 + i : (i % 3 == 0 ? 0x100 + i : 0x20 + i % 200));
    const CString texts[] = { CString("preset name"), latin1Text({ 'c', 'a', 'f', 0xE9, 0xFF }), wideText(mixed) };
    for (const CString& text : texts) {
        RecordingStream out;
        ASSERT_EQ(out.writeString(text), 0);
        CMemoryReader reader(out.bytes.data(), static_cast<int>(out.bytes.size()));
        CString back;
        ASSERT_EQ(reader.readString(back), 0);
        EXPECT_EQ(codesOf(back), codesOf(text));
        // The width has to survive as well as the codes, so an 8-bit text must not come back as a
        // wide one.
        EXPECT_EQ(back.isWideChar(), text.isWideChar());
    }
}

// Keys of stored records are compared after reading: two texts that read apart must not write
// alike, or a record would change when it is read back.
TEST(StreamStrings, WhatReadStringReturnsWritesBackToTheSameText)
{
    // These inputs hold values above 0x10FFFF, an encoded surrogate, and sequences cut off by the
    // count. Since writeString drops surrogates, reading them as such would lose them on the next
    // write; read as U+FFFD, they are written and come back unchanged.
    const Bytes inputs[] = {
        { 8, 0, 0, 0, 0xF6, 0xF6, 0xF6, 0xF6, 0xF5, 0x80, 0x80, 0x80 },
        { 6, 0, 0, 0, 0xED, 0xBF, 0xBF, 'B', 0xE1, 0x6E },
        { 5, 0, 0, 0, 'B', 0xE1, 0x6E, 0x6B, 0xF7 },
    };
    for (const Bytes& input : inputs) {
        CMemoryReader reader(input.data(), static_cast<int>(input.size()));
        CString first;
        ASSERT_EQ(reader.readString(first), 0);
        RecordingStream out;
        ASSERT_EQ(out.writeString(first), 0);
        CMemoryReader again(out.bytes.data(), static_cast<int>(out.bytes.size()));
        CString second;
        ASSERT_EQ(again.readString(second), 0);
        EXPECT_EQ(codesOf(second), codesOf(first));
    }
}

TEST(StreamStrings, WriteStringRefusesWhatReadStringWouldRefuseAndWritesNothing)
{
    // 61440 bytes of UTF-8 are the most a reader takes: exactly that is written and read back.
    RecordingStream atLimit;
    // Each 0xE9 takes two bytes, so 30720 characters make exactly 61440 bytes; with the 4-byte
    // count, 61444 bytes reach the stream.
    ASSERT_EQ(atLimit.writeString(latin1Text(std::vector<int>(30720, 0xE9))), 0);
    EXPECT_EQ(atLimit.bytes.size(), 4u + 61440u);

    // Fewer characters than the limit, but two bytes each in UTF-8.
    RecordingStream wideBytes;
    EXPECT_EQ(firstLine(wideBytes.writeString(latin1Text(std::vector<int>(30721, 0xE9)))),
        "String length 61442 too long in writeString().");
    // The length is checked before anything goes out, so a refused string leaves no stray count in
    // the target.
    EXPECT_TRUE(wideBytes.bytes.empty());

    RecordingStream plain;
    EXPECT_EQ(firstLine(plain.writeString(latin1Text(std::vector<int>(61441, 'x')))),
        "String length 61441 too long in writeString().");
    EXPECT_TRUE(plain.bytes.empty());
}

TEST(StreamStrings, WriteStringPassesUpAFailingTarget)
{
    RecordingStream out;
    out.failAfter = 2;
    // The target's own message stays first and the output stream adds its position line last, so
    // the cause is not hidden by the layers above it.
    const std::vector<std::string> lines = allLines(out.writeString(CString("abc")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Sink is full.");
    EXPECT_EQ(lines[2].rfind("Sources/Core/COutputStream( ", 0), 0u);
}

// Text is encoded into a piece of 128 bytes that is written when the next character may not fit. A
// multi-byte character asks for three free bytes even if it needs two: after 127 letters only one
// is free, so 127 go out and then 2, while after 124 letters there is room and one write of 126 is
// enough.
TEST(StreamText, WriteTextInnerStagesAtMost128BytesPerWrite)
{
    struct Case {
        const char* name;
        std::vector<int> codes;
        bool withZero;
        // The size of each single write, in order. For 300 letters and a zero that is 128, 128 and
        // 44 + 1 = 45.
        std::vector<int> writes;
    };
    std::vector<int> ascii128(128, 'a');
    std::vector<int> ascii127Then2(127, 'a');
    ascii127Then2.push_back(0xE9);
    std::vector<int> ascii124Then2(124, 'a');
    ascii124Then2.push_back(0xE9);
    std::vector<int> ascii300(300, 'b');
    const Case cases[] = {
        { "exactly one piece", ascii128, false, { 128 } },
        { "zero byte in a second piece", ascii128, true, { 128, 1 } },
        { "multi-byte character needs three free bytes", ascii127Then2, false, { 127, 2 } },
        { "multi-byte character fits", ascii124Then2, false, { 126 } },
        { "long text", ascii300, true, { 128, 128, 45 } },
        { "empty", {}, false, {} },
        { "empty with zero", {}, true, { 1 } },
    };
    for (const Case& c : cases) {
        RecordingStream out;
        std::vector<wchar_t> wide(c.codes.begin(), c.codes.end());
        // The text is passed as a bare pointer without a length, so it needs a terminating zero to
        // mark its end.
        wide.push_back(0);
        ASSERT_EQ(out.writeTextInner(wide.data(), c.withZero), 0) << c.name;
        EXPECT_EQ(out.writes, c.writes) << c.name;
        // Without the zero, the empty case writes nothing, and asking an empty vector for its last
        // byte would be undefined.
        if (c.withZero) {
            EXPECT_EQ(out.bytes.back(), 0) << c.name;
        }
    }
}

TEST(StreamText, WriteTextInnerOf8BitTextIsLatin1ToUTF8AndStopsAtZero)
{
    // The zero in the middle ends the text, so B is not written. The zero in the expected bytes is
    // the one requested by the second argument.
    const unsigned char text[] = { 'A', 0xE9, 0xFF, 0, 'B', 0 };
    RecordingStream out;
    ASSERT_EQ(out.writeTextInner(text, true), 0);
    const Bytes expected = { 'A', 0xC3, 0xA9, 0xC3, 0xBF, 0 };
    EXPECT_EQ(out.bytes, expected);
}

TEST(StreamText, WriteASCIIStringWritesCharactersAsTheyAre)
{
    RecordingStream out;
    ASSERT_EQ(out.writeASCIIString(CString("abc")), 0);
    // 0xE9 stays a single byte with a count of 1, whereas writeString would store it as two. The
    // two forms are therefore not interchangeable for characters above 0x7F.
    ASSERT_EQ(out.writeASCIIString(latin1Text({ 0xE9 })), 0);
    const Bytes expected = { 3, 0, 0, 0, 'a', 'b', 'c', 1, 0, 0, 0, 0xE9 };
    EXPECT_EQ(out.bytes, expected);

    RecordingStream refused;
    // Both codes are plain ASCII, yet the text is refused, so having only ASCII characters is not
    // enough for a string built by wideText.
    EXPECT_EQ(firstLine(refused.writeASCIIString(wideText({ 'x', 'y' }))), "Not an ASCII string supplied: xy.");
    EXPECT_TRUE(refused.bytes.empty());
}

TEST(StreamText, ReadStringFieldCutsAtTheFirstZeroAndConsumesTheField)
{
    // The first field is 8 bytes wide and has an x behind its first zero, which must not show up
    // in the text. The second is 5 bytes wide and full, without a zero.
    const Bytes data = { 'a', 'b', 'c', 0, 'x', 0, 0, 0, 'f', 'u', 'l', 'l', 0xE9 };
    CMemoryReader reader(data.data(), static_cast<int>(data.size()));
    CString text;
    ASSERT_EQ(reader.readStringField(8, text), 0);
    EXPECT_EQ(codesOf(text), (std::vector<int>{ 'a', 'b', 'c' }));
    EXPECT_EQ(positionOf(reader), 8);
    ASSERT_EQ(reader.readStringField(5, text), 0);
    // A field without a zero uses its whole width, and 0xE9 is taken as one character and not as
    // the start of a UTF-8 sequence.
    EXPECT_EQ(codesOf(text), (std::vector<int>{ 'f', 'u', 'l', 'l', 0xE9 }));
    EXPECT_FALSE(text.isWideChar());
    // The data is used up, so even a field of one byte must fail.
    EXPECT_NE(firstLine(reader.readStringField(1, text)), "");
}

TEST(StreamSkip, DefaultSkipReadsInPiecesOfAtMost32768)
{
    Bytes data(70000, 7);
    data.push_back('Z');
    PlainStream stream(data);
    ASSERT_EQ(stream.skip(0), 0);
    // Zero and negative counts succeed without a single read, so this skip cannot be relied on to
    // notice a bad count.
    ASSERT_EQ(stream.skip(-5), 0);
    EXPECT_TRUE(stream.reads.empty());
    ASSERT_EQ(stream.skip(70000), 0);
    // 70000 is two full pieces of 32768 and a rest of 4464.
    EXPECT_EQ(stream.reads, (std::vector<int>{ 32768, 32768, 4464 }));
    unsigned char next = 0;
    // Reading the marker shows that the skip ended exactly behind the 70000 bytes, neither short
    // nor beyond.
    ASSERT_EQ(stream.read(&next, 1), 0);
    EXPECT_EQ(next, 'Z');
    const std::vector<std::string> lines = allLines(stream.skip(2));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].rfind("Sources/Core/CInputStream( ", 0), 0u);
}

TEST(StreamSkip, SkipDataSkipsACountedBlock)
{
    // The first block has a count of 5 and its 5 bytes, then comes the marker. The second claims 9
    // bytes but has one, so it fails at position 14, behind its own count, in data of 15 bytes.
    const Bytes data = { 5, 0, 0, 0, 1, 2, 3, 4, 5, 'Z', 9, 0, 0, 0, 1 };
    PlainStream stream(data);
    ASSERT_EQ(stream.skipData(), 0);
    unsigned char next = 0;
    ASSERT_EQ(stream.read(&next, 1), 0);
    EXPECT_EQ(next, 'Z');
    EXPECT_EQ(
        firstLine(stream.skipData()), "Premature end of memory resource while reading (pos 14, count 9, size 15).");
}

TEST(StreamSkip, SkipDataRefusesANegativeCount)
{
    // The plain stream's skip passes over a negative count silently; the count read from the
    // data must be refused before it reaches any source's skip.
    const Bytes data = { 0xfb, 0xff, 0xff, 0xff, 'Z' };
    // The four count bytes are the little-endian form of -5. They are consumed before the refusal,
    // which is why the marker is the next byte read.
    PlainStream stream(data);
    EXPECT_EQ(firstLine(stream.skipData()), "Negative count -5 while skipping data.");
    unsigned char next = 0;
    ASSERT_EQ(stream.read(&next, 1), 0);
    EXPECT_EQ(next, 'Z');
}

// A positioned stream whose position and size are set by the test.
class FixedPosStream : public CPosStream {
public:
    long getPosition(long long& value) override
    {
        value = position;
        return 0;
    }
    long setPosition(long long value) override
    {
        position = value;
        return 0;
    }
    long getSize(long long& value) override
    {
        // On this path the value is left unset, so a caller has to check the returned code before
        // using it.
        if (failSize)
            return createErrorCode(0, CString("Tests/Core/FixedPosStream"), 1, getFullName(), CString("@t No size."),
                CString::EmptyString, CString::EmptyString, CString::EmptyString, CString::EmptyString,
                CString::EmptyString);
        value = size;
        return 0;
    }
    long long position = 0;
    long long size = 0;
    bool failSize = false;
};

TEST(StreamPositions, Int32FormsRefuseValuesAbove2GB)
{
    FixedPosStream stream;
    int value = 0;
    // This is the largest value an int can hold, so both calls must still accept it.
    stream.position = 2147483647;
    stream.size = 2147483647;
    ASSERT_EQ(stream.getPositionInt32(value), 0);
    EXPECT_EQ(value, INT_MAX);
    ASSERT_EQ(stream.getSizeInt32(value), 0);
    EXPECT_EQ(value, INT_MAX);
    // One above the limit for the position and far above it for the size; simply cutting the
    // latter to 32 bits would give a harmless-looking 0.
    stream.position = 2147483648LL;
    stream.size = 1LL << 40;
    // A recognisable value that must survive both refusals, showing that no truncated number is
    // stored.
    value = 5;
    EXPECT_EQ(firstLine(stream.getPositionInt32(value)), "The size of the stream is above allowed 2 GB.");
    EXPECT_EQ(firstLine(stream.getSizeInt32(value)), "The size of the stream is above allowed 2 GB.");
    EXPECT_EQ(value, 5);
    // Now the size query itself fails. Its own message must come through with the position line of
    // CPosStream added, and not be replaced by the 2 GB message.
    stream.failSize = true;
    const std::vector<std::string> lines = allLines(stream.getSizeInt32(value));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "No size.");
    EXPECT_EQ(lines[2].rfind("Sources/Core/CPosStream( ", 0), 0u);
}

} // namespace
} // namespace lumo
