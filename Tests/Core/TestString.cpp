// Storage, assignment, comparison and concatenation of CString.
#include "StringCodes.h"
#include "CMemoryBlockPoolAllocator.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo {
namespace {

using stringtest::wideText;
using stringtest::codesOf;

// An 8-bit string of n characters 'a', 'b', ... cycling through the alphabet.
CString asciiText(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 26);
    return CString(s.c_str());
}

// Builds n consecutive codes from 0x400 up. None of them fits in a byte, so the text cannot be
// held as 8-bit, and since they all differ, a shifted or repeated character shows up in a
// comparison.
CString wideRun(int n)
{
    std::vector<int> codes;
    for (int i = 0; i < n; ++i)
        codes.push_back(0x400 + i);
    return wideText(codes);
}

// The size class the allocator recorded in front of the string's block.
int blockClass(const CString& s)
{
    // Use this only for text held in a block: for inline text the bytes in front of the pointer
    // belong to the CString object, not to the allocator.
    return CMemoryBlockPoolAllocator::tagOf(s.getASCIIPtr());
}

// ---- Storage ----

struct StorageCase {
    bool wide;
    int length;
    // When true, capacity and blockClass are not checked, and the table gives them as 0.
    bool inlineData;
    int capacity;   // block size when not inline
    int blockClass; // allocator class of that block
};

class StringStorage : public testing::TestWithParam<StorageCase> {};

// Runs the same checks on a constructed string and on its copy, so a copy must choose inline or
// block storage, capacity and allocator class just as construction does. Lengths in the table must
// be at least 1, because the last character is read.
TEST_P(StringStorage, ConstructionAndCopyFollowTheInlineAndBlockRules)
{
    const StorageCase& c = GetParam();
    const CString made = c.wide ? wideRun(c.length) : asciiText(c.length);
    const CString copy(made);
    for (const CString* s : {&made, &copy}) {
        EXPECT_EQ(s->isWideChar(), c.wide);
        EXPECT_EQ(s->getLength(), c.length);
        EXPECT_EQ(s->isInlineData(), c.inlineData);
        if (!c.inlineData) {
            EXPECT_EQ(s->getCapacity(), c.capacity);
            EXPECT_EQ(blockClass(*s), c.blockClass);
        }
        EXPECT_EQ((*s)[c.length - 1], made[c.length - 1]);
        // The terminator has the width of the text: one byte in an 8-bit string, a whole 32-bit
        // zero in a wide one.
        EXPECT_EQ(c.wide ? s->getWideCharPtr()[c.length] : s->getASCIIPtr()[c.length], 0);
    }
    EXPECT_EQ(copy, made);
    // The text is duplicated, not shared, for blocks as well as inline buffers.
    EXPECT_NE(copy.getASCIIPtr(), made.getASCIIPtr());
}

// A block gets room for the text, its terminator and 8 spare characters: length + 1 + 8 bytes for
// 8-bit text, (length + 1) * 4 + 32 for wide text. The cases sit on both sides of each limit: 26
// characters and a terminator fill the 27-byte buffer, 27 do not fit; 5 wide characters take 24
// bytes, 6 would take 28. Lengths 39 and 40 give 48 and 49 bytes, where the allocator class
// changes from 2 to 3.
INSTANTIATE_TEST_SUITE_P(Boundaries, StringStorage,
                         testing::Values(StorageCase{false, 1, true, 0, 0},     //
                                         StorageCase{false, 26, true, 0, 0},    // 27 bytes: the whole buffer
                                         StorageCase{false, 27, false, 36, 2},  // 27 + 1 + 8
                                         StorageCase{false, 39, false, 48, 2},  //
                                         StorageCase{false, 40, false, 49, 3},  //
                                         StorageCase{false, 5000, false, 5009, 0xFF}, // a system block
                                         StorageCase{true, 1, true, 0, 0},      //
                                         StorageCase{true, 5, true, 0, 0},      // 24 bytes
                                         StorageCase{true, 6, false, 60, 3},    // (6 + 1) * 4 + 32
                                         StorageCase{true, 10, false, 76, 4}));

TEST(StringStorageRules, EmptyStringIsAnInline8BitEmptyString)
{
    const CString& e = CString::EmptyString;
    EXPECT_TRUE(e.isEmpty());
    EXPECT_FALSE(e.isWideChar());
    EXPECT_TRUE(e.isInlineData());
    EXPECT_STREQ(e.getASCIIPtr(), "");
    EXPECT_EQ(CString(), e);
    const CString copy(e);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_TRUE(copy.isInlineData());
}

TEST(StringStorageRules, StringsMadeWithNewLiveInThePool)
{
    static_assert(sizeof(CString) == 48, "pointer, capacity, length, 27-byte buffer, width flag");
    CString* s = new CString("heap");
    // The tag found in front of the object matches the class for its own size, which shows that
    // new on a CString takes its memory from the pool allocator.
    EXPECT_EQ(CMemoryBlockPoolAllocator::tagOf(s), CMemoryBlockPoolAllocator::sizeClass(sizeof(CString)));
    EXPECT_EQ(*s, "heap");
    delete s;
}

TEST(StringStorageRules, GrowingKeepsContentAndSpareBytes)
{
    CString s("abc");
    s.setLength(27, true); // leaves the inline buffer: 28 + 8 bytes
    EXPECT_FALSE(s.isInlineData());
    EXPECT_EQ(s.getCapacity(), 36);
    EXPECT_EQ(std::string(s.getASCIIPtr(), 3), "abc");
    EXPECT_EQ(s.getASCIIPtr()[27], 0);

    const char* block = s.getASCIIPtr();
    s.setLength(35, true); // 36 bytes still fit
    EXPECT_EQ(s.getASCIIPtr(), block);
    EXPECT_EQ(s.getCapacity(), 36);

    s.setLength(36, true); // 37 bytes: reallocated to 37 + 8
    EXPECT_EQ(s.getCapacity(), 45);
    EXPECT_EQ(std::string(s.getASCIIPtr(), 3), "abc");
}

// A long text built a character or a piece at a time (a CSV cell, a quoted string, a clipboard
// text) moves to a new block only a few dozen times, not once every few characters: each move
// copies the whole text, so the number of moves is what makes building it linear or quadratic
// (with 8 spare bytes, 200,000 characters would move 25,000 times).
TEST(StringStorageRules, ALongTextBuiltByAppendsMovesRarely)
{
    struct Case {
        const char* name;
        int pieceLength;
        bool wide;
    };
    for (const Case& c : { Case{ "characters", 1, false }, Case{ "pieces", 7, false }, Case{ "wide characters", 1, true } }) {
        CString s;
        // Starting with a code above 255 makes the string wide before the loop, so each 'q' that
        // follows is stored in 32 bits.
        if (c.wide)
            s += 0x20AC;
        const std::string piece(static_cast<size_t>(c.pieceLength), 'q');
        int moves = 0;
        const char* block = s.getASCIIPtr();
        // Pieces of 7 overshoot the limit slightly: 28,572 of them make 200,004 characters.
        while (s.getLength() < 200000) {
            if (c.pieceLength == 1)
                s += 'q';
            else
                s += piece.c_str();
            // A changed address means the text was moved; leaving the inline buffer counts as the
            // first move.
            if (s.getASCIIPtr() != block) {
                ++moves;
                block = s.getASCIIPtr();
            }
        }
        EXPECT_LE(moves, 64) << c.name;
        EXPECT_EQ(s[s.getLength() - 1], 'q') << c.name;
        // Index 1 is used because in the wide case index 0 holds 0x20AC.
        EXPECT_EQ(s[1], 'q') << c.name;
        EXPECT_EQ(s.isWideChar(), c.wide) << c.name;
        // The room kept stays in proportion to the text.
        EXPECT_LE(s.getCapacity(), (s.getLength() + 1) * (c.wide ? 4 : 1) * 2) << c.name;
    }
}

TEST(StringStorageRules, ABlockIsNeverGivenBackNorShrunk)
{
    CString s = asciiText(100);
    const char* block = s.getASCIIPtr();
    const int capacity = s.getCapacity();
    s.setLength(0, false);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.getASCIIPtr(), block);
    EXPECT_EQ(s.getCapacity(), capacity);
    s.setLength(50, false); // within the capacity: no allocation
    EXPECT_EQ(s.getASCIIPtr(), block);
    s.clear();
    // Five characters would fit inline, yet the string stays in the block it already has. Code
    // that reuses a string can therefore count on its room, but not on short text being inline.
    s = "short";
    EXPECT_EQ(s.getASCIIPtr(), block);
    EXPECT_FALSE(s.isInlineData());
    EXPECT_EQ(s, "short");
}

TEST(StringStorageRules, SetLengthWithoutKeepTakesAFreshBlock)
{
    CString s = asciiText(30); // 39-byte block
    // The 101 bytes needed exceed the 39 available, so a block of 100 + 1 + 8 = 109 is taken. The
    // old text is not asked for, and the test checks only the length and the terminator.
    s.setLength(100, false);
    EXPECT_EQ(s.getCapacity(), 109);
    EXPECT_EQ(s.getLength(), 100);
    EXPECT_EQ(s.getASCIIPtr()[100], 0);
}

TEST(StringStorageRules, FindZeroAndShrinkCutsAtTheFirstZero)
{
    CString s = asciiText(10);
    // Two zeros are planted so that a search from the end, which would give 5, is told apart from
    // one from the start, which gives 2.
    s.getASCIIPtr()[2] = 0;
    s.getASCIIPtr()[5] = 0;
    s.findZeroAndShrink();
    EXPECT_EQ(s.getLength(), 2);
    EXPECT_EQ(s, "ab");

    // Codes such as 0x400 contain zero bytes themselves, so the search must compare whole 32-bit
    // codes; a bytewise one would stop before index 3.
    CString w = wideRun(8);
    w.getWideCharPtr()[3] = 0;
    w.findZeroAndShrink();
    EXPECT_EQ(w.getLength(), 3);

    // With no zero inside the text the length stays as it was.
    CString untouched("abc");
    untouched.findZeroAndShrink();
    EXPECT_EQ(untouched.getLength(), 3);
}

// ---- Widening ----

TEST(StringWidening, OperatorPlusEqualsWidensAtTheFirstCodeAbove255)
{
    CString s("a\xE9");
    // 255 is the largest code a byte can hold, so the string stays 8-bit; 256 then forces the
    // three characters already stored to be rewritten as 32-bit codes.
    s += 255;
    EXPECT_FALSE(s.isWideChar());
    s += 256;
    EXPECT_TRUE(s.isWideChar());
    EXPECT_EQ(codesOf(s), (std::vector<int>{'a', 0xE9, 255, 256}));
    s += 'z';
    s += static_cast<char>(0xF0); // a byte is zero-extended in a 32-bit string
    EXPECT_EQ(codesOf(s), (std::vector<int>{'a', 0xE9, 255, 256, 'z', 0xF0}));
}

TEST(StringWidening, ACodeOutsideTheByteRangeWidens)
{
    CString s("x");
    // The code is kept as -1. Squeezed into a byte it would read back as 255.
    s += -1;
    EXPECT_TRUE(s.isWideChar());
    EXPECT_EQ(s[1], -1);
}

// Expected storage after widening. capacityAfter counts bytes, (length + 1) * 4 with no spare
// characters, unlike the capacity of a newly built wide string; it is ignored when the text stays
// inline.
struct WidenCase {
    int length;
    bool inlineAfter;
    int capacityAfter;
};

class StringWidenInPlace : public testing::TestWithParam<WidenCase> {};

TEST_P(StringWidenInPlace, AllocatesExactlyWhatTheWideTextNeeds)
{
    const WidenCase& c = GetParam();
    CString s = asciiText(c.length);
    // A byte above 127 in front shows whether widening zero-extends: sign extension would turn
    // 0xE9 into a negative code.
    s.getASCIIPtr()[0] = static_cast<char>(0xE9);
    // The codes are saved first because widening changes the string itself.
    const std::vector<int> before = codesOf(s);
    s.forceWideCharNoCheck();
    EXPECT_TRUE(s.isWideChar());
    EXPECT_EQ(s.isInlineData(), c.inlineAfter);
    if (!c.inlineAfter) {
        EXPECT_EQ(s.getCapacity(), c.capacityAfter);
    }
    EXPECT_EQ(codesOf(s), before);
    EXPECT_EQ(s.getWideCharPtr()[c.length], 0);
}

// In the two inline cases source and result share one buffer: writing the first 32-bit code covers
// the bytes of characters 1 to 3, so a plain front-to-back conversion would destroy text not yet
// read.
INSTANTIATE_TEST_SUITE_P(Sizes, StringWidenInPlace,
                         testing::Values(WidenCase{3, true, 0},     // 16 bytes, stays inline
                                         WidenCase{5, true, 0},     // 24 bytes
                                         WidenCase{6, false, 28},   // leaves the buffer, exactly 28
                                         WidenCase{26, false, 108}, // the fullest inline text
                                         WidenCase{27, false, 112}, // block of 36 reallocated to 112
                                         WidenCase{100, false, 404}));

TEST(StringWidening, GrowthAfterWideningKeepsSpareCharactersAgain)
{
    CString s = asciiText(27);
    // Widening 27 characters needs 28 * 4 = 112 bytes. The appended one raises the need to 29 * 4
    // = 116, and this ordinary growth adds 8 spare wide characters, 32 bytes, giving 148.
    s += 0x20AC; // widened to exactly 112 bytes, then one more character: 116 + 32
    EXPECT_TRUE(s.isWideChar());
    EXPECT_EQ(s.getLength(), 28);
    EXPECT_EQ(s.getCapacity(), 148);
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s[26], 'a');
    EXPECT_EQ(s[27], 0x20AC);
}

TEST(StringWidening, WideningALargeInlineBlockReadsFromTheOldBuffer)
{
    // Ten characters sit inline, but their wide form with terminator does not fit there, so the
    // text has to be carried over from the buffer into the new block.
    CString s("0123456789");
    s.forceWideCharNoCheck(); // 44 bytes: a block of exactly that size
    EXPECT_EQ(s.getCapacity(), 44);
    EXPECT_EQ(s, "0123456789");
}

// ---- Assignment ----

TEST(StringAssignment, TakesOverTheSourceWidth)
{
    CString wide = wideText({'a', 0x100, 'c'});
    CString narrow("plain");

    CString target = narrow;
    target = wide;
    EXPECT_TRUE(target.isWideChar());
    EXPECT_EQ(codesOf(target), codesOf(wide));

    target = narrow; // an 8-bit source makes a 32-bit string 8-bit
    EXPECT_FALSE(target.isWideChar());
    EXPECT_EQ(target, "plain");

    CString longWide = wideRun(40);
    // The 8-bit block holds 60 + 1 + 8 = 69 bytes, too few for the 41 * 4 = 164 that 40 wide
    // characters and a terminator need, so the assignment has to change both width and block.
    CString fromNarrowBlock = asciiText(60);
    fromNarrowBlock = longWide;
    EXPECT_TRUE(fromNarrowBlock.isWideChar());
    EXPECT_EQ(fromNarrowBlock, longWide);
}

TEST(StringAssignment, SelfAssignmentAndSelfSourcesAreSafe)
{
    CString s = asciiText(40);
    const CString original = s;
    const CString& alias = s;
    s = alias;
    EXPECT_EQ(s, original);

    // The source lies inside the string's own block and overlaps the destination, so the block
    // must not be released or overwritten before the characters are read.
    s.assign(s.getASCIIPtr() + 2, 5);
    EXPECT_EQ(s, "cdefg");

    CString w = wideRun(20);
    const std::vector<int> codes = codesOf(w);
    // The same overlap with 32-bit codes: the last 19 of 20 characters move down by one.
    w.assignWideChar(w.getWideCharPtr() + 1, 19);
    EXPECT_EQ(codesOf(w), std::vector<int>(codes.begin() + 1, codes.end()));
}

TEST(StringAssignment, AssignEmptiesAndCopiesBytes)
{
    CString s = wideRun(3);
    // The count decides where the copy ends, not the terminator of the source; the byte source
    // also turns the wide string 8-bit.
    s.assign("hello world", 5);
    EXPECT_FALSE(s.isWideChar());
    EXPECT_EQ(s, "hello");
    s.assign("", 0);
    EXPECT_TRUE(s.isEmpty());
}

TEST(StringAssignment, MoveStealsABlockAndCopiesInlineText)
{
    CString big = asciiText(50);
    const char* block = big.getASCIIPtr();
    // The move hands over the block by pointer and leaves the source empty and inline, so the
    // block has one owner.
    CString moved(static_cast<CString&&>(big));
    EXPECT_EQ(moved.getASCIIPtr(), block);
    EXPECT_TRUE(big.isEmpty());
    EXPECT_TRUE(big.isInlineData());

    CString small("tiny");
    // Inline text lives inside the object, so there is no block to hand over and the characters
    // have to be copied.
    CString movedSmall(static_cast<CString&&>(small));
    EXPECT_TRUE(movedSmall.isInlineData());
    EXPECT_EQ(movedSmall, "tiny");

    // The target already has a wide block of its own; after the move it holds the source's block
    // and the source's 8-bit width.
    CString target = wideRun(30);
    target = static_cast<CString&&>(moved);
    EXPECT_EQ(target.getASCIIPtr(), block);
    EXPECT_FALSE(target.isWideChar());
}

// ---- Comparison ----

struct CompareCase {
    std::vector<int> a;
    bool aWide;
    std::vector<int> b;
    bool bWide;
    // Expected sign of a.compare(b): -1, 0 or 1.
    int sign;
};

// Makes a string of the requested width whatever its codes are, so that 'abc' can be had in both
// forms. For an 8-bit result the codes must lie in 0 to 255, since the cast keeps only the low
// byte.
CString build(const std::vector<int>& codes, bool wide)
{
    if (wide)
        return wideText(codes);
    CString s;
    char* p = s.setLengthInitASCII(static_cast<int>(codes.size()));
    for (size_t i = 0; i < codes.size(); ++i)
        p[i] = static_cast<char>(codes[i]);
    return s;
}

// Reduces a comparison result to -1, 0 or 1, because compare is held to exact values only for two
// 8-bit strings: 7 gives 1 - 0 = 1, -3 gives 0 - 1 = -1.
int signOf(int v)
{
    return (v > 0) - (v < 0);
}

class StringCompare : public testing::TestWithParam<CompareCase> {};

// Each pair is compared in both directions, and the equality operators must agree with compare, so
// the same text in different widths counts as equal.
TEST_P(StringCompare, OrdersByCharacterCodeInEveryWidthCombination)
{
    const CompareCase& c = GetParam();
    const CString a = build(c.a, c.aWide);
    const CString b = build(c.b, c.bWide);
    EXPECT_EQ(signOf(a.compare(b)), c.sign);
    EXPECT_EQ(signOf(b.compare(a)), -c.sign);
    EXPECT_EQ(a == b, c.sign == 0);
    EXPECT_EQ(a != b, c.sign != 0);
    if (!c.aWide && !c.bWide) { // two 8-bit strings give exactly -1, 0 or 1
        EXPECT_EQ(a.compare(b), c.sign);
    }
}

const std::vector<int> abc{'a', 'b', 'c'};

// A string that is a prefix of the other sorts first, hence -1 for 'ab' against 'abc' in all four
// width pairings. In the byte cases 0xE9 is 233 and sorts after 'z', 122; read as a signed char it
// would be -23 and sort before it.
INSTANTIATE_TEST_SUITE_P(
    Widths, StringCompare,
    testing::Values(CompareCase{abc, false, abc, false, 0}, CompareCase{abc, false, abc, true, 0},
                    CompareCase{abc, true, abc, true, 0}, CompareCase{{'a', 'b'}, false, abc, false, -1},
                    CompareCase{{'a', 'b'}, false, abc, true, -1}, CompareCase{{'a', 'b'}, true, abc, false, -1},
                    CompareCase{{'a', 'b'}, true, abc, true, -1}, CompareCase{{'b'}, false, abc, false, 1},
                    CompareCase{{'b'}, true, abc, false, 1}, CompareCase{{'b'}, false, abc, true, 1},
                    CompareCase{{}, false, {}, true, 0}, CompareCase{{}, true, {'a'}, false, -1},
                    // bytes compare unsigned, also against 32-bit codes
                    CompareCase{{0xE9}, false, {'z'}, false, 1}, CompareCase{{0xE9}, false, {'z'}, true, 1},
                    CompareCase{{0xE9}, false, {0xE9}, true, 0}, CompareCase{{0xE9}, false, {0x20AC}, true, -1},
                    CompareCase{{0x20AC}, true, {0x20AD}, true, -1}));

TEST(StringCompareBytes, ComparesWithAByteStringByCode)
{
    EXPECT_TRUE(CString("abc") == "abc");
    EXPECT_TRUE(wideText({'a', 'b', 'c'}) == "abc");
    // 0x100 is beyond what a byte can hold, so no byte string can equal this text.
    EXPECT_TRUE(wideText({'a', 0x100}) != "a\x01");
    EXPECT_GT(wideText({0xE9}).compare("z"), 0);
    EXPECT_LT(CString("ab").compare("abc"), 0);
    EXPECT_GT(CString("\xE9").compare("z"), 0);
    EXPECT_TRUE(CString("abc") < CString("abd"));
}

// ---- Concatenation ----

struct AppendCase {
    bool leftWide;
    bool rightWide;
    bool resultWide;
};

class StringAppend : public testing::TestWithParam<AppendCase> {};

// All codes here fit in a byte, so a wide result can come only from the width of an operand, not
// from the characters. append, += and + must agree on the text.
TEST_P(StringAppend, ResultIsWideExactlyWhenAnOperandWas)
{
    const AppendCase& c = GetParam();
    const CString left = build({'x', 0xE9}, c.leftWide);
    const CString right = build({'y', 0xF0, 'z'}, c.rightWide);
    const std::vector<int> expected{'x', 0xE9, 'y', 0xF0, 'z'};

    CString appended = left;
    appended.append(right);
    EXPECT_EQ(appended.isWideChar(), c.resultWide);
    EXPECT_EQ(codesOf(appended), expected);

    CString viaOperator = left;
    viaOperator += right;
    EXPECT_EQ(codesOf(viaOperator), expected);

    const CString sum = left + right;
    EXPECT_EQ(sum.isWideChar(), c.resultWide);
    EXPECT_EQ(codesOf(sum), expected);
    EXPECT_EQ(codesOf(left), (std::vector<int>{'x', 0xE9})); // operands untouched
}

INSTANTIATE_TEST_SUITE_P(Widths, StringAppend,
                         testing::Values(AppendCase{false, false, false}, AppendCase{false, true, true},
                                         AppendCase{true, false, true}, AppendCase{true, true, true}));

TEST(StringAppendRules, AppendingAnEmptyWideStringWidens)
{
    CString s("ab");
    // The operand contributes no characters, yet its width still counts: a caller cannot assume
    // that appending empty text leaves an 8-bit string 8-bit.
    s.append(wideText(std::vector<int>{}));
    EXPECT_TRUE(s.isWideChar());
    EXPECT_EQ(s, "ab");
}

TEST(StringAppendRules, ByteStringsAndCharacters)
{
    CString s("ab");
    s.append("cd");
    s += "ef";
    s += 'g';
    EXPECT_EQ(s, "abcdefg");
    EXPECT_EQ(s + "h", "abcdefgh");
    EXPECT_EQ("0" + s, "0abcdefg");
    EXPECT_FALSE(("0" + s).isWideChar());

    CString w = wideText({0x3A9});
    // The hex escape ends at '!', which is no hex digit, so two bytes are appended; 0xE9 must
    // arrive as code 233 and not as a negative number.
    w.append("\xE9!");
    EXPECT_EQ(codesOf(w), (std::vector<int>{0x3A9, 0xE9, '!'}));
    EXPECT_EQ(codesOf("<" + w), (std::vector<int>{'<', 0x3A9, 0xE9, '!'}));
}

TEST(StringAppendRules, AppendingItselfOrItsOwnTextIsSafe)
{
    CString s = asciiText(20);
    // The doubled text needs 41 bytes, more than the 27 of the inline buffer. Both the characters
    // and the length of the source must be taken from before the append, as they change with the
    // target.
    s.append(s); // grows out of the inline buffer while reading itself
    EXPECT_EQ(s.getLength(), 40);
    EXPECT_EQ(std::string(s.getASCIIPtr(), 20), std::string(s.getASCIIPtr() + 20, 20));

    CString t = asciiText(26);
    // 26 characters fill the inline buffer completely. The pointer names the last six, 'uvwxyz',
    // ended by the string's own terminator; the result needs 26 + 6 + 1 = 33 bytes, so the text
    // moves while the source still points into the old place.
    t.append(t.getASCIIPtr() + 20); // the source moves when t leaves its buffer
    EXPECT_EQ(std::string(t.getASCIIPtr() + 26), "uvwxyz");
}

TEST(StringAppendRules, ManySingleCharactersUseTheSpareRoom)
{
    CString s = asciiText(27); // 36-byte block
    const char* block = s.getASCIIPtr();
    for (int i = 0; i < 8; ++i)
        s += 'x';
    EXPECT_EQ(s.getASCIIPtr(), block); // 35 characters + terminator still fit
    // The ninth character needs 36 + 1 = 37 bytes, one more than the block has, so a new one of 37
    // + 8 = 45 is taken.
    s += 'y';
    EXPECT_EQ(s.getCapacity(), 45);
    EXPECT_EQ(s.getLength(), 36);
}

} // namespace
} // namespace lumo
