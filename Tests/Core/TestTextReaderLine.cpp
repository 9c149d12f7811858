// The line reader with its four character decoders.
#include "CMemoryReader.h"
#include "CTextReaderLine.h"
#include "ErrorCodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Feeds byte strings through the line reader and compares the lines it returns, code by code, with
// the expected ones. readAll turns a whole text into Line values by calling readLine until the
// terminator is something other than 10, and the parameterised suite repeats that for each decode
// case at four buffer sizes. The later tests drive the reader directly to check long lines, the
// length limit, a missing decoder, failing streams and files. The path given here is also the one
// the stream-error test expects in the error text.
LUMO_SOURCE_FILE("Tests/Core/TestTextReaderLine")

namespace lumo {
namespace {

// A line as its codes, its width and its terminator.
struct Line {
    std::vector<int> codes;
    bool wide;
    int terminator;
    // Width and terminator count as well as the codes, so the right characters in a needlessly
    // wide string still fail.
    bool operator==(const Line&) const = default;
};

// Lets a failed comparison print readable lines: "ab" ended by a line feed shows as {97 98 8-bit
// end 10}.
std::ostream& operator<<(std::ostream& os, const Line& line)
{
    os << "{";
    for (int c : line.codes)
        os << c << " ";
    return os << (line.wide ? "wide" : "8-bit") << " end " << line.terminator << "}";
}

Line ascii(const std::string& text, int terminator)
{
    Line line{{}, false, terminator};
    // Going through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes 233, not -23.
    for (unsigned char c : text)
        line.codes.push_back(c);
    return line;
}

// Copies the units in the byte order of the machine, so the 16-bit cases expect the reader to use
// that order too. On a little-endian machine 'a' becomes the bytes 61 00.
std::string bytes16(const std::vector<uint16_t>& units)
{
    std::string s(units.size() * 2, '\0');
    std::memcpy(s.data(), units.data(), s.size());
    return s;
}

std::string bytes32(const std::vector<uint32_t>& units)
{
    std::string s(units.size() * 4, '\0');
    std::memcpy(s.data(), units.data(), s.size());
    return s;
}

std::vector<Line> readAll(int encoding, const std::string& bytes, int bufferSize)
{
    CMemoryReader stream(bytes.data(), static_cast<int>(bytes.size()));
    CTextReaderLine reader;
    reader.setEncoding(encoding);
    reader.setBufferSize(bufferSize);
    reader.setStream(stream);
    std::vector<Line> lines;
    // One string for every line, as callers keep it: a wide line must not leave it wide.
    CString text;
    for (;;) {
        // No expected line has terminator -1, so a call that leaves it unset ends the loop and
        // shows up as a mismatch.
        int terminator = -1;
        // An ASSERT would not compile here, since it returns without a value and this function
        // returns the lines.
        EXPECT_EQ(reader.readLine(text, terminator), 0);
        Line line{{}, text.isWideChar(), terminator};
        for (int i = 0; i < text.getLength(); ++i)
            line.codes.push_back(text[i]);
        lines.push_back(line);
        // A terminator of 10 promises another line, even an empty one: "ab\n" gives "ab" with 10,
        // then "" with 0. The last line is stored before this check.
        if (terminator != 10)
            return lines;
    }
}

struct DecodeCase {
    const char* name;
    int encoding;
    std::string bytes;
    std::vector<Line> lines;
};

class TextReaderLine : public testing::TestWithParam<DecodeCase> {};

// The result must not depend on where a refill falls. Sizes 17 and 19 are not multiples of the
// 2-byte and 4-byte units, while 0x4000 holds any of these texts whole.
TEST_P(TextReaderLine, DecodesLinesWithEveryBufferSize)
{
    const DecodeCase& c = GetParam();
    // The smallest buffer refills within almost every character.
    for (int size : {16, 17, 19, 0x4000})
        EXPECT_EQ(readAll(c.encoding, c.bytes, size), c.lines) << c.name << ", buffer " << size;
}

// A line stays 8-bit while its codes fit in 0xFF, and the choice is made anew for each line. In
// UTF-8, C3 A9 gives 0xE9 and stays 8-bit, while E2 82 AC gives 0x20AC and makes the line wide. A
// sequence cut off by the end of the text yields no character. The zero-byte case passes its
// length of 4 because a plain literal would stop at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextReaderLine,
    testing::Values(
        DecodeCase{"empty text", CTextReaderLine::EncodingUTF8, "", {ascii("", 0)}},
        DecodeCase{"line feed at the end", CTextReaderLine::EncodingUTF8, "ab\n", {ascii("ab", 10), ascii("", 0)}},
        DecodeCase{"no line feed at the end", CTextReaderLine::EncodingUTF8, "ab\ncd", {ascii("ab", 10), ascii("cd", 0)}},
        DecodeCase{"carriage returns dropped", CTextReaderLine::EncodingUTF8, "a\r\nb\rc\r",
                   {ascii("a", 10), ascii("bc", 0)}},
        DecodeCase{"UTF-8 to 8-bit and wide", CTextReaderLine::EncodingUTF8, "\xC3\xA9x\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8",
                   {Line{{0xE9, 'x'}, false, 10}, Line{{0xE9, 0x20AC, 0x1F3B8}, true, 0}}},
        DecodeCase{"UTF-8 byte-order mark kept", CTextReaderLine::EncodingUTF8, "\xEF\xBB\xBF" "a",
                   {Line{{0xFEFF, 'a'}, true, 0}}},
        DecodeCase{"UTF-8 cut at the end", CTextReaderLine::EncodingUTF8, "a\xF0\x9F\x8E", {ascii("a", 0)}},
        DecodeCase{"UTF-8 zero byte skipped once", CTextReaderLine::EncodingUTF8, std::string("a\0b\n", 4),
                   {ascii("ab", 10), ascii("", 0)}},
        DecodeCase{"8-bit bytes as they are", CTextReaderLine::EncodingASCII, "a\xE9\xFF\r\nb",
                   {ascii("a\xE9\xFF", 10), ascii("b", 0)}},
        DecodeCase{"16-bit units", CTextReaderLine::Encoding16, bytes16({'a', 0xFFFE, 10, 'b', 13}),
                   {Line{{'a', 0xFFFE}, true, 10}, ascii("b", 0)}},
        DecodeCase{"16-bit surrogates not combined", CTextReaderLine::Encoding16, bytes16({0xD83C, 0xDFB8}),
                   {Line{{0xD83C, 0xDFB8}, true, 0}}},
        DecodeCase{"16-bit trailing odd byte ignored", CTextReaderLine::Encoding16, bytes16({'a', 'b'}) + "c",
                   {ascii("ab", 0)}},
        DecodeCase{"32-bit units", CTextReaderLine::Encoding32, bytes32({'x', 0x10000, 10, 0xFF, 'y'}),
                   {Line{{'x', 0x10000}, true, 10}, ascii("\xFFy", 0)}},
        DecodeCase{"32-bit unit above 0x7FFFFFFF widens", CTextReaderLine::Encoding32, bytes32({'a', 0x80000000u}),
                   {Line{{'a', static_cast<int>(0x80000000u)}, true, 0}}},
        DecodeCase{"32-bit trailing partial unit ignored", CTextReaderLine::Encoding32, bytes32({'a'}) + "bcd",
                   {ascii("a", 0)}}));

// The line has 1000 narrow characters, one that forces it wide, then 300 more: 1301 codes from
// 1303 bytes. The indexes checked lie on both sides of the widening, so text stored before it must
// survive.
TEST(TextReaderLineLong, LinesGrowPastTheirWorkingLength)
{
    std::string text(1000, 'a');
    text += "\xE2\x82\xAC";
    text += std::string(300, 'b');
    text += "\nshort";
    const std::vector<Line> lines = readAll(CTextReaderLine::EncodingUTF8, text, 0x4000);
    // Both size checks are ASSERTs because the indexing below would run out of range on a shorter
    // result.
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].codes.size(), 1301u);
    EXPECT_TRUE(lines[0].wide);
    EXPECT_EQ(lines[0].codes[999], 'a');
    EXPECT_EQ(lines[0].codes[1000], 0x20AC);
    EXPECT_EQ(lines[0].codes[1300], 'b');
    EXPECT_EQ(lines[1], ascii("short", 0));
}

TEST(TextReaderLineLong, ALineBeyondTheLimitFails)
{
    // The first line has exactly 100 characters and passes, so the line feed does not count
    // towards the limit. The second has 101, and the one too many is also the one that would widen
    // it.
    const std::string text = std::string(100, 'a') + "\n" + std::string(100, 'b') + "\xE2\x82\xAC" + "\nc";
    CMemoryReader stream(text.data(), static_cast<int>(text.size()));
    CTextReaderLine reader;
    reader.setEncoding(CTextReaderLine::EncodingUTF8);
    reader.setMaxLineLength(100);
    reader.setStream(stream);
    CString line;
    int terminator = -1;
    ASSERT_EQ(reader.readLine(line, terminator), 0);
    EXPECT_EQ(line.getLength(), 100);
    EXPECT_EQ(terminator, 10);
    CString message;
    ASSERT_TRUE(isError(reader.readLine(line, terminator), message, false));
    EXPECT_EQ(message, "Text line longer than 100 characters.\n");
    // After the failure the string still holds the 100 characters that fitted.
    EXPECT_EQ(line.getLength(), 100);
    EXPECT_EQ(line[99], 'b');

    // The limit holds from the first character on, and is clamped to a sane range.
    CMemoryReader again(text.data(), static_cast<int>(text.size()));
    reader.setMaxLineLength(0);
    reader.setStream(again);
    EXPECT_TRUE(isError(reader.readLine(line, terminator)));
    // A limit of 0 acts as 1: the first 'a' is kept and the second one fails.
    EXPECT_EQ(line.getLength(), 1);
}

TEST(TextReaderLineLong, WithoutADecoderThereIsNoText)
{
    const std::string text = "abc\n";
    CMemoryReader stream(text.data(), static_cast<int>(text.size()));
    CTextReaderLine reader;
    reader.setStream(stream);
    // Starts non-empty, so the check below proves that readLine cleared it. The terminator of 0
    // also ends a caller's read loop at once.
    CString line = "x";
    int terminator = -1;
    EXPECT_EQ(reader.readLine(line, terminator), 0);
    EXPECT_TRUE(line.isEmpty());
    EXPECT_EQ(terminator, 0);
}

// Fails every read.
class BrokenStream : public CInputStream {
public:
    // Both read methods fail, so the test holds whichever of them the reader calls.
    long read(void*, int) override { return LUMO_ERROR(0, getFullName(), "broken stream"); }
    long readStreamed(void*, int&) override { return LUMO_ERROR(0, getFullName(), "broken stream"); }
};

TEST(TextReaderLineLong, AStreamErrorIsChainedWithoutAMessageOfItsOwn)
{
    for (int encoding : {0, 1, 2, 3}) {
        BrokenStream stream;
        CTextReaderLine reader;
        reader.setEncoding(encoding);
        reader.setStream(stream);
        CString line;
        int terminator = -1;
        CString text;
        ASSERT_TRUE(isError(reader.readLine(line, terminator), text, true)) << encoding;
        // Position 0 means the text starts with the stream's own message, followed by its position
        // in this file. The reader adds its position after that, and a blank line would betray an
        // empty message of its own.
        EXPECT_EQ(text.find("broken stream\nTests/Core/TestTextReaderLine( "), 0) << encoding;
        EXPECT_NE(text.find("Sources/Core/CTextReaderLine( "), -1) << encoding;
        EXPECT_EQ(text.find("\n\n"), -1) << encoding;
    }
}

TEST(TextReaderLineLong, OpensFilesReadOnly)
{
    CTextReaderLine reader;
    reader.setEncoding(CTextReaderLine::EncodingUTF8);
    EXPECT_TRUE(isError(reader.open("/tmp/text-reader-line-missing-folder/none.txt")));

    const std::string path = std::string(LUMO_TEST_DATA_DIR) + "/text/lines.txt";
    ASSERT_EQ(reader.open(path.c_str()), 0);
    std::vector<std::string> lines;
    for (;;) {
        CString line;
        int terminator = -1;
        ASSERT_EQ(reader.readLine(line, terminator), 0);
        lines.push_back(line.convertToASCII().getASCIIPtr());
        if (terminator == 0)
            break;
    }
    // Empty lines and surrounding blanks are kept. The file must end without a line feed, or an
    // empty fifth line would follow "last".
    EXPECT_EQ(lines, (std::vector<std::string>{"first line", "", "  third, with blanks  ", "last"}));
}

} // namespace
} // namespace lumo
