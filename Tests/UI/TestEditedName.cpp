// A stored name as a name editor shows it (a held byte as U+FFFD, a control character, a NUL
// included, as a space, one character each) and what an edit of that stores: the name's own characters and
// bytes before the first change and after the last, what the field holds between, blanks trimmed
// only at an end the edit reached.
#include "EditedName.h"

#include "StoredName.h"

#include <gtest/gtest.h>

#include <string>

namespace lumo {
namespace {

using namespace std::string_literals;

CString fromBytes(const std::string& bytes)
{
    CString name;
    storedname::decode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), name);
    return name;
}

std::string bytesOf(const CString& name)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> out;
    storedname::encode(name, out);
    return std::string(reinterpret_cast<const char*>(out.getPtr()), static_cast<size_t>(storedname::encodedBytes(name)));
}

TEST(EditedName, ShownCharacterForCharacter)
{
    const CString name = fromBytes(" a\tb\nc\xC0\xAF\xE2\x80\xA8[d]\xF0\x9F\x98\x80"s);
    const CString shown = editedname::shown(name);
    ASSERT_EQ(shown.getLength(), name.getLength());
    EXPECT_EQ(bytesOf(shown), " a b c\xEF\xBF\xBD\xEF\xBF\xBD [d]\xF0\x9F\x98\x80"s);
    // A NUL comes held as a byte, and shows as the control character it is.
    EXPECT_EQ(bytesOf(editedname::shown(fromBytes("a\x00" "b\x01" "c\x7F" "d\xFF"s))), "a b c d\xEF\xBF\xBD"s);
}

TEST(EditedName, AnEditKeepsWhatItDidNotChange)
{
    // stored, as edited in the field (shown text, UTF-8), stored after
    const struct {
        const char* what;
        std::string stored;
        std::string edited;
        std::string expected;
    } cases[] = {
        {"unchanged", " Lead\tTone \xFF"s, " Lead Tone \xEF\xBF\xBD"s, " Lead\tTone \xFF"s},
        {"typed at the end", " Lead\tTone \xFF"s, " Lead Tone \xEF\xBF\xBDx"s, " Lead\tTone \xFFx"s},
        {"typed at the start", " Lead\tTone \xFF"s, "A Lead Tone \xEF\xBF\xBD"s, "A Lead\tTone \xFF"s},
        {"first blank deleted", " Lead\tTone \xFF"s, "Lead Tone \xEF\xBF\xBD"s, "Lead\tTone \xFF"s},
        {"an end exposed is trimmed", " Lead\tTone \xFF"s, " Lead Tone "s, " Lead\tTone"s},
        {"a tab exposed at the end", "Lead\tX"s, "Lead "s, "Lead"s},
        {"blanks typed at the end", "Rock"s, "Rock  "s, "Rock"s},
        {"blanks typed at the start", "Rock"s, "  Rock"s, "Rock"s},
        {"own blanks stay", "  Rock  "s, "  Rocks  "s, "  Rocks  "s},
        {"in the middle", "line\none "s, "liXne one "s, "liXne\none "s},
        {"a held byte replaced", "Caf\xE9\x00\xC0\xAF!"s, "Caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD?"s,
         "Caf\xE9\x00\xC0\xAF?"s},
        {"a NUL between two changes, as shown", "A\x00" "B\x01" "C"s, "xA B Cy"s, "xA B Cy"s},
        {"a NUL where no change reaches", "A\x00" "B\x01" "C"s, "A B Cy"s, "A\x00" "B\x01" "Cy"s},
        {"a repeated letter taken", "aa"s, "a"s, "a"s},
        {"the middle of a run taken", "abba"s, "aba"s, "aba"s},
        {"two changes: the part between as shown", "x\ty\tz"s, "X y Z"s, "X y Z"s},
        {"all taken", "\xFF\t"s, ""s, ""s},
        {"typed over", "\xFF\tname"s, "New"s, "New"s},
        {"a four-byte character on the cut", "\xF0\x9F\x98\x80\xC0"s, "\xF0\x9F\x98\x80\xEF\xBF\xBDz"s,
         "\xF0\x9F\x98\x80\xC0z"s},
    };
    for (const auto& c : cases) {
        const CString result = editedname::merged(fromBytes(c.stored), fromBytes(c.edited));
        EXPECT_EQ(bytesOf(result), c.expected) << c.what;
    }
}

// What a user does at a name's ends: blanks typed, or the name's own spaces deleted, change
// nothing; a control character the field showed as a space, deleted, is gone from what is stored.
TEST(EditedName, AControlCharacterDeletedAtAnEndIsAChange)
{
    // stored, the field's text after the edit, whether that changes nothing, stored after (the
    // name itself when nothing changes, as the name editor takes it)
    const struct {
        const char* what;
        std::string stored;
        std::string edited;
        bool nothing;
        std::string expected;
    } cases[] = {
        {"a NUL at the start deleted", "\x00XLead"s, "XLead"s, false, "XLead"s},
        {"an escape at the end deleted", "Lead\x1B"s, "Lead"s, false, "Lead"s},
        {"a tab at the end deleted", "Lead\t"s, "Lead"s, false, "Lead"s},
        {"a line break at the start deleted", "\nLead"s, "Lead"s, false, "Lead"s},
        {"a line separator at the end deleted", "Lead\xE2\x80\xA8"s, "Lead"s, false, "Lead"s},
        {"a C1 control at the end deleted", "Lead\xC2\x85"s, "Lead"s, false, "Lead"s},
        {"one of two controls deleted", "\x01\x02Z"s, " Z"s, false, "\x01Z"s},
        {"both controls deleted", "\x01\x02Z"s, "Z"s, false, "Z"s},
        {"a space deleted beside a kept control", "\x01 Z"s, " Z"s, true, "\x01 Z"s},
        {"the name's own space deleted at the end", "Lead "s, "Lead"s, true, "Lead "s},
        {"the name's own spaces deleted at both ends", "  Lead "s, "Lead"s, true, "  Lead "s},
        {"a blank typed after a control", "Lead\x1B"s, "Lead  "s, true, "Lead\x1B"s},
        {"a blank typed before a NUL", "\x00XLead"s, "  XLead"s, true, "\x00XLead"s},
        {"a blank typed after a tab", "Lead\t"s, "Lead  "s, true, "Lead\t"s},
        {"typed over with what it showed", "Lead\x1B"s, "Lead"s, false, "Lead"s},
        {"a letter typed after a control", "Lead\x1B"s, "Lead x"s, false, "Lead\x1Bx"s},
        {"unchanged", "\x00XLead\x1B"s, " XLead "s, true, "\x00XLead\x1B"s},
    };
    for (const auto& c : cases) {
        const CString name = fromBytes(c.stored);
        const CString edited = fromBytes(c.edited);
        const bool nothing = editedname::changesNothing(name, edited);
        EXPECT_EQ(nothing, c.nothing) << c.what;
        EXPECT_EQ(bytesOf(nothing ? name : editedname::merged(name, edited)), c.expected) << c.what;
    }
}

// Of two neighbours the field shows alike, the one the user deleted goes when the field says
// how far from each end no edit reached; without that, the texts alone decide.
TEST(EditedName, TheFieldsUntouchedEndsTellAlikeNeighboursApart)
{
    // stored, the field's text, untouched head and tail, stored after
    const struct {
        const char* what;
        std::string stored;
        std::string edited;
        int head;
        int tail;
        std::string expected;
    } cases[] = {
        {"the space before a tab deleted", "A \tB"s, "A B"s, 1, 2, "A\tB"s},
        {"the tab before a space deleted", "A\t B"s, "A B"s, 1, 2, "A B"s},
        {"the tab after a space deleted", "A \tB"s, "A B"s, 2, 1, "A B"s},
        {"the first of two stray bytes deleted", "A\xE9\xFF"s, "A\xEF\xBF\xBD"s, 1, 1, "A\xFF"s},
        {"the second of two stray bytes deleted", "A\xE9\xFF"s, "A\xEF\xBF\xBD"s, 2, 0, "A\xE9"s},
        {"the first of two controls deleted", "\x01\x02Z"s, " Z"s, 0, 2, "\x02Z"s},
        {"the second of two controls deleted", "\x01\x02Z"s, " Z"s, 1, 1, "\x01Z"s},
        {"a letter typed between alike neighbours", "A \tB"s, "A x B"s, 2, 2, "A x\tB"s},
        {"untold: the texts decide", "A \tB"s, "A B"s, editedname::Untouched, editedname::Untouched, "A B"s},
        {"an undo back to the name changes nothing", "A \tB"s, "A  B"s, 1, 2, "A \tB"s},
        {"the whole name retyped", "A \tB"s, "A  B "s, 0, 0, "A  B"s},
    };
    for (const auto& c : cases) {
        const CString name = fromBytes(c.stored);
        const CString result = editedname::merged(name, fromBytes(c.edited), c.head, c.tail);
        EXPECT_EQ(bytesOf(result), c.expected) << c.what;
    }
    // A control deleted at an end is a change even where the field's text reads the same apart
    // from blanks; a space of the name's own deleted there is not.
    EXPECT_FALSE(editedname::changesNothing(fromBytes("\x01 Z"s), fromBytes(" Z"s), 0, 2));
    EXPECT_TRUE(editedname::changesNothing(fromBytes("\x01 Z"s), fromBytes(" Z"s), 1, 1));
}

TEST(EditedName, ANameOfControlsAloneShowsBlank)
{
    EXPECT_TRUE(editedname::showsBlank(fromBytes(""s)));
    EXPECT_TRUE(editedname::showsBlank(fromBytes("\x00"s)));
    EXPECT_TRUE(editedname::showsBlank(fromBytes(" \t\x01\xE2\x80\xA8\x1B "s)));
    EXPECT_FALSE(editedname::showsBlank(fromBytes("\x00\xFF"s)));
    EXPECT_FALSE(editedname::showsBlank(fromBytes("\x01.\x02"s)));
}

// A name long past every limit: the edit at its end costs its length, not more, and keeps it.
TEST(EditedName, ALongNameEditedAtItsEnd)
{
    const std::string name(5000, 'W');
    const CString result = editedname::merged(fromBytes(name + "\t"), fromBytes(name + "!"));
    EXPECT_EQ(bytesOf(result), name + "!");
}

} // namespace
} // namespace lumo
