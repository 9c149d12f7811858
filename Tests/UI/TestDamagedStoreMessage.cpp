// The damaged-store message's folder: cut after its "/" into the lines it is given, and past
// them its middle left out, its start and its last folders kept.
#include "DamagedStoreMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace lumo {
namespace {

// Compares the text shown for a damaged store, line breaks included, with strings written out in
// full. The first test breaks folder paths alone, the second builds whole messages around a long
// folder, and the third does the same for colour schemes after finding the kind of store from its
// file name. The line breaks are part of the expected strings, so a change to the wording or to
// the breaking rules has to be carried over here.
std::string ascii(const CString& text)
{
    // The returned string copies the characters before the converted text is destroyed at the end
    // of the statement. Returning the pointer itself would leave it dangling.
    return text.convertToASCII().getASCIIPtr();
}

TEST(DamagedStoreMessage, FoldersLongerThanTheirLinesLoseTheirMiddle)
{
    // The three dots count towards the line: "/home/me/..." is exactly 12 long. The last line is
    // taken from the end of the path and starts after the first slash found there: the last 8
    // characters of "/aaaa/bbbb/cc/dd/" are "b/cc/dd/", which leaves "cc/dd/". If the only slash
    // is the closing one, the piece stays as it is.
    const struct {
        const char* name;
        const char* path;
        int lineLength;
        int maxLines;
        const char* lines;
    } cases[] = {
        {"fits one line", "/home/me/", 12, 2, "/home/me/"},
        {"cut after a slash", "/home/me/Quenlor/Dravel/", 12, 3, "/home/me/\nQuenlor/\nDravel/"},
        {"a name longer than a line", "/abcdefghijklmnopq/", 8, 4, "/\nabcdefgh\nijklmnop\nq/"},
        {"the middle left out", "/home/me/Quenlor/Dravel/", 12, 2, "/home/me/...\nDravel/"},
        {"the middle left out of three", "/home/me/Quenlor/Audio/Dravel/", 12, 2, "/home/me/...\nDravel/"},
        {"the end from the first slash in its line", "/aaaa/bbbb/cc/dd/", 8, 2, "/aaaa...\ncc/dd/"},
        {"an end without a slash in its line", "/aaaa/bbbbbbbbbbbb/", 8, 2, "/aaaa...\nbbbbbbb/"},
        {"three lines given", "/a/bbbbbbbbbbbbbbbbbbbbbbbb/c/", 6, 3, "/a/\nbbb...\nc/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ascii(damagedstore::breakPath(CString(c.path), c.lineLength, c.maxLines)), c.lines);
    }
}

TEST(DamagedStoreMessage, TheCopysNameStandsWholeOnTheLastLine)
{
    // The 120 letters make one folder name far too long for its line, so the middle has to go
    // while the last three folders stay readable.
    const std::string folder = "/home/someone/" + std::string(120, 'x') + "/Quenlor/Audio Plug-Ins/Dravel/";
    const CString kept((folder + "shared-banks.damaged-2").c_str());
    // A store refused for its size says so in place of what became of it.
    const char* const tooLarge = "The preset banks are too large: 66.7 MB, over 144 MB once read. They are kept in";
    // With a reason given, Untouched and Started read the same. NotWritten names the file in its
    // first sentence, since its last line is taken by the warning about edits.
    const struct {
        damagedstore::EStoreState state;
        const char* reason;
        const char* first;
        const char* last;
    } cases[] = {
        {damagedstore::EStoreState::Untouched, "", "The preset banks could not be read. They are kept in",
         "as shared-banks.damaged-2."},
        {damagedstore::EStoreState::Started, "",
         "The preset banks could not be read. A new store was started; the old one is kept in",
         "as shared-banks.damaged-2."},
        {damagedstore::EStoreState::NotWritten, "",
         "The preset banks could not be read and are kept as shared-banks.damaged-2 in",
         "No edit can be kept until it can be written."},
        {damagedstore::EStoreState::Untouched, "66.7 MB, over 144 MB once read", tooLarge, "as shared-banks.damaged-2."},
        {damagedstore::EStoreState::Started, "66.7 MB, over 144 MB once read", tooLarge, "as shared-banks.damaged-2."},
        {damagedstore::EStoreState::NotWritten, "66.7 MB, over 144 MB once read",
         "The preset banks are too large: 66.7 MB, over 144 MB once read. They are kept as shared-banks.damaged-2 in",
         "No edit can be kept until it can be written."},
    };
    for (const auto& c : cases) {
        // The advice is passed in all six cases but belongs to none of the expected texts, because
        // a copy was kept.
        const std::string text =
            ascii(damagedstore::messageText(kept, c.state, CString("advice"), CString(c.reason)));
        const std::string expected = std::string(c.first) + "\n/home/someone/xxxxxxxxxxxxxxxxxxxxxxxxx...\n" +
                                     "Quenlor/Audio Plug-Ins/Dravel/\n" + c.last;
        EXPECT_EQ(text, expected);
    }
    // With no kept file there is no folder and no name to show. Only NotWritten then ends with the
    // advice, and leaving out the last arguments gives the wording for preset banks.
    EXPECT_EQ(ascii(damagedstore::messageText(CString(), damagedstore::EStoreState::Untouched, CString("advice"))),
              "The preset banks could not be read and are left as they are.");
    EXPECT_EQ(ascii(damagedstore::messageText(CString(), damagedstore::EStoreState::Started, CString("advice"))),
              "The preset banks could not be read. A new bank store was started.");
    EXPECT_EQ(ascii(damagedstore::messageText(CString(), damagedstore::EStoreState::NotWritten, CString("advice"))),
              "The preset banks could not be read and are left as they are. advice");
}

TEST(DamagedStoreMessage, ColourSchemesAreToldInTheirOwnWords)
{
    const CString kept("/home/someone/.config/Quenlor/uicolor-presets-user.damaged");
    const damagedstore::EList list = damagedstore::listOf(kept);
    // Stops the test here if the kind is wrong, since the title check below uses it.
    ASSERT_EQ(list, damagedstore::EList::ColourSchemes);
    EXPECT_EQ(damagedstore::listOf(CString("uicolor-presets-user")), damagedstore::EList::ColourSchemes);
    EXPECT_EQ(damagedstore::listOf(CString("shared-banks")), damagedstore::EList::Banks);
    // The file's own name decides, with or without its ".damaged" ending. A folder that happens to
    // be called like the colour scheme store does not count.
    EXPECT_EQ(damagedstore::listOf(CString("/x/uicolor-presets-user/shared-banks.damaged")), damagedstore::EList::Banks);
    EXPECT_STREQ(damagedstore::titleOf(list), "Colour schemes");
    EXPECT_STREQ(damagedstore::titleOf(damagedstore::EList::Banks), "Preset banks");
    // The folder "/q/" fits on one line and is shown whole. As with the banks, an empty path drops
    // the folder and the name, and a reason takes the place of what became of the store.
    const struct {
        damagedstore::EStoreState state;
        const char* kept;
        const char* reason;
        const char* text;
    } cases[] = {
        {damagedstore::EStoreState::Started, "/q/uicolor-presets-user.damaged", "",
         "Your colour schemes could not be read. A new store was started; the old one is kept in\n/q/\nas "
         "uicolor-presets-user.damaged."},
        {damagedstore::EStoreState::Started, "", "", "Your colour schemes could not be read. A new store was started."},
        {damagedstore::EStoreState::Untouched, "", "", "Your colour schemes could not be read and are left as they are."},
        {damagedstore::EStoreState::NotWritten, "", "", "Your colour schemes could not be read and are left as they are. advice"},
        {damagedstore::EStoreState::Started, "/q/uicolor-presets-user.damaged", "70 MB, over 144 MB once read",
         "Your colour schemes are too large: 70 MB, over 144 MB once read. They are kept in\n/q/\nas "
         "uicolor-presets-user.damaged."},
    };
    // The list is passed explicitly, since it is not worked out from the path here: three of the
    // cases have an empty path and still speak of colour schemes.
    for (const auto& c : cases)
        EXPECT_EQ(ascii(damagedstore::messageText(CString(c.kept), c.state, CString("advice"), CString(c.reason),
                                                  damagedstore::EList::ColourSchemes)),
                  c.text);
}

} // namespace
} // namespace lumo
