// UTF-8 decoding into CString (lenient rules) and 8-bit conversion.
#include "StringCodes.h"
#include "CBuffer.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace lumo {
namespace {

using stringtest::codesOf;

struct DecodeCase {
    const char* name;
    std::vector<unsigned char> bytes; // without the terminating zero
    std::vector<int> codes;
    // True as soon as one decoded code is above 255: 0xE9 still fits into a byte, 0x20AC does not.
    bool wide;
};

class StringAssignUTF8 : public testing::TestWithParam<DecodeCase> {};

TEST_P(StringAssignUTF8, DecodesLeniently)
{
    const DecodeCase& c = GetParam();
    std::vector<unsigned char> text = c.bytes;
    // The decoder gets no length and finds the end by this zero.
    text.push_back(0);
    // The old text is longer than most results, so leftovers would show, above all in the cases
    // that decode to nothing.
    CString s("previous content that is long enough to sit in a block");
    s.assignUTF8(text.data());
    EXPECT_EQ(codesOf(s), c.codes) << c.name;
    EXPECT_EQ(s.isWideChar(), c.wide) << c.name;

    // The zero-terminated reader sees the same characters.
    std::vector<int> read;
    const unsigned char* p = text.data();
    // The reader advances p itself. It returns 0 at the terminator and also for the overlong zero
    // C0 80, so both end the loop.
    while (int code = readCharUTF8(p))
        read.push_back(code);
    EXPECT_EQ(read, c.codes) << c.name;
}

// The lead byte gives the high bits and each following byte adds six: C3 A9 is (3 << 6) | 0x29 =
// 0xE9. Following bytes are masked but not checked, so C3 41 gives (3 << 6) | 1 = 0xC1. A sequence
// cut off by the end of the text yields no character.
INSTANTIATE_TEST_SUITE_P(
    Bytes, StringAssignUTF8,
    testing::Values(
        DecodeCase{"two-byte stays 8-bit", {0x41, 0xC3, 0xA9}, {0x41, 0xE9}, false},
        DecodeCase{"three-byte widens", {0x41, 0xE2, 0x82, 0xAC}, {0x41, 0x20AC}, true},
        DecodeCase{"four-byte", {0xF0, 0x9F, 0x98, 0x80}, {0x1F600}, true},
        DecodeCase{"largest lead", {0xF7, 0xBF, 0xBF, 0xBF}, {0x1FFFFF}, true},
        DecodeCase{"lone continuation skipped", {0x41, 0x80, 0x42}, {0x41, 0x42}, false},
        DecodeCase{"0xF8 to 0xFF skipped", {0xF8, 0x41, 0xFF, 0xFE, 0x42}, {0x41, 0x42}, false},
        DecodeCase{"overlong zero ends the text", {0x41, 0xC0, 0x80, 0x42}, {0x41}, false},
        DecodeCase{"overlong form accepted", {0xC1, 0x81}, {0x41}, false},
        DecodeCase{"continuation not checked", {0xC3, 0x41, 0x42}, {0xC1, 0x42}, false},
        DecodeCase{"truncated at the end", {0x41, 0xE2, 0x82}, {0x41}, false},
        DecodeCase{"truncated four-byte", {0x41, 0xF0, 0x9F}, {0x41}, false},
        DecodeCase{"surrogate code passes through", {0xED, 0xA0, 0x80}, {0xD800}, true},
        DecodeCase{"empty", {}, {}, false},
        DecodeCase{"only invalid bytes", {0x80, 0xBF, 0xFF}, {}, false}));

TEST(StringReadCharUTF8, ATruncatedSequenceLeavesTheReaderOnTheZero)
{
    // The 0x42 behind the zero is bait: a reader that took the zero as a continuation byte would
    // run on into it.
    const unsigned char bytes[] = {0x41, 0xE2, 0x82, 0x00, 0x42};
    const unsigned char* p = bytes;
    EXPECT_EQ(readCharUTF8(p), 0x41);
    EXPECT_EQ(readCharUTF8(p), 0);
    EXPECT_EQ(p, bytes + 3);
    EXPECT_EQ(readCharUTF8(p), 0); // and stays there
    EXPECT_EQ(p, bytes + 3);
}

TEST(StringAssignUTF8Storage, ReplacesWideContentWith8BitText)
{
    CString s;
    s += 0x20AC;
    const unsigned char text[] = {'a', 'b', 0};
    s.assignUTF8(text);
    // The width is decided anew from the decoded codes; the earlier 32-bit content must not carry
    // over.
    EXPECT_FALSE(s.isWideChar());
    EXPECT_EQ(s, "ab");
}

TEST(StringAssignUTF8Storage, LongTextsOfBothWidths)
{
    std::string narrow;
    std::string wide;
    for (int i = 0; i < 100000; ++i) {
        narrow += "\xC3\xA9"; // U+00E9
        wide += "\xE2\x82\xAC"; // U+20AC
    }
    // A one-byte character after many wide ones must be stored as a full 32-bit code as well.
    wide += "x";
    CString s;
    s.assignUTF8(reinterpret_cast<const unsigned char*>(narrow.c_str()));
    EXPECT_FALSE(s.isWideChar());
    // The length is asserted because the reads below would be out of range in a shorter string.
    ASSERT_EQ(s.getLength(), 100000);
    EXPECT_EQ(s[99999], 0xE9);
    EXPECT_EQ(s.getASCIIPtr()[100000], 0);

    s.assignUTF8(reinterpret_cast<const unsigned char*>(wide.c_str()));
    EXPECT_TRUE(s.isWideChar());
    ASSERT_EQ(s.getLength(), 100001);
    EXPECT_EQ(s[0], 0x20AC);
    EXPECT_EQ(s[100000], 'x');
    EXPECT_EQ(s.getWideCharPtr()[100001], 0);
}

TEST(StringAssignUTF8Storage, DecodingItsOwnBytesIsSafe)
{
    CString s("caf\xC3\xA9 and more text to leave the inline buffer");
    // The source lies in the string's own buffer, so it must be read completely before that buffer
    // is overwritten or released. The two bytes C3 A9 become one code, which makes the result one
    // shorter.
    s.assignUTF8(reinterpret_cast<const unsigned char*>(s.getASCIIPtr()));
    EXPECT_EQ(s, "caf\xE9 and more text to leave the inline buffer");
}

// ---- Counted reader ----

TEST(StringReadCharUTF8Counted, StopsAtTheCountWithoutConsuming)
{
    const unsigned char bytes[] = {0xE2, 0x82, 0xAC, 0x41, 0x00, 0x42, 0x80, 0xC3, 0xA9};
    const unsigned char* p = bytes;
    int left = 0;
    EXPECT_EQ(readCharUTF8(p, left), 0); // nothing left
    EXPECT_EQ(p, bytes);

    left = 2; // the three-byte sequence does not fit
    // A result of 0 is ambiguous in this reader: it means either that no whole character fits or
    // that a zero byte was read. Only an unchanged position and count tell the first case.
    EXPECT_EQ(readCharUTF8(p, left), 0);
    EXPECT_EQ(p, bytes);
    EXPECT_EQ(left, 2);

    left = 9;
    EXPECT_EQ(readCharUTF8(p, left), 0x20AC);
    EXPECT_EQ(left, 6);
    EXPECT_EQ(readCharUTF8(p, left), 0x41);
    EXPECT_EQ(readCharUTF8(p, left), 0); // a zero byte is a character here and is consumed
    // Three bytes for the first character and one each for 0x41 and the zero leave 9 - 5 = 4.
    EXPECT_EQ(left, 4);
    EXPECT_EQ(readCharUTF8(p, left), 0x42);
    EXPECT_EQ(readCharUTF8(p, left), 0xE9); // the lone 0x80 was skipped
    EXPECT_EQ(left, 0);
    EXPECT_EQ(p, bytes + 9);
}

TEST(StringReadCharUTF8Counted, SkippedBytesCountAgainstTheLimit)
{
    const unsigned char bytes[] = {0x80, 0x81, 0xE2, 0x82, 0xAC};
    const unsigned char* p = bytes;
    int left = 4; // two skipped bytes leave two: too few for the three-byte character
    // The skipped bytes stay consumed, but the lead byte does not: the reader stops on it, and
    // another call with a larger count could go on from there.
    EXPECT_EQ(readCharUTF8(p, left), 0);
    EXPECT_EQ(p, bytes + 2);
    EXPECT_EQ(left, 2);
}

TEST(StringReadCharUTF8Counted, ContinuationBytesAreTakenAsTheyCome)
{
    const unsigned char bytes[] = {0xC3, 0x00};
    const unsigned char* p = bytes;
    int left = 2;
    EXPECT_EQ(readCharUTF8(p, left), 0xC0); // (3 << 6) | 0
    // The zero was consumed as a continuation byte, whereas the reader without a count stops in
    // front of it.
    EXPECT_EQ(left, 0);
}

// ---- Encoding ----

std::vector<unsigned char> blobOf(const CBuffer<unsigned char, 48, CLumoMemAllocator>& blob)
{
    // The capacity is taken as the number of bytes written, so the conversions must size the
    // buffer exactly, terminating zero included.
    return std::vector<unsigned char>(blob.getPtr(), blob.getPtr() + blob.getCapacity());
}

CString fromCodes(const std::vector<int>& codes)
{
    CString s;
    // Appending code by code leaves the string 8-bit until a code above 255 arrives, so the list
    // alone decides the width.
    for (int c : codes)
        s += c;
    return s;
}

struct EncodeCase {
    const char* name;
    std::vector<int> codes;
    std::vector<unsigned char> bytes; // with the zero
};

class StringConvertToUTF8 : public testing::TestWithParam<EncodeCase> {};

TEST_P(StringConvertToUTF8, EncodesScalarValuesAndDropsTheRest)
{
    const EncodeCase& c = GetParam();
    CBuffer<unsigned char, 48, CLumoMemAllocator> blob;
    const CString s = fromCodes(c.codes);
    s.convertToUTF8(blob);
    EXPECT_EQ(blobOf(blob), c.bytes) << c.name;
    if (!s.isWideChar()) { // the same codes in a 32-bit string encode alike
        CString wide = s;
        wide.forceWideCharNoCheck();
        // The buffer still holds the first result, so the conversion must replace it and not
        // append.
        wide.convertToUTF8(blob);
        EXPECT_EQ(blobOf(blob), c.bytes) << c.name;
    }
}

// The limit cases sit on both sides of each change in length: 0x7FF is the last code with two
// bytes, 0x800 the first with three. Surrogates, negative codes and codes above 0x10FFFF leave no
// bytes and no replacement character; their neighbours 0xD7FF and 0xE000 are encoded.
INSTANTIATE_TEST_SUITE_P(
    Codes, StringConvertToUTF8,
    testing::Values(EncodeCase{"euro", {0x20AC}, {0xE2, 0x82, 0xAC, 0}}, EncodeCase{"empty", {}, {0}},
                    EncodeCase{"ascii", {'a', 'b'}, {'a', 'b', 0}}, EncodeCase{"latin", {0xE9}, {0xC3, 0xA9, 0}},
                    EncodeCase{"two-byte limits", {0x80, 0x7FF}, {0xC2, 0x80, 0xDF, 0xBF, 0}},
                    EncodeCase{"three-byte limits", {0x800, 0xFFFF}, {0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF, 0}},
                    EncodeCase{"four-byte", {0x1F600, 0x10FFFF}, {0xF0, 0x9F, 0x98, 0x80, 0xF4, 0x8F, 0xBF, 0xBF, 0}},
                    EncodeCase{"surrogates dropped", {'a', 0xD800, 0xDFFF, 'b'}, {'a', 'b', 0}},
                    EncodeCase{"beyond Unicode dropped", {0x110000, 'x', -1}, {'x', 0}},
                    EncodeCase{"around the surrogates", {0xD7FF, 0xE000}, {0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80, 0}}));

TEST(StringConvertToUTF8Path, KeepsBackslashesAsBytesOfTheName)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> blob;
    CString("a\\b").convertToUTF8Path(blob);
    EXPECT_EQ(blobOf(blob), (std::vector<unsigned char>{'a', '\\', 'b', 0}));
    const CString wide = fromCodes({'C', ':', '\\', 0x20AC});
    wide.convertToUTF8Path(blob);
    EXPECT_EQ(blobOf(blob), (std::vector<unsigned char>{'C', ':', '\\', 0xE2, 0x82, 0xAC, 0}));
}

struct PathBytesCase {
    const char* name;
    // Passed on as a zero-terminated string, so a case cannot contain a zero byte.
    std::string bytes;
    std::vector<int> codes;
};

class StringPathBytes : public testing::TestWithParam<PathBytesCase> {};

// Well-formed UTF-8 is read as text; every other byte is kept as an escape code, and the path
// form gives the same bytes back while the text form leaves the escapes out.
TEST_P(StringPathBytes, ReadsTheCharactersAndGivesTheBytesBackUnchanged)
{
    const PathBytesCase& c = GetParam();
    CString s;
    s.assignPathBytes(reinterpret_cast<const unsigned char*>(c.bytes.c_str()));
    // Asserted because the loop below uses the same index for both sequences.
    ASSERT_EQ(s.getLength(), static_cast<int>(c.codes.size())) << c.name;
    for (int i = 0; i < s.getLength(); ++i)
        EXPECT_EQ(s[i], c.codes[i]) << c.name << " at " << i;
    CBuffer<unsigned char, 48, CLumoMemAllocator> blob;
    s.convertToUTF8Path(blob);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.getPtr())), c.bytes) << c.name;
}

// A byte that is not part of well-formed UTF-8 is stored as this base plus its value, so 0xFF
// becomes Esc + 0xFF and can be turned back into the same byte.
constexpr int Esc = CString::PathByteBase;

// This reading is stricter than assignUTF8: overlong forms, encoded surrogates and values above
// 0x10FFFF are kept byte by byte. Decoding C0 AF to a slash would lose the two bytes, and the path
// would not come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Bytes, StringPathBytes,
    testing::Values(PathBytesCase{"ascii", "a/b\\c", {'a', '/', 'b', '\\', 'c'}},
                    PathBytesCase{"utf-8", "\xc3\xa9\xe2\x82\xac", {0xE9, 0x20AC}},
                    PathBytesCase{"stray bytes", "in\xff.x\xfe", {'i', 'n', Esc + 0xFF, '.', 'x', Esc + 0xFE}},
                    PathBytesCase{"lone continuation", "\x80" "a", {Esc + 0x80, 'a'}},
                    PathBytesCase{"overlong slash", "\xc0\xaf", {Esc + 0xC0, Esc + 0xAF}},
                    PathBytesCase{"encoded surrogate", "\xed\xa0\x80", {Esc + 0xED, Esc + 0xA0, Esc + 0x80}},
                    PathBytesCase{"beyond Unicode", "\xf4\x90\x80\x80", {Esc + 0xF4, Esc + 0x90, Esc + 0x80, Esc + 0x80}},
                    PathBytesCase{"cut sequence at the end", "x\xe2\x82", {'x', Esc + 0xE2, Esc + 0x82}},
                    PathBytesCase{"empty", "", {}}),
    [](const testing::TestParamInfo<PathBytesCase>& info) {
        // GoogleTest does not accept spaces or hyphens in test names, so only letters and digits
        // are kept: "utf-8" becomes "utf8". The shortened names must still differ from each other.
        std::string name;
        for (const char* p = info.param.name; *p != 0; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

TEST(StringPathBytes, TheTextFormLeavesTheEscapesOut)
{
    CString s;
    s.assignPathBytes(reinterpret_cast<const unsigned char*>("in\xff.xml"));
    CBuffer<unsigned char, 48, CLumoMemAllocator> blob;
    s.convertToUTF8(blob);
    EXPECT_EQ(blobOf(blob), (std::vector<unsigned char>{'i', 'n', '.', 'x', 'm', 'l', 0}));
}

TEST(StringConvertToUTF8Path, LongTextsLeaveTheInlineArea)
{
    std::string text(1000, 'x');
    CString s(text.c_str());
    s += 0x20AC;
    CBuffer<unsigned char, 48, CLumoMemAllocator> blob;
    s.convertToUTF8(blob);
    // 1000 bytes for the x characters, three for 0x20AC and one for the zero.
    ASSERT_EQ(blob.getCapacity(), 1004);
    EXPECT_FALSE(blob.isInline());
    EXPECT_EQ(blob[999], 'x');
    EXPECT_EQ(blob[1002], 0xAC);
    EXPECT_EQ(blob[1003], 0);
}

TEST(StringConvertToUTF8Path, DecodingTheEncodingGivesTheCodesBack)
{
    std::vector<int> codes;
    // Starts at 1 because a zero would end the text when it is read back. The range reaches past
    // 0xFFFF, so all four sequence lengths occur, and surrogates are left out because the encoder
    // drops them.
    for (int c = 1; c < 0x11000; c += 7)
        if (c < 0xD800 || c > 0xDFFF)
            codes.push_back(c);
    const CString s = fromCodes(codes);
    CBuffer<unsigned char, 48, CLumoMemAllocator> blob;
    s.convertToUTF8(blob);
    CString back;
    back.assignUTF8(blob.getPtr());
    EXPECT_EQ(back, s);
    EXPECT_EQ(codesOf(back), codes);
}

// ---- 8-bit conversion ----

TEST(StringConvertToASCII, CutsWideCodesToTheirLowByte)
{
    CString wide("a");
    wide += 0x141;
    wide += 0x20AC;
    const CString cut = wide.convertToASCII();
    EXPECT_FALSE(cut.isWideChar());
    // 0x141 becomes 0x41 and 0x20AC becomes 0xAC: only the low eight bits remain, without any
    // substitute character.
    EXPECT_EQ(codesOf(cut), (std::vector<int>{'a', 0x41, 0xAC}));

    // An 8-bit string comes back with the same codes, including those above 0x7F, so the result is
    // not limited to seven bits.
    const CString plain = CString("plain \xE9").convertToASCII();
    EXPECT_FALSE(plain.isWideChar());
    EXPECT_EQ(plain, "plain \xE9");
}

} // namespace
} // namespace lumo
