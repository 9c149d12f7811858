// The clipboard's text: round trips of 8-bit and wide text, and reading each text flavour.
#include "CClipboard.h"
#include "ClipboardStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lumo {
namespace {

// Sends text through CClipboard and looks into ClipboardStore, or fills it directly, to pin down
// the bytes and flavours in between. Texts are compared as lists of character codes, so zeros,
// surrogates and codes above 255 show plainly. The store is one shared object, so the fixture
// clears it around each test, and the flavour cases inherit that.
std::vector<int> codesOf(const CString& s)
{
    std::vector<int> codes;
    for (int i = 0; i < s.getLength(); ++i)
        codes.push_back(s[i]);
    return codes;
}

// Appends code by code, which also allows zeros and lone surrogates.
CString wideOf(const std::vector<int>& codes)
{
    CString s;
    for (int c : codes)
        s += c;
    return s;
}

// Two bytes a unit, in the machine's own byte order and without a byte-order mark.
std::string utf16Bytes(const std::vector<uint16_t>& units)
{
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

class Clipboard : public testing::Test {
protected:
    void SetUp() override { ClipboardStore::shared().clear(); }
    void TearDown() override { ClipboardStore::shared().clear(); }
};

TEST_F(Clipboard, TextRoundTripsUnchanged)
{
    const std::vector<CString> texts = {CString("plain ASCII"), wideOf({'c', 'a', 'f', 0xE9}),
                                        wideOf({0x20AC, ' ', 0x1F600, 0xFF}), CString()};
    for (const CString& text : texts) {
        CClipboard::setText(text);
        // Starts with other text, so the empty case passes only if getText really replaces it.
        CString back("previous");
        CClipboard::getText(back);
        const std::vector<int> codes = codesOf(text);
        EXPECT_EQ(codesOf(back), codes);
        // Codes up to 255 fit 8-bit text, so the one with 0xE9 must come back narrow.
        const bool wide = std::any_of(codes.begin(), codes.end(), [](int c) { return c > 255; });
        EXPECT_EQ(back.isWideChar(), wide);
    }
    EXPECT_NE(CClipboard::theClipboard, nullptr);
}

TEST_F(Clipboard, SetTextStoresUTF8UpToTheFirstZeroWithoutSurrogates)
{
    // The surrogate 0xD800 and 0x110000, just above Unicode's last code, are dropped, and the zero
    // ends the text before c. What remains is a, 0xE9 and b, stored as four bytes.
    CClipboard::setText(wideOf({'a', 0xD800, 0xE9, 0x110000, 'b', 0, 'c'}));
    std::string bytes;
    ASSERT_TRUE(ClipboardStore::shared().copyData(ClipboardFlavor::Utf8PlainText, bytes));
    // The literal is split because b is a hex digit and would join the escape before it.
    EXPECT_EQ(bytes, "a\xC3\xA9"
                     "b");
    EXPECT_EQ(ClipboardStore::shared().flavors().size(), 1u);
}

TEST_F(Clipboard, EmptyClipboardGivesEmptyText)
{
    CString text("previous");
    CClipboard::getText(text);
    EXPECT_TRUE(text.isEmpty());
}

struct FlavorCase {
    const char* label;
    std::vector<std::pair<ClipboardFlavor, std::string>> items; // in the order they are put
    std::vector<int> expected;
};

class ClipboardFlavors : public Clipboard, public testing::WithParamInterface<FlavorCase> {};

TEST_P(ClipboardFlavors, FirstTextFlavourIsDecodedByItsKind)
{
    const FlavorCase& c = GetParam();
    for (const auto& item : c.items)
        ClipboardStore::shared().putData(item.first, item.second);
    CString text;
    CClipboard::getText(text);
    EXPECT_EQ(codesOf(text), c.expected) << c.label;
}

// Plain text maps bytes straight to codes, so 0xE9 stays one character, while UTF-8 drops a
// character cut at the end.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardFlavors,
    testing::Values(
        // Every 16-bit unit is one character: a pair stays two.
        FlavorCase{"UTF-16 with a surrogate pair",
                   {{ClipboardFlavor::Utf16PlainText, utf16Bytes({'A', 0xE9, 0xD83D, 0xDE00})}},
                   {'A', 0xE9, 0xD83D, 0xDE00}},
        FlavorCase{"UTF-8 ends at a zero byte",
                   {{ClipboardFlavor::Utf8PlainText, std::string("x\xE2\x82\xAC\0y", 6)}},
                   {'x', 0x20AC}},
        FlavorCase{"UTF-8 cut inside a character", {{ClipboardFlavor::Utf8PlainText, "ab\xE2\x82"}}, {'a', 'b'}},
        FlavorCase{"plain text bytes as they are", {{ClipboardFlavor::PlainText, "caf\xE9"}}, {'c', 'a', 'f', 0xE9}},
        FlavorCase{"the clipboard's order decides",
                   {{ClipboardFlavor::PlainText, "plain"}, {ClipboardFlavor::Utf8PlainText, "utf8"}},
                   {'p', 'l', 'a', 'i', 'n'}},
        FlavorCase{"UTF-8 put first",
                   {{ClipboardFlavor::Utf8PlainText, "utf8"}, {ClipboardFlavor::Utf16PlainText, utf16Bytes({'w'})}},
                   {'u', 't', 'f', '8'}}));

} // namespace
} // namespace lumo
