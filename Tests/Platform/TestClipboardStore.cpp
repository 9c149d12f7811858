/*
 * Checks that the clipboard store keeps raw bytes per flavour, in the order the flavours were
 * first put, and that reading text takes the first of them. Setting text drops whatever was there
 * and leaves one UTF-8 flavour. Most cases build a store of their own; the last uses the
 * process-wide one and empties it afterwards.
 */
#include "ClipboardStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumo;

TEST(ClipboardStore, TextAbove127RoundTripsByteForByte)
{
    ClipboardStore clipboard;
    // Latin-1 range, a three-byte sign, a four-byte character, an embedded zero and a byte that
    // is not UTF-8 at all: the store keeps bytes, it does not decode them.
    const std::string texts[] = {
        "plain ascii",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB8",
        std::string("a\0b", 3),
        "\xFF\xFE stray",
        "",
    };
    for (const std::string& text : texts) {
        clipboard.setText(text);
        // Both outputs start with values the store must overwrite, so a call that returns true
        // without writing them fails here. The last text is empty and must still be found: setting
        // "" is not the same as clearing.
        std::string got = "untouched";
        ClipboardFlavor flavor = ClipboardFlavor::PlainText;
        ASSERT_TRUE(clipboard.getText(got, flavor));
        EXPECT_EQ(got, text);
        EXPECT_EQ(flavor, ClipboardFlavor::Utf8PlainText);
    }
}

TEST(ClipboardStore, SetTextReplacesEveryFlavour)
{
    ClipboardStore clipboard;
    // The length is given because a plain literal would end at its first zero byte, leaving just
    // "h".
    clipboard.putData(ClipboardFlavor::Utf16PlainText, std::string("h\0i\0", 4));
    clipboard.putData(ClipboardFlavor::PlainText, "hi");
    clipboard.setText("new");
    EXPECT_EQ(clipboard.flavors(), (std::vector<ClipboardFlavor>{ClipboardFlavor::Utf8PlainText}));
    std::string bytes;
    EXPECT_FALSE(clipboard.copyData(ClipboardFlavor::Utf16PlainText, bytes));
}

TEST(ClipboardStore, FlavoursKeepTheirFirstOrderAndLaterDataReplaces)
{
    ClipboardStore clipboard;
    clipboard.putData(ClipboardFlavor::PlainText, "one");
    clipboard.putData(ClipboardFlavor::Utf8PlainText, "two");
    clipboard.putData(ClipboardFlavor::PlainText, "three");
    EXPECT_EQ(clipboard.flavors(),
        (std::vector<ClipboardFlavor>{ClipboardFlavor::PlainText, ClipboardFlavor::Utf8PlainText}));
    std::string bytes;
    ASSERT_TRUE(clipboard.copyData(ClipboardFlavor::PlainText, bytes));
    EXPECT_EQ(bytes, "three");
    // Starts as a flavour that was never put, so the check below proves getText wrote it.
    ClipboardFlavor flavor = ClipboardFlavor::Utf16PlainText;
    ASSERT_TRUE(clipboard.getText(bytes, flavor));
    EXPECT_EQ(flavor, ClipboardFlavor::PlainText) << "the first flavour put is the one read";
    EXPECT_EQ(bytes, "three");
}

TEST(ClipboardStore, EmptyClipboardGivesNothing)
{
    ClipboardStore clipboard;
    clipboard.setText("something");
    EXPECT_TRUE(clipboard.clear());
    EXPECT_TRUE(clipboard.isEmpty());
    std::string bytes = "untouched";
    ClipboardFlavor flavor = ClipboardFlavor::PlainText;
    EXPECT_FALSE(clipboard.getText(bytes, flavor));
    EXPECT_FALSE(clipboard.copyData(ClipboardFlavor::Utf8PlainText, bytes));
    // Neither failed call may touch the caller's string.
    EXPECT_EQ(bytes, "untouched");
}

TEST(ClipboardStore, SharedClipboardIsOneStoreForTheProcess)
{
    ClipboardStore& a = ClipboardStore::shared();
    ClipboardStore& b = ClipboardStore::shared();
    EXPECT_EQ(&a, &b);
    a.setText("\xC3\xBC shared");
    std::string bytes;
    ClipboardFlavor flavor;
    ASSERT_TRUE(b.getText(bytes, flavor));
    EXPECT_EQ(bytes, "\xC3\xBC shared");
    // The shared store outlives this test, so its text would otherwise reach later users in the
    // process.
    a.clear();
}
