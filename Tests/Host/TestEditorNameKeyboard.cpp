// The general on-screen keyboard ("ui:virtual-keyboard"), opened by the name editor a list shows
// over a row: the preset manager's "+" below the banks opens the editor and, with the setting
// on (the default), the keyboard below it. Typing still reaches the editor, Return commits the
// name and the keyboard closes with it, so adding bank after bank leaves no keyboard behind.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "CAudioPresetBank.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The banks' "+" below their list and their "Save", with the preset manager over the main window.
constexpr Box NameKeyboardBankAdd{4, 478, 28, 24};
constexpr Box NameKeyboardBankSave{116, 478, 44, 24};
// Where the name editor of the banks' list lives, and the keyboard it opens as its popup.
constexpr const char* NameKeyboardEditor =
    "ui.main-window.title-frame.preset-manager-button.popup-1.c.banks.frame.list.temp-editbox.readout";
// The presets' "+" below their list, their first row, and the name editor over it.
constexpr Box NameKeyboardPresetAdd{260, 478, 28, 24};
constexpr double NameKeyboardFirstPresetX = 300, NameKeyboardFirstPresetY = 197;
constexpr const char* NamePresetEditor =
    "ui.main-window.title-frame.preset-manager-button.popup-1.c.presets.frame.list.temp-editbox.readout";

class EditorNameKeyboard : public DrawnControlTest {
protected:
    EditorNameKeyboard() : DrawnControlTest("dravel-editor-name-keyboard") { }

    // The editor's open keyboard: the popup holding the letter keys' row, "" for none.
    std::string openKeyboard()
    {
        std::string value;
        for (int serial = 1; serial < 40; ++serial) {
            const std::string path = std::string(NameKeyboardEditor) + ".popup-" + std::to_string(serial);
            if (probeAttr(path + ".keys-5.CAPS", "title", value))
                return path;
        }
        return "";
    }


    std::string savedBankName(const char* file)
    {
        const std::string path = (prefs / file).string();
        run({"choose " + path});
        click(NameKeyboardBankSave);
        CAudioPresetBank bank;
        CString text;
        if (isError(bank.load(CString(path.c_str())), text, true))
            return "<" + std::string(text.convertToASCII().getASCIIPtr()) + ">";
        return bank.name.convertToASCII().getASCIIPtr();
    }
};

TEST_F(EditorNameKeyboard, TheNameEditorOpensTheKeyboardAndReturnClosesItWithTheName)
{
    click(mainwindow::ManagerButton);
    ASSERT_EQ(windowCount(), 2u) << "the manager over the main window";

    click(NameKeyboardBankAdd);
    EXPECT_EQ(windowCount(), 3u) << "the keyboard over the manager";
    const std::string keyboard = openKeyboard();
    ASSERT_NE(keyboard, "");
    std::string title;
    ASSERT_TRUE(probeAttr(keyboard, "title", title));
    EXPECT_EQ(title, "Keyboard");

    typeText("Rock");
    EXPECT_EQ(windowCount(), 2u) << "Return took the keyboard away";
    EXPECT_EQ(openKeyboard(), "");
    EXPECT_EQ(savedBankName("rock.cbf"), "Rock");
}

TEST_F(EditorNameKeyboard, BankAfterBankLeavesNoKeyboardBehind)
{
    click(mainwindow::ManagerButton);
    ASSERT_EQ(windowCount(), 2u);
    for (const char* name : {"k1", "k2", "k3"}) {
        SCOPED_TRACE(name);
        click(NameKeyboardBankAdd);
        EXPECT_EQ(windowCount(), 3u);
        typeText(name);
        EXPECT_EQ(windowCount(), 2u);
    }
    EXPECT_EQ(savedBankName("k3.cbf"), "k3");
}

// Escape cancels the name editor: the keyboard closes too and the bank keeps its given name.
TEST_F(EditorNameKeyboard, EscapeClosesTheKeyboardWithTheEditor)
{
    click(mainwindow::ManagerButton);
    ASSERT_EQ(windowCount(), 2u);
    click(NameKeyboardBankAdd);
    ASSERT_EQ(windowCount(), 3u);
    run({"key x", "key escape", "frames 4"});
    EXPECT_EQ(windowCount(), 2u);
    EXPECT_EQ(openKeyboard(), "");
}

// A name at the limit of 28 characters runs past the name editor's width: the editor shows the
// caret's part of it (scrolled to the end after End, back to the start after Home), and End then
// Backspace take the name's last character, not one in its middle.
TEST_F(EditorNameKeyboard, ALongNameScrollsToTheCaretAndEndReachesItsEnd)
{
    click(mainwindow::ManagerButton);
    ASSERT_EQ(windowCount(), 2u);
    click(NameKeyboardBankAdd);
    typeText("Long");
    click(NameKeyboardPresetAdd);
    const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01";
    typeText(name);
    ASSERT_EQ(windowCount(), 2u);

    // A click on the row, then a second on it once selected, opens its name editor after the delay.
    const std::string row = std::to_string(NameKeyboardFirstPresetX) + " " + std::to_string(NameKeyboardFirstPresetY);
    run({"move " + row, "frames 1", "press L " + row, "release L " + row, "wait 300", "press L " + row,
         "release L " + row, "wait 1500", "frames 4"});
    ASSERT_EQ(attr(NamePresetEditor, "title"), name);
    run({"key home", "frames 4"});
    EXPECT_EQ(std::atof(attr(NamePresetEditor, "offset-x").c_str()), 0.0);
    // The manager's picture: the keyboard the editor opened stands in front of it.
    const auto manager = [] {
        const WindowSystem& system = EditorSession::windowSystem();
        return system.orderedWindows().size() < 3 ? PixelSurface()
                                                  : composeView(*system.orderedWindows()[1]->contentView());
    };
    ASSERT_EQ(windowCount(), 3u) << "the keyboard over the manager";
    const PixelSurface start = manager();
    run({"key end", "frames 4"});
    EXPECT_GT(std::atof(attr(NamePresetEditor, "offset-x").c_str()), 0.0) << "the end of the name is not shown";
    const PixelSurface end = manager();
    ASSERT_EQ(end.width(), start.width());
    EXPECT_FALSE(std::equal(end.pixels(), end.pixels() + end.stride() * end.height(), start.pixels()))
        << "the picture still shows the name's start";
    run({"key backspace", "key return", "frames 4"});

    run({"choose " + (prefs / "long.cbf").string()});
    click(NameKeyboardBankSave);
    CAudioPresetBank bank;
    ASSERT_EQ(bank.load(CString((prefs / "long.cbf").string().c_str())), 0);
    ASSERT_EQ(bank.getItemCount(), 1);
    const std::string stored = bank[0].name.convertToASCII().getASCIIPtr();
    EXPECT_EQ(stored.substr(stored.find(':') + 1), name.substr(0, 27));
}

} // namespace
} // namespace dravelhost::test
