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

// A name long past every limit: the edit at its end costs its length, not more, and keeps it.
TEST(EditedName, ALongNameEditedAtItsEnd)
{
    const std::string name(5000, 'W');
    const CString result = editedname::merged(fromBytes(name + "\t"), fromBytes(name + "!"));
    EXPECT_EQ(bytesOf(result), name + "!");
}

} // namespace
} // namespace lumo
