// A name from data as a row shows it: whole up to the row's length, else its first characters and
// "..."; every "[" marked so that no mark-up begins there (the disabled prefix, the rule, styles,
// images, breaks), the marks taking no place in the length, never parted from their "["; line breaks and
// control characters and line and paragraph separators shown as spaces; the text typed over a
// shown name without the marks, and a typed text marked again as a row holds it; the log's UTF-8.
#include "ShownName.h"

#include "CTextWrapper.h"
#include "LoggedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace lumo {
namespace {

std::string ascii(const CString& text)
{
    return text.convertToASCII().getASCIIPtr();
}

// The text with the invisible mark written as "|".
std::string seen(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.getLength(); ++i)
        out += text[i] == shownname::InvisibleMark ? '|' : static_cast<char>(text[i]);
    return out;
}

TEST(ShownName, LongNamesAreElidedAndEveryBracketMarkedWithinTheLength)
{
    const std::string forty(40, 'W');
    const struct {
        const char* name;
        std::string text;
        int length;
        std::string shown;
    } cases[] = {
        {"short", "Clean", 40, "Clean"},
        {"exactly the length", forty, 40, forty},
        {"one past", forty + "X", 40, std::string(37, 'W') + "..."},
        {"a manager's bank row", std::string(5000, 'B'), 15, std::string(12, 'B') + "..."},
        {"the disabled prefix", "[N/A]Clean", 40, "[|N/A]Clean"},
        {"the disabled prefix, long", "[N/A]" + std::string(30, 'x'), 15, "[|N/A]xxxxxxx..."},
        {"the rule", ascii(CTextWrapper::SeparatorLine), 40, "[|" + ascii(CTextWrapper::SeparatorLine).substr(1)},
        {"the rule, cut", ascii(CTextWrapper::SeparatorLine), 15, "[|IMG=is.butt..."},
        {"a style", "[B]Bold[/B] end", 40, "[|B]Bold[|/B] end"},
        {"a break and a superscript", "Top[BR]x[SUP]2[/SUP]", 40, "Top[|BR]x[|SUP]2[|/SUP]"},
        {"an image", "Img [IMG=is.button#GlyphClose] end", 40, "Img [|IMG=is.button#GlyphClose] end"},
        {"a colour", "[C1]Dim[/C1]", 40, "[|C1]Dim[|/C1]"},
        {"a cut just before a bracket", "xxxxxxxxxxxx[B]x", 15, "xxxxxxxxxxxx..."},
        {"a cut just after a bracket", "xxxxxxxxxxx[BBBB", 15, "xxxxxxxxxxx[|..."},
        {"brackets up to the length, the marks not counted", "xxxxxxxxxx[BBB]", 15, "xxxxxxxxxx[|BBB]"},
        {"only brackets, at the length", std::string(15, '['), 15, "[|[|[|[|[|[|[|[|[|[|[|[|[|[|[|"},
        {"only brackets, one past", std::string(16, '['), 15, "[|[|[|[|[|[|[|[|[|[|[|[|..."},
        {"a line break", "line one\nline two", 40, "line one line two"},
        {"control characters", "a\tb\rc\x01" "d\x7F" "e", 40, "a b c d e"},
        {"line and paragraph separators", "one\xE2\x80\xA8two\xE2\x80\xA9three", 40, "one two three"},
        {"a length below 4", "Clean", 1, "C..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CString text;
        text.assignUTF8(reinterpret_cast<const unsigned char*>(c.text.c_str()));
        const CString shown = shownname::of(text, c.length);
        EXPECT_EQ(seen(shown), c.shown);
        EXPECT_LE(shownname::typedLength(shown), std::max(c.length, 4));
        EXPECT_TRUE(CTextWrapper::getItemEnabled(shown));
        std::string typed = c.shown;
        typed.erase(std::remove(typed.begin(), typed.end(), '|'), typed.end());
        EXPECT_EQ(ascii(shownname::typed(shown)), typed);
        for (int i = 0; i < shown.getLength(); ++i) {
            EXPECT_GE(shown[i], 32) << "no control character stays, at " << i;
            EXPECT_EQ(shown[i] == '[', i + 1 < shown.getLength() && shownname::isMarkAt(shown, i + 1))
                << "every bracket has its mark, at " << i;
        }
    }
}

TEST(ShownName, ANameShownOnceMoreIsItsSelf)
{
    // A row's text handed to a name editor and stored again is the name, marks and all taken out.
    for (const char* name : {"[N/A]Disabled?", "[B]Bold[/B]", "plain", "a[b]c[d"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ascii(shownname::typed(shownname::of(CString(name)))), name);
    }
}

// What a name editor hands back is typed literally; the row it came from holds it marked, and the
// name taken from that row is what was typed, a zero-width space of its own after a "[" included.
TEST(ShownName, ATypedTextMarkedAndTakenBackIsWhatWasTyped)
{
    const std::wstring zero(1, static_cast<wchar_t>(shownname::InvisibleMark));
    const std::wstring names[] = {L"[N/A]", L"[B]x[/B]", L"[" + zero + L"own", L"a[[b", L"[", L"\u65E5[\U0001F600]"};
    for (const std::wstring& name : names) {
        const CString typed(name.c_str());
        const CString row = shownname::marked(typed);
        EXPECT_TRUE(CTextWrapper::getItemEnabled(row));
        for (int i = 0; i < row.getLength(); ++i) {
            if (row[i] == '[') {
                EXPECT_TRUE(shownname::isMarkAt(row, i + 1)) << i;
            }
        }
        EXPECT_TRUE(shownname::typed(row) == typed) << seen(row);
        EXPECT_TRUE(shownname::typed(shownname::of(typed)) == typed) << seen(shownname::of(typed));
    }
}

// The log holds a shown name's own UTF-8: no mark (neither its bytes nor the low byte 0x0B a
// narrowing leaves of it), every character beyond a byte whole.
TEST(ShownName, TheLogWritesTheNameItselfInUtf8)
{
    const CString name(L"[B]\u65E5\U0001F600 \u00DC[N/A]");
    const std::string expected = "[B]\xE6\x97\xA5\xF0\x9F\x98\x80 \xC3\x9C[N/A]";
    for (const CString& text : {shownname::of(name), name, CString("'") + shownname::of(name, 15) + "' refused"}) {
        const std::string logged = LoggedText(text).get();
        EXPECT_EQ(logged.find('\x0B'), std::string::npos) << logged;
        EXPECT_EQ(logged.find("\xE2\x80\x8B"), std::string::npos) << logged;
    }
    EXPECT_EQ(std::string(LoggedText(shownname::of(name)).get()), expected);
    EXPECT_EQ(std::string(LoggedText(name).get()), expected);
}

TEST(ShownName, WideCharactersCountOneEach)
{
    std::wstring han(100, L'\u6F22');
    const CString shown = shownname::of(CString(han.c_str()));
    ASSERT_EQ(shown.getLength(), shownname::MenuLength);
    EXPECT_EQ(shown[0], 0x6F22);
    EXPECT_EQ(ascii(shown.substr(37)), "...");
}

// Data quoted in a message and a message made by code: every bracket marked once (a name shown
// by `of` and quoted again keeps its one mark), nothing cut however long; a piece of data shows
// a line break as a space, a whole message keeps its own breaks; other control characters (a NUL
// held as a byte among them) and bytes outside any character show as a space and U+FFFD.
TEST(ShownName, MessagesAndTheDataTheyQuoteShowTheirBracketsAsWritten)
{
    const std::string longPath = "/home/" + std::string(5000, 'W') + "/[B]x";
    const struct {
        const char* name;
        std::string text;
        std::string inMessage, plainMessage;
    } cases[] = {
        {"a path with tags", "/tmp/[B]bold[/B]/[BR]/a[IMG=is.button#HR]", "/tmp/[|B]bold[|/B]/[|BR]/a[|IMG=is.button#HR]",
         "/tmp/[|B]bold[|/B]/[|BR]/a[|IMG=is.button#HR]"},
        {"the disabled prefix first", "[N/A]file", "[|N/A]file", "[|N/A]file"},
        {"a bracket last", "name[", "name[|", "name[|"},
        {"line breaks", "one\ntwo\r\nthree", "one two  three", "one\ntwo \nthree"},
        {"control characters", "a\tb\x01" "c\x7F" "d", "a b c d", "a b c d"},
        {"longer than any row", longPath, "/home/" + std::string(5000, 'W') + "/[|B]x",
         "/home/" + std::string(5000, 'W') + "/[|B]x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString text(c.text.c_str());
        EXPECT_EQ(seen(shownname::inMessage(text)), c.inMessage);
        EXPECT_EQ(seen(shownname::plainMessage(text)), c.plainMessage);
        // Marked once: quoting what is shown already changes nothing.
        EXPECT_EQ(seen(shownname::inMessage(shownname::inMessage(text))), c.inMessage);
        EXPECT_EQ(seen(shownname::plainMessage(shownname::inMessage(text))), c.inMessage);
        EXPECT_EQ(seen(shownname::plainMessage(shownname::of(text, 100000))), seen(shownname::of(text, 100000)));
    }
    // A byte outside any character, as a stored name or a path holds it, shows as U+FFFD.
    CString held("a");
    held += 0xDC00 + 0xC0;
    held += 'b';
    const CString shown = shownname::inMessage(held);
    ASSERT_EQ(shown.getLength(), 3);
    EXPECT_EQ(shown[1], 0xFFFD);
    // A NUL comes held as a byte too, yet it is a control character: a space, as \x01 shows,
    // in a message and in a row.
    CString nul("a");
    nul += 0xDC00;
    nul += 'b';
    nul += 0xDC00 + 0xFF;
    for (const CString& shownNul : {shownname::inMessage(nul), shownname::of(nul, 40)}) {
        ASSERT_EQ(shownNul.getLength(), 4);
        EXPECT_EQ(shownNul[1], ' ');
        EXPECT_EQ(shownNul[3], 0xFFFD) << "another held byte stays U+FFFD";
    }
}

} // namespace
} // namespace lumo
