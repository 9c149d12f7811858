// Searching, editing, placeholders and wildcard patterns of CString, in both widths.
#include "StringCodes.h"
#include "CArray.h"
#include "CString.h"
#include "CStructArray.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace lumo {
namespace {

using stringtest::codesOf;

using testsupport::widened;

// The text as an 8-bit and as a 32-bit string: every search and edit must treat both alike.
std::vector<CString> bothWidths(const char* text)
{
    // The loops built on this print only the text, so a failure message does not say which of the
    // two widths went wrong.
    return {CString(text), widened(text)};
}

// ---- Searching ----

struct FindCase {
    const char* text;
    const char* pattern;
    // May lie outside the text: -5 searches from the start, and 10 on a three-character text finds
    // nothing.
    int from;
    // Counted from the start of the text, not from the start of the search; -1 means not found.
    // Searching "abcabc" for "bc" from 2 gives 4.
    int expected;
};

class StringFind : public testing::TestWithParam<FindCase> {};

// Each case makes six searches: for both text widths, once with the plain char pattern and once
// each with an 8-bit and a 32-bit CString pattern, so mixed widths are covered too.
TEST_P(StringFind, FindsTheFirstOccurrenceAtOrAfterFrom)
{
    const FindCase& c = GetParam();
    for (const CString& s : bothWidths(c.text)) {
        EXPECT_EQ(s.find(c.pattern, c.from), c.expected) << c.text << " / " << c.pattern;
        for (const CString& pattern : bothWidths(c.pattern))
            EXPECT_EQ(s.find(pattern, c.from), c.expected) << c.text << " / " << c.pattern;
    }
}

// An empty pattern is not found, unlike in std::string, where it would match at the start
// position. In "mississippi" the pattern "issip" agrees for four characters at 1 and fails on the
// fifth; the real match at 4 overlaps that attempt, so a search that skipped the characters
// already compared would miss it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringFind,
    testing::Values(FindCase{"abc", "", 0, -1}, FindCase{"abc", "b", 3, -1}, FindCase{"abc", "b", 0, 1},
                    FindCase{"abc", "b", 1, 1}, FindCase{"abc", "b", 2, -1}, FindCase{"abcabc", "bc", 2, 4},
                    FindCase{"abc", "abcd", 0, -1}, FindCase{"abc", "abc", 0, 0}, FindCase{"aaa", "aa", 1, 1},
                    FindCase{"", "a", 0, -1}, FindCase{"abc", "c", -5, 2}, FindCase{"ab\xE9x", "\xE9x", 0, 2},
                    FindCase{"mississippi", "issip", 0, 4}, FindCase{"abc", "c", 10, -1}));

TEST(StringFindWide, APatternWithAWideCodeIsNeverInAn8BitString)
{
    CString pattern("b");
    pattern += 0x100;
    // The 0x01 after the b equals only the upper byte of 0x100 and must not be taken for it.
    const CString narrow("ab\x01");
    EXPECT_EQ(narrow.find(pattern, 0), -1);
    CString wide("xab");
    wide += 0x100;
    EXPECT_EQ(wide.find(pattern, 0), 2);
    // For rfind, -1 means to start from the end of the text.
    EXPECT_EQ(wide.rfind(pattern, -1), 2);
    // The byte 0xE9 and the code 0xE9 are the same character.
    CString accent("\xE9");
    // Only the storage grows; the code stays 0xE9. A search that gave up because a 32-bit pattern
    // meets an 8-bit text would fail below.
    accent.forceWideCharNoCheck();
    EXPECT_EQ(CString("caf\xE9").find(accent, 0), 3);
}

TEST(StringFindWide, FindInnerUsesTheGivenLengthOnly)
{
    const CString s("abcabd");
    // The arguments are pattern, length and start. Only "ab" is searched for, and starting at 1
    // skips the match at 0, so the one at 3 is found.
    EXPECT_EQ(s.findInner("abd", 2, 1), 3);
    EXPECT_EQ(s.findInner("abd", 3, 0), 3);
    // A length of zero finds nothing, as an empty pattern does in find.
    EXPECT_EQ(s.findInner("abd", 0, 0), -1);
    EXPECT_EQ(s.findInner(L"abd", 2, 1), 3);
    // The b at 1 is followed by c, so the first "bd" is at 4.
    EXPECT_EQ(widened("abcabd").findInner(L"bd", 2, 0), 4);
}

struct RfindCase {
    const char* text;
    const char* pattern;
    // The highest index where a match may start, not where it must end. -1 and values past the end
    // both search from the end.
    int from;
    int expected;
};

class StringRfind : public testing::TestWithParam<RfindCase> {};

TEST_P(StringRfind, FindsTheLastOccurrenceStartingAtOrBeforeFrom)
{
    const RfindCase& c = GetParam();
    for (const CString& s : bothWidths(c.text))
        for (const CString& pattern : bothWidths(c.pattern))
            EXPECT_EQ(s.rfind(pattern, c.from), c.expected) << c.text << " / " << c.pattern << " from " << c.from;
}

// With "ab" in "abab", from 1 gives 0 because the second occurrence starts too late, while from 2
// gives 2 although that match ends at 3. In "aaaa" the last "aa" starts at 2, so overlapping
// occurrences count.
INSTANTIATE_TEST_SUITE_P(Cases, StringRfind,
                         testing::Values(RfindCase{"abab", "ab", -1, 2}, RfindCase{"abab", "ab", 1, 0},
                                         RfindCase{"abab", "ab", 2, 2}, RfindCase{"abab", "ab", 3, 2},
                                         RfindCase{"abab", "ba", 0, -1}, RfindCase{"abab", "", -1, -1},
                                         RfindCase{"ab", "abc", -1, -1}, RfindCase{"", "a", -1, -1},
                                         RfindCase{"aaaa", "aa", -1, 2}, RfindCase{"xab", "ab", 100, 1}));

struct CharCase {
    const char* text;
    // Plain char may be signed, so '\xE9' can arrive as a negative number; it still has to match
    // the stored code 0xE9.
    char c;
    // Serves both directions: -1 means the first character for findChar and the last one for
    // rfindChar, which is why "abca" gives 0 and 3.
    int from;
    int forward;  // findChar
    int backward; // rfindChar
};

class StringFindChar : public testing::TestWithParam<CharCase> {};

TEST_P(StringFindChar, ScansBothWays)
{
    const CharCase& c = GetParam();
    for (const CString& s : bothWidths(c.text)) {
        EXPECT_EQ(s.findChar(c.c, c.from), c.forward) << c.text << " from " << c.from;
        EXPECT_EQ(s.rfindChar(c.c, c.from), c.backward) << c.text << " from " << c.from;
    }
}

// Both scans include the start position itself: in "abc" from 0, findChar reaches the c at 2,
// while rfindChar looks at index 0 only and gives -1. A start at or past the end leaves findChar
// nothing to look at, but rfindChar begins at the last character.
INSTANTIATE_TEST_SUITE_P(Cases, StringFindChar,
                         testing::Values(CharCase{"abc", 'c', 0, 2, -1}, CharCase{"abca", 'a', 1, 3, 0},
                                         CharCase{"abca", 'a', -1, 0, 3}, CharCase{"abca", 'a', 4, -1, 3},
                                         CharCase{"abca", 'a', 10, -1, 3}, CharCase{"abc", 'z', 0, -1, -1},
                                         CharCase{"", 'a', 0, -1, -1}, CharCase{"x\xE9y", '\xE9', 0, 1, -1},
                                         CharCase{"x\xE9y", '\xE9', 2, -1, 1}));

TEST(StringFindChar, AWideCodeWithTheSameLowByteIsNotTheByte)
{
    CString s("a");
    // This code ends in the byte 0xE9, so a comparison cut to eight bits would report index 1.
    s += 0x1E9;
    EXPECT_EQ(s.findChar('\xE9', 0), -1);
    EXPECT_EQ(s.rfindChar('\xE9', -1), -1);
}

struct PrefixCase {
    const char* text;
    const char* prefix;
    bool expected;
};

class StringPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(StringPrefix, ComparesCodesOfTheBeginning)
{
    const PrefixCase& c = GetParam();
    std::wstring widePrefix;
    // The step through unsigned char keeps 0xE9 as 0xE9. A signed char would be extended to a
    // negative value, and the wide prefix would hold another code than the 8-bit one.
    for (const char* p = c.prefix; *p != 0; ++p)
        widePrefix += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    for (const CString& s : bothWidths(c.text)) {
        EXPECT_EQ(s.isBeginningEqual(c.prefix), c.expected) << c.text << " / " << c.prefix;
        EXPECT_EQ(s.isBeginningEqual(widePrefix.c_str()), c.expected) << c.text << " / " << c.prefix;
    }
}

// An empty prefix matches, even on an empty text, whereas find reports an empty pattern as not
// found.
INSTANTIATE_TEST_SUITE_P(Cases, StringPrefix,
                         testing::Values(PrefixCase{"abc", "ab", true}, PrefixCase{"abc", "", true},
                                         PrefixCase{"", "", true}, PrefixCase{"ab", "abc", false},
                                         PrefixCase{"abc", "abc", true}, PrefixCase{"abc", "b", false},
                                         PrefixCase{"\xE9t\xE9", "\xE9", true}));

TEST(StringPrefixWide, WideCodesCount)
{
    const wchar_t prefix[] = {0x100, 0};
    CString s;
    s += 0x100;
    s += 'a';
    EXPECT_TRUE(s.isBeginningEqual(prefix));
    EXPECT_FALSE(CString("\x01").isBeginningEqual(prefix));
}

// ---- Editing ----

struct SubstrCase {
    const char* text;
    // A negative position is raised to 0 without shortening the count, so -2 with a count of 2 on
    // "abc" gives "ab". A position at or past the end gives an empty string.
    int pos;
    // -1 takes the rest of the text, and a count that reaches past the end is cut there. Other
    // negative values do not mean the rest: the case with -3 expects an empty string.
    int count;
    const char* expected;
};

class StringSubstr : public testing::TestWithParam<SubstrCase> {};

TEST_P(StringSubstr, KeepsTheWidthUnlessNothingIsLeft)
{
    const SubstrCase& c = GetParam();
    for (const CString& s : bothWidths(c.text)) {
        const CString part = s.substr(c.pos, c.count);
        EXPECT_EQ(part, c.expected) << c.text << " " << c.pos << " " << c.count;
        // A non-empty part of a 32-bit string stays 32-bit even if its codes would fit into bytes;
        // an empty part is 8-bit whatever the source was.
        EXPECT_EQ(part.isWideChar(), s.isWideChar() && !part.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StringSubstr,
                         testing::Values(SubstrCase{"abc", 1, -1, "bc"}, SubstrCase{"abc", 1, 10, "bc"},
                                         SubstrCase{"abc", 3, 1, ""}, SubstrCase{"abc", 0, 0, ""},
                                         SubstrCase{"abc", 0, 2, "ab"}, SubstrCase{"abc", 2, 1, "c"},
                                         SubstrCase{"abc", 5, -1, ""}, SubstrCase{"abc", 1, -3, ""},
                                         SubstrCase{"abc", -2, 2, "ab"}, SubstrCase{"", 0, -1, ""}));

struct ReplaceCase {
    const char* text;
    // Positions past the end append: on "abc", both 3 and 5 put the new text behind the c.
    int pos;
    // Zero makes it a pure insertion. -1 and counts past the end cut everything from the position
    // on.
    int count;
    const char* with;
    const char* expected;
};

class StringReplaceRange : public testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplaceRange, CutsInsertsAndKeepsTheTail)
{
    const ReplaceCase& c = GetParam();
    for (const CString& original : bothWidths(c.text)) {
        // Replacing works in place, so each of the three variants starts from a fresh copy.
        CString byBytes = original;
        byBytes.replace(c.pos, c.count, c.with);
        EXPECT_EQ(byBytes, c.expected) << c.text;
        // Unlike substr, this keeps the width even when nothing is left, as in the case that cuts
        // all of "abc".
        EXPECT_EQ(byBytes.isWideChar(), original.isWideChar());

        CString byString = original;
        byString.replace(c.pos, c.count, CString(c.with));
        EXPECT_EQ(byString, c.expected);

        CString byWideString = original; // a 32-bit text makes the result 32-bit
        byWideString.replace(c.pos, c.count, widened(c.with));
        EXPECT_EQ(byWideString, c.expected);
        // This includes the cases with an empty replacement, so the width follows the storage of
        // the argument and not the codes it holds.
        EXPECT_TRUE(byWideString.isWideChar());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StringReplaceRange,
                         testing::Values(ReplaceCase{"abc", 1, 1, "XY", "aXYc"}, ReplaceCase{"abc", 5, 0, "Z", "abcZ"},
                                         ReplaceCase{"abc", 3, 0, "Z", "abcZ"}, ReplaceCase{"abc", 0, 0, ">", ">abc"},
                                         ReplaceCase{"abc", 0, 3, "", ""}, ReplaceCase{"abc", 1, 10, "Z", "aZ"},
                                         ReplaceCase{"abc", 1, -1, "Z", "aZ"}, ReplaceCase{"abc", 2, 1, "", "ab"},
                                         ReplaceCase{"", 0, 0, "new", "new"}));

// Both the cut range and the inserted text fit into bytes; only the 0x3A9 in the untouched tail
// needs 32 bits.
TEST(StringReplaceRangeWidth, AWideTailKeepsTheResultWide)
{
    CString s("ab");
    s += 0x3A9;
    s.replace(0, 1, "x");
    EXPECT_TRUE(s.isWideChar());
    EXPECT_EQ(codesOf(s), (std::vector<int>{'x', 'b', 0x3A9}));
}

TEST(StringReplaceRangeWidth, ReplacingWithItsOwnTextIsSafe)
{
    CString s("abcdefghijklmnopqrstuvwxyz");
    // The argument is the string being edited, so moving the tail or releasing the buffer before
    // the text is copied would change what gets inserted.
    s.replace(1, 2, s);
    // The a stays, "bc" is cut, all 26 letters go in at 1 and the tail from d follows: 1 + 26 + 23
    // = 50 characters.
    EXPECT_EQ(s, "aabcdefghijklmnopqrstuvwxyzdefghijklmnopqrstuvwxyz");
    CString t("0123456789");
    // Here the call receives a bare pointer into the middle of the string's own buffer, so
    // comparing object addresses would not reveal the overlap. "56789" takes the place of "01",
    // and "23456789" follows.
    t.replace(0, 2, t.getASCIIPtr() + 5);
    EXPECT_EQ(t, "5678923456789");
}

struct ReplaceAllCase {
    const char* text;
    // An empty search text leaves the string unchanged.
    const char* what;
    const char* with;
    const char* expected;
};

class StringReplaceAll : public testing::TestWithParam<ReplaceAllCase> {};

TEST_P(StringReplaceAll, ReplacesEveryOccurrenceWithoutSearchingTheInsertedText)
{
    const ReplaceAllCase& c = GetParam();
    // The loop variable is a copy because the call edits in place; its width has to be noted
    // before the edit.
    for (CString s : bothWidths(c.text)) {
        const bool wasWide = s.isWideChar();
        s.replace(c.what, c.with);
        EXPECT_EQ(s, c.expected) << c.text << " / " << c.what << " / " << c.with;
        EXPECT_EQ(s.isWideChar(), wasWide);
    }
}

// The search goes on behind the inserted text. Doubling each a of "aba" gives "aabaa", while
// searching the insertion again would not come to an end. In "aaaa" with "aa" to "a", the two
// pairs shrink to "aa", and the new pair is left alone. Likewise, the "ab" that appears inside
// "baba" is not replaced.
INSTANTIATE_TEST_SUITE_P(Cases, StringReplaceAll,
                         testing::Values(ReplaceAllCase{"aba", "a", "aa", "aabaa"}, ReplaceAllCase{"aaa", "a", "", ""},
                                         ReplaceAllCase{"abc", "", "x", "abc"}, ReplaceAllCase{"xyz", "q", "r", "xyz"},
                                         ReplaceAllCase{"a.b.c", ".", "::", "a::b::c"},
                                         ReplaceAllCase{"aaaa", "aa", "a", "aa"}, ReplaceAllCase{"", "a", "b", ""},
                                         ReplaceAllCase{"abab", "ab", "ba", "baba"},
                                         ReplaceAllCase{"%1%1", "%1", "%1%1", "%1%1%1%1"}));

struct TrimCase {
    const char* text;
    const char* expected;
};

class StringTrim : public testing::TestWithParam<TrimCase> {};

TEST_P(StringTrim, RemovesTabsLineEndsAndSpacesAtBothEnds)
{
    const TrimCase& c = GetParam();
    for (const CString& s : bothWidths(c.text)) {
        const CString t = s.trim();
        EXPECT_EQ(t, c.expected);
        // When only blanks were there, the result is 8-bit even for a 32-bit source, the same rule
        // as in substr.
        if (t.isEmpty()) {
            EXPECT_FALSE(t.isWideChar());
        }
    }
}

// Vertical tab and form feed are kept, so isspace, which accepts both, cannot serve as the test
// for what to remove.
INSTANTIATE_TEST_SUITE_P(Cases, StringTrim,
                         testing::Values(TrimCase{" \t x y \r\n", "x y"}, TrimCase{"   ", ""}, TrimCase{"", ""},
                                         TrimCase{"x", "x"}, TrimCase{"\vx\f", "\vx\f"}, TrimCase{"\n\nab", "ab"},
                                         TrimCase{"ab \t", "ab"}));

TEST(StringToLower, ChangesOnlyTheByteRangeLetters)
{
    // In ASCII, @ comes just before A and [ just after Z, so a range test that is off by one at
    // either end would show here.
    EXPECT_EQ(CString("AbC-Z@[").tolower(), "abc-z@[");
    // The literal is in two parts because a hex escape takes in every hex digit that follows, and
    // A is one.
    const CString accented = CString("\xC9" "A").tolower(); // the byte above 0x7F stays
    EXPECT_EQ(codesOf(accented), (std::vector<int>{0xC9, 'a'}));

    CString wide("Q");
    wide += 0x100;
    wide += 0x10FFFF;
    // Codes are plain ints, and a negative one must pass through unchanged. A lookup by code
    // without a range check would read outside its table for this value and for 0x10FFFF.
    wide += -5;
    const CString lower = wide.tolower();
    EXPECT_TRUE(lower.isWideChar());
    EXPECT_EQ(codesOf(lower), (std::vector<int>{'q', 0x100, 0x10FFFF, -5}));
}

// ---- Wildcards ----

struct PatternCase {
    const char* pattern;
    const char* text;
    bool matches;
};

class StringPattern : public testing::TestWithParam<PatternCase> {};

TEST_P(StringPattern, MatchesStarsAndQuestionMarks)
{
    const PatternCase& c = GetParam();
    // All four combinations of text and pattern width must give the same answer.
    for (const CString& text : bothWidths(c.text))
        for (const CString& pattern : bothWidths(c.pattern))
            EXPECT_EQ(text.doPatternMatch(pattern, 0, 0), c.matches) << c.pattern << " on " << c.text;
}

// A star stands for zero or more characters and a question mark for exactly one, so "*.txt"
// matches ".txt" but "a?c" does not match "ac". The pattern must cover the whole text, and case
// counts. "a*a" fails on "a" because one character cannot serve both ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringPattern,
    testing::Values(PatternCase{"*.txt", "a.txt", true}, PatternCase{"*.txt", ".txt", true},
                    PatternCase{"*.txt", "a.txt2", false}, PatternCase{"a?c", "abc", true}, PatternCase{"a?c", "ac", false},
                    PatternCase{"*", "", true}, PatternCase{"*a", "", false}, PatternCase{"", "", true},
                    PatternCase{"", "a", false}, PatternCase{"?", "", false}, PatternCase{"**", "abc", true},
                    PatternCase{"a*b*c", "aXbYc", true}, PatternCase{"a*b*c", "aXbY", false},
                    PatternCase{"*a*", "bab", true}, PatternCase{"A*", "abc", false}, PatternCase{"*?", "", false},
                    PatternCase{"*?", "x", true}, PatternCase{"a*a", "aaa", true}, PatternCase{"a*a", "a", false},
                    PatternCase{"*.*", "name", false}, PatternCase{"?*?", "ab", true}, PatternCase{"abc", "abc", true},
                    PatternCase{"abc", "abcd", false}, PatternCase{"*ab*ab", "xabyab", true}));

TEST(StringPatternPositions, StartsAtTheGivenPositions)
{
    const CString text("xx.txt");
    // The first number is the position in the text, the second the position in the pattern: ".txt"
    // is left of the text, and the star matches nothing.
    EXPECT_TRUE(text.doPatternMatch(CString("*.txt"), 2, 0));
    EXPECT_TRUE(text.doPatternMatch(CString("q.txt"), 2, 1));
    // The text still holds "x.txt" while the pattern is down to ".txt", so the x has no partner.
    EXPECT_FALSE(text.doPatternMatch(CString("q.txt"), 1, 1));
    EXPECT_TRUE(text.doPatternMatch(CString("abc"), 6, 3)); // both at their ends
}

TEST(StringPatternPositions, WideCodesMatchThemselvesAndQuestionMarks)
{
    CString text("a");
    text += 0x20AC;
    text += 'b';
    CString pattern("a");
    pattern += 0x20AC;
    pattern += '*';
    EXPECT_TRUE(text.doPatternMatch(pattern, 0, 0));
    EXPECT_TRUE(text.doPatternMatch(CString("a?b"), 0, 0));
    // 0xAC is the low byte of 0x20AC; comparing bytes instead of codes would make this match.
    EXPECT_FALSE(text.doPatternMatch(CString("a\xAC" "b"), 0, 0));
}

// Every split of the text at every star, tried recursively: the plain statement of the rules.
bool referenceMatch(const std::string& text, size_t pos, const std::string& pattern, size_t k)
{
    // A used-up pattern matches only if the text is used up as well.
    if (k >= pattern.size())
        return pos >= text.size();
    if (pattern[k] != '*') {
        // The end of the text is tested first because a question mark needs a character too.
        if (pos >= text.size() || (pattern[k] != '?' && pattern[k] != text[pos]))
            return false;
        return referenceMatch(text, pos + 1, pattern, k + 1);
    }
    // A run of stars means the same as one. Behind it comes the end of the pattern, which accepts
    // any rest, or an element that needs a character.
    while (k < pattern.size() && pattern[k] == '*')
        ++k;
    if (k >= pattern.size())
        return true;
    // The loop stops before the end of the text because the element at k still needs a character.
    // For "*a" on "ba", p = 0 fails on the b and p = 1 succeeds. Comparing the first character
    // here only saves calls.
    for (size_t p = pos; p < text.size(); ++p)
        if ((pattern[k] == '?' || pattern[k] == text[p]) && referenceMatch(text, p, pattern, k))
            return true;
    return false;
}

TEST(StringPatternPositions, AgreesWithTheExhaustiveDefinition)
{
    // The fixed seed and the plain remainders below give the same pairs in each run: the standard
    // defines the output of mt19937, but not that of the distribution classes.
    std::mt19937 random(7);
    // The array also holds the terminating zero; the remainder by 4 keeps it out of the patterns.
    const char patternAlphabet[] = "ab*?";
    int matches = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        std::string pattern;
        // Texts have 0 to 7 characters and patterns 0 to 6, short enough for the recursive
        // reference and including empty ones. With only a and b in the text, matches are frequent.
        for (int n = static_cast<int>(random() % 8); n > 0; --n)
            text += static_cast<char>('a' + random() % 2);
        for (int n = static_cast<int>(random() % 7); n > 0; --n)
            pattern += patternAlphabet[random() % 4];
        const bool expected = referenceMatch(text, 0, pattern, 0);
        matches += expected;
        ASSERT_EQ(CString(text.c_str()).doPatternMatch(CString(pattern.c_str()), 0, 0), expected)
            << pattern << " on " << text;
    }
    // If the matcher and the reference both answered false to everything, the loop alone would
    // pass.
    EXPECT_GT(matches, 1000); // the sample exercises both outcomes
}

TEST(StringPatternPositions, ManyStarsDoNotTakeExponentialTime)
{
    // Exhaustive splitting would try on the order of 60^10 splits here.
    std::string text(60, 'a');
    // The text has no b, so the match must fail, but only after the stars have been tried. No time
    // is measured; an exponential matcher would show as a test that does not finish.
    const CString pattern("*a*a*a*a*a*a*a*a*a*a*b");
    EXPECT_FALSE(CString(text.c_str()).doPatternMatch(pattern, 0, 0));
}

// ---- Placeholders ----

TEST(StringSubstArgs, FillsNumberedPlaceholders)
{
    const CString a("A");
    const CString b("B");
    // The array holds pointers, so the strings must outlive the calls. Numbers count from one: %1
    // takes args[0].
    const CString* args[] = {&a, &b};
    // %3 and %9 have no argument and yield nothing, %% yields one percent sign, and the unknown %x
    // disappears together with its letter.
    EXPECT_EQ(CString("%1 of %2, %3%%, %9, %x").substArgs(args, 2), "A of B, %, , ");
    EXPECT_EQ(CString("100%").substArgs(args, 2), "100");  // a trailing '%' is dropped
    EXPECT_EQ(CString("%2%1%2").substArgs(args, 2), "BAB");
    // With a count of zero and no placeholder in the text, a null array is accepted.
    EXPECT_EQ(CString("no placeholders").substArgs(nullptr, 0), "no placeholders");
    EXPECT_EQ(CString("%1").substArgs(args, 1), "A");
    EXPECT_EQ(CString("%2").substArgs(args, 1), "");
}

TEST(StringSubstArgs, WidthFollowsTheCodesNotTheSource)
{
    const CString narrowSource = widened("x=%1"); // 32-bit source with small codes
    const CString value("1");
    const CString* args[] = {&value};
    const CString filled = narrowSource.substArgs(args, 1);
    EXPECT_EQ(filled, "x=1");
    // The result is 8-bit because its codes fit into bytes, although the source is 32-bit; substr
    // and replace keep the width instead.
    EXPECT_FALSE(filled.isWideChar());

    CString wideArg("\xE9");
    wideArg += 0x3A9;
    const CString* wideArgs[] = {&wideArg};
    // An 8-bit source must give a 32-bit result once an argument brings in a code above 255.
    const CString filledWide = CString("<%1>").substArgs(wideArgs, 1);
    EXPECT_TRUE(filledWide.isWideChar());
    EXPECT_EQ(codesOf(filledWide), (std::vector<int>{'<', 0xE9, 0x3A9, '>'}));
}

TEST(StringSubstArgs, TakesTheArgumentsFromAnArray)
{
    const CString a("first");
    const CString b("second");
    CArray<const CString*, 32> args;
    args.add(&a);
    args.add(&b);
    EXPECT_EQ(CString("%2 after %1").substArgs(args), "second after first");
    // An empty array leaves %1 without an argument, so the placeholder is removed and the brackets
    // stay.
    CArray<const CString*, 32> none;
    EXPECT_EQ(CString("[%1]").substArgs(none), "[]");
}

// ---- Splitting and joining ----

std::vector<std::string> itemsOf(const CStructArray<CString, 32>& items)
{
    std::vector<std::string> out;
    // The pointer belongs to a temporary that lives until the end of the statement, long enough
    // for its text to be copied. Codes above 255 are cut to their low byte here, so such pieces
    // cannot be told apart by this list.
    for (int i = 0; i < items.getCount(); ++i)
        out.push_back(items[i].convertToASCII().getASCIIPtr());
    return out;
}

struct SplitCase {
    const char* text;
    bool skipEmpty;
    std::vector<std::string> items;
};

class StringSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(StringSplit, CutsAtEverySeparator)
{
    const SplitCase& c = GetParam();
    for (const CString& s : bothWidths(c.text)) {
        CStructArray<CString, 32> out;
        // The arguments are the target, the separator code, whether to leave out empty pieces, and
        // whether to clear the target first.
        s.split(out, ',', c.skipEmpty, true);
        EXPECT_EQ(itemsOf(out), c.items) << '"' << c.text << '"' << (s.isWideChar() ? " (32-bit)" : "");
        for (int i = 0; i < out.getCount(); ++i) {
            // Pieces keep the source width; empty ones are 8-bit copies of the empty string.
            EXPECT_EQ(out[i].isWideChar(), s.isWideChar() && !out[i].isEmpty());
        }
    }
}

// With empty pieces kept, n separators give n + 1 pieces, so "," gives two and "a," ends with an
// empty one. The empty text is the exception: it gives no piece at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringSplit,
    testing::Values(SplitCase{"a,,b", false, {"a", "", "b"}}, SplitCase{"a,,b", true, {"a", "b"}},
                    SplitCase{"a,", false, {"a", ""}}, SplitCase{"a,", true, {"a"}}, SplitCase{",a", false, {"", "a"}},
                    SplitCase{",a", true, {"a"}}, SplitCase{",", false, {"", ""}}, SplitCase{",", true, {}},
                    SplitCase{",,", false, {"", "", ""}}, SplitCase{"", false, {}}, SplitCase{"", true, {}},
                    SplitCase{"a", false, {"a"}}, SplitCase{"a", true, {"a"}},
                    SplitCase{"one,two,three", false, {"one", "two", "three"}},
                    SplitCase{"a,b,", false, {"a", "b", ""}}));

TEST(StringSplitOptions, ClearFirstOrAppend)
{
    CStructArray<CString, 32> out;
    out.add(CString("kept"));
    // With the last argument false, the pieces go behind the item already there.
    CString("x;y").split(out, ';', false, false);
    EXPECT_EQ(itemsOf(out), (std::vector<std::string>{"kept", "x", "y"}));
    CString("z").split(out, ';', false, true);
    EXPECT_EQ(itemsOf(out), (std::vector<std::string>{"z"}));
    CString("").split(out, ';', false, true); // the empty string only clears
    EXPECT_EQ(out.getCount(), 0);
}

TEST(StringSplitOptions, SeparatorIsACode)
{
    CString wide("a");
    wide += 0x2028;
    wide += 'b';
    CStructArray<CString, 32> out;
    wide.split(out, 0x2028, false, true);
    EXPECT_EQ(itemsOf(out), (std::vector<std::string>{"a", "b"}));

    // A separator outside the byte range never occurs in an 8-bit string, nor its low byte.
    CString("a(b").split(out, 0x128, false, true);
    // Cut to a byte, 0x128 would be 0x28, the code of '(', and the text would fall into two
    // pieces.
    EXPECT_EQ(itemsOf(out), (std::vector<std::string>{"a(b"}));
    CString("a\xE9" "b").split(out, 0xE9, false, true);
    EXPECT_EQ(itemsOf(out), (std::vector<std::string>{"a", "b"}));
}

TEST(StringJoin, JoinsWithTheSeparatorCode)
{
    CStructArray<CString, 32> items;
    CString joined("old content");
    joined.join(items, ',');
    // Joining nothing must still remove the old content.
    EXPECT_TRUE(joined.isEmpty());

    items.add(CString("a"));
    items.add(CString(""));
    items.add(CString("b"));
    joined.join(items, ',');
    // The empty item keeps its place: both separators around it are written.
    EXPECT_EQ(joined, "a,,b");
    EXPECT_FALSE(joined.isWideChar());

    joined.join(items, 0x2022); // a separator above 255 widens the result
    EXPECT_TRUE(joined.isWideChar());
    std::vector<int> expected{'a', 0x2022, 0x2022, 'b'};
    std::vector<int> codes;
    for (int i = 0; i < joined.getLength(); ++i)
        codes.push_back(joined[i]);
    EXPECT_EQ(codes, expected);

    // The string is still 32-bit from the previous join, so the width has to be reset and not just
    // the length.
    joined.join(items, ';'); // starts over as an 8-bit string
    EXPECT_FALSE(joined.isWideChar());
    EXPECT_EQ(joined, "a;;b");
}

TEST(StringJoin, SplitThenJoinGivesTheTextBack)
{
    for (const char* text : {"a,,b", ",", "x", ",lead", "trail,", "many,small,pieces,of,text,here"}) {
        CStructArray<CString, 32> items;
        // Empty pieces must be kept for this to hold; without them "a,,b" would come back as
        // "a,b".
        CString(text).split(items, ',', false, true);
        CString joined;
        joined.join(items, ',');
        EXPECT_EQ(joined, text);
    }
}

} // namespace
} // namespace lumo
