// The name editors as a user edits in them, at 100 % and at 125 %: a row that shows a stored name
// cut ("...") opens its name editor on the whole name, and confirming it, or editing it, never
// stores the cut; the limit of a name editor refuses what is typed past it, not what was stored.
// Ctrl is what a user on this platform holds for the editing commands (Ctrl+A, C, V, Z), and a
// key held with Ctrl or Alt never types its letter; a character whose code a virtual key shares
// (U+7F00 to U+7F19) is typed like any other. Driven by presses where the preset manager and
// "UI Color Presets" draw their rows and buttons and by keys; what is stored is read back from
// the stores' files.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"

#include "BankListFile.h"
#include "SanitizedBuild.h"
#include "StoredBankList.h"
#include "UserSchemeStore.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "ClipboardStore.h"
#include "FileChooser.h"
#include "StoredName.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {
namespace nameediting {

using namespace lumo;
namespace fs = std::filesystem;

// Longer than the rows show (15 characters for a bank, 28 for a preset or a scheme), and than
// their name editors take; the preset's with the editor's mark-up, which its editor takes
// literally.
const std::string LongBank = "Bank name longer than its row can show";
const std::string LongPreset = "[B]Preset name[/B] far past what its row shows";
const std::string LongScheme = "Colour scheme named past its row, kept whole";

const char* const ManagerButton = "ui.main-window.title-frame.preset-manager-button";

struct Scale {
    const char* stored;
    const char* label;
};

// 100 % and one other; under the sanitizers, where a frame costs twenty times as much, 100 %.
std::vector<Scale> scales()
{
    if (testsupport::SanitizedBuild)
        return {{"1.0", "100 %"}};
    return {{"1.0", "100 %"}, {"1.25", "125 %"}};
}

std::string storedBytesOf(const CString& text)
{
    CBuffer<unsigned char, 48> bytes;
    storedname::encode(text, bytes);
    return std::string(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(storedname::encodedBytes(text)));
}

// A name as stored, after its registry's id.
std::string nameOf(const CString& full)
{
    const std::string bytes = storedBytesOf(full);
    return bytes.substr(bytes.find(':') + 1);
}

class EditorNameEditing : public DrawnTextTest {
protected:
    EditorNameEditing() : DrawnTextTest("dravel-name-editing") { }
    ~EditorNameEditing() override { ClipboardStore::shared().clear(); }

    void TearDown() override
    {
        DrawnTextTest::TearDown();
        AppDataGlobal.reset();
        AppDataLocal.reset();
    }

    fs::path bankStore() const { return prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks"; }
    fs::path schemeStore() const { return prefs / "user/Quenlor/uicolor-presets-user"; }

    // The shared banks as another editor left them: a bank of the long name holding a preset of
    // the long name; then the editor opened at the scale.
    void openWithLongNamesAt(const Scale& scale)
    {
        openWithNamesAt(scale, CString(LongBank.c_str()), CString(LongPreset.c_str()));
    }

    // The same with the names given, as stored (bytes outside any character held as such).
    void openWithNamesAt(const Scale& scale, const CString& bankName, const CString& presetName)
    {
        session->close();
        auto scratch = makeInstance(2);
        CAudioPreset defaults;
        ASSERT_TRUE(presetOf(*scratch, defaults));
        const std::string full(defaults.name.convertToASCII().getASCIIPtr());
        CAudioPresetBank::CBankList banks;
        CAudioPresetBank& bank = banks.add();
        bank.setName(bankName);
        CAudioPreset& preset = bank.presets.add();
        preset = defaults;
        preset.name = CString(full.substr(0, full.find(':') + 1).c_str()) + presetName;
        apptest::writeFileBytes(bankStore(), bankListFile(banks));
        ASSERT_NO_FATAL_FAILURE(reopenAt(scale.stored));
        ASSERT_NO_FATAL_FAILURE(clickDrawn(ManagerButton));
        ASSERT_EQ(framesUntilWindows(2), 2u) << "the manager";
        manager = lastWindow();
    }

    // Presses on the row, as a user does until its name editor opens: a row not yet picked takes
    // two, one picked before a single press (the name editor opens half a second on).
    void openNameEditor(const std::string& window, const std::string& list, int index)
    {
        for (int press = 0; press < 2 && fieldText(window, list) == "<closed>"; ++press)
            ASSERT_NO_FATAL_FAILURE(clickParagraph(window, list, index, "wait 700"));
        ASSERT_NE(fieldText(window, list), "<closed>") << "no name editor on row " << index;
    }

    // What the name editor of the list draws; "<closed>" when none is open.
    std::string fieldText(const std::string& window, const std::string& list)
    {
        const std::string field = list + ".temp-editbox.readout";
        for (const ShownText& t : shownTexts(window))
            if (t.path == field)
                return t.drawn;
        return "<closed>";
    }

    std::string storedBankName()
    {
        CAudioPresetBank::CBankList banks;
        if (const std::string failed = readStoredBanks(bankStore(), banks); !failed.empty())
            return failed;
        return banks.getCount() == 1 ? storedBytesOf(banks[0].name) : "<banks: " + std::to_string(banks.getCount()) + ">";
    }

    std::string storedPresetName(const fs::path& store)
    {
        CAudioPresetBank::CBankList banks;
        if (const std::string failed = readStoredBanks(store, banks); !failed.empty())
            return failed;
        if (banks.getCount() < 1 || banks[0].getItemCount() != 1)
            return "<not one preset>";
        return nameOf(banks[0][0].name);
    }

    std::string manager;
};

// A stored name past its row: the row shows it cut, its name editor opens on it whole, Return
// keeps it byte for byte, and an edit keeps all of it the user did not take away. A character
// typed while the name is past the editor's limit is refused; Ctrl+A and typing over it, then
// Ctrl+Z, bring it back.
TEST_F(EditorNameEditing, ARowShowingALongNameCutOpensItsNameEditorOnTheWholeName)
{
    for (const Scale& scale : scales()) {
        SCOPED_TRACE(scale.label);
        ASSERT_NO_FATAL_FAILURE(openWithLongNamesAt(scale));
        const std::string banks = manager + ".c.banks.frame.list", presets = manager + ".c.presets.frame.list";

        // The bank: picked, then a second press opens its name editor.
        ASSERT_NO_FATAL_FAILURE(openNameEditor(manager, banks, 2));
        EXPECT_EQ(fieldText(manager, banks), LongBank);
        run({"key return", "frames 4"});
        EXPECT_EQ(fieldText(manager, banks), "<closed>");
        EXPECT_EQ(storedBankName(), LongBank) << "confirmed as shown";

        ASSERT_NO_FATAL_FAILURE(openNameEditor(manager, banks, 2));
        EXPECT_EQ(fieldText(manager, banks), LongBank);
        run({"key end", "key x", "key backspace", "key backspace", "frames 2"});
        EXPECT_EQ(fieldText(manager, banks), LongBank.substr(0, LongBank.size() - 2)) << "the x was typed past the limit";
        run({"key return", "frames 4"});
        EXPECT_EQ(storedBankName(), LongBank.substr(0, LongBank.size() - 2));

        // The preset, in the bank picked.
        ASSERT_NO_FATAL_FAILURE(openNameEditor(manager, presets, 0));
        EXPECT_EQ(fieldText(manager, presets), LongPreset);
        run({"key a ctrl", "key N", "key e", "key w", "frames 2"});
        EXPECT_EQ(fieldText(manager, presets), "New") << "Ctrl+A selects the whole name";
        run({"key z ctrl", "frames 2"});
        EXPECT_EQ(fieldText(manager, presets), LongPreset) << "Ctrl+Z takes the typing back";
        run({"key return", "frames 4"});
        EXPECT_EQ(storedPresetName(bankStore()), LongPreset);

        ASSERT_NO_FATAL_FAILURE(openNameEditor(manager, presets, 0));
        run({"key home", "key delete", "key delete", "key delete", "key return", "frames 4"});
        EXPECT_EQ(storedPresetName(bankStore()), LongPreset.substr(3));
    }
}

// The stored name as bytes: each byte outside a well-formed character held as such.
CString storedFrom(const std::string& bytes)
{
    CString name;
    storedname::decode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), name);
    return name;
}

// A name longer than names are held for showing (only another program writes one) opens its
// name editor whole, not cut with "..."; Return keeps it, an edit changes only what the user
// changed, and a character typed at or past the limit is refused as for any name, unless it
// takes the place of a selection.
TEST_F(EditorNameEditing, ANamePastWhatIsHeldForShowingIsEditedWhole)
{
    const std::string bankName(257, 'W');
    const std::string presetName = std::string(150, 'W') + "middle" + std::string(150, 'M');
    for (const Scale& scale : scales()) {
        SCOPED_TRACE(scale.label);
        ASSERT_NO_FATAL_FAILURE(openWithNamesAt(scale, CString(bankName.c_str()), CString(presetName.c_str())));
        const std::string banks = manager + ".c.banks.frame.list", presets = manager + ".c.presets.frame.list";

        ASSERT_NO_FATAL_FAILURE(openNameEditor(manager, banks, 2));
        EXPECT_EQ(fieldText(manager, banks), bankName);
        run({"key return", "frames 4"});
        EXPECT_EQ(storedBankName(), bankName) << "confirmed as shown";
        ASSERT_NO_FATAL_FAILURE(openNameEditor(manager, banks, 2));
        run({"key end", "key x", "key backspace", "frames 2"});
        EXPECT_EQ(fieldText(manager, banks), bankName.substr(1)) << "the x was typed past the limit";
        run({"key return", "frames 4"});
        EXPECT_EQ(storedBankName(), bankName.substr(1));
        // A letter typed over two takes their place; the next, with nothing selected, is refused.
        ASSERT_NO_FATAL_FAILURE(openNameEditor(manager, banks, 2));
        run({"key home", "key right shift", "key right shift", "key A", "key B", "key return", "frames 4"});
        EXPECT_EQ(storedBankName(), "A" + bankName.substr(3));

        ASSERT_NO_FATAL_FAILURE(openNameEditor(manager, presets, 0));
        EXPECT_EQ(fieldText(manager, presets), presetName);
        run({"key home", "key delete", "key return", "frames 4"});
        EXPECT_EQ(storedPresetName(bankStore()), presetName.substr(1));
        ASSERT_NO_FATAL_FAILURE(openNameEditor(manager, presets, 0));
        run({"key end", "key backspace", "key return", "frames 4"});
        EXPECT_EQ(storedPresetName(bankStore()), presetName.substr(1, presetName.size() - 2));
    }
}

// An edit keeps the bytes of every part of a stored name the user did not change: blanks at its
// ends, tabs, line breaks and other control characters, a NUL among them (shown as spaces), bytes
// outside any character (shown as U+FFFD);
// blanks at an end the edit reached are trimmed, as they are of a typed name; a control character
// the user deleted is gone.
TEST_F(EditorNameEditing, AnEditKeepsTheBytesOfWhatTheUserDidNotChange)
{
    const struct {
        std::string stored;
        std::vector<std::string> keys;
        std::string expected;
    } cases[] = {
        {" Lead\tTone \xFF", {"key return"}, " Lead\tTone \xFF"},
        {" Lead\tTone \xFF", {"key end", "key x"}, " Lead\tTone \xFFx"},
        {" Lead\tTone \xFF", {"key home", "key A"}, "A Lead\tTone \xFF"},
        // The same apart from blanks at its ends: nothing changes.
        {" Lead\tTone \xFF", {"key home", "key delete"}, " Lead\tTone \xFF"},
        {" Lead\tTone \xFF", {"key home", "key delete", "key delete", "key l"}, "lead\tTone \xFF"},
        {" Lead\tTone \xFF", {"key end", "key backspace"}, " Lead\tTone"},
        {" Lead\tTone \xFF", {"key end", "key space", "key space"}, " Lead\tTone \xFF"},
        {"line\none ", {"key home", "key right", "key right", "key X"}, "liXne\none "},
        {std::string("Caf\xE9\x00\xC0\xAF!", 8), {"key end", "key backspace", "key ?"},
         std::string("Caf\xE9\x00\xC0\xAF?", 8)},
        // A control character shown as a space at an end is no blank: deleted, it is gone (the
        // one deleted, where two show alike); blanks typed beside it change nothing.
        {std::string("\x00XLead", 6), {"key home", "key delete"}, "XLead"},
        {"\x01\x02Z", {"key home", "key delete"}, "\x02Z"},
        {"Lead\x1B", {"key end", "key backspace"}, "Lead"},
        {"Lead\x1B", {"key end", "key space"}, "Lead\x1B"},
        {"A \tB", {"key home", "key right", "key delete"}, "A\tB"},
        // A NUL is a control character like \x01 and DEL: shown, and so stored between two
        // changes, as a space; kept as it is where the edit does not reach.
        {std::string("A\x00" "B\x01" "C\x7F" "D", 7), {"key end", "key y"}, std::string("A\x00" "B\x01" "C\x7F" "Dy", 8)},
        {std::string("A\x00" "B\x01" "C\x7F" "D", 7), {"key home", "key x", "key end", "key y"}, "xA B C Dy"},
    };
    const Scale scale = scales().front();
    // Under the sanitizers, where an opening costs twenty times as much: an edit at each end, a
    // NUL deleted at the start, and one beside held bytes.
    std::vector<size_t> walked;
    for (size_t i = 0; i < std::size(cases); ++i)
        if (!testsupport::SanitizedBuild || i == 1 || i == 2 || i == 9 || i == std::size(cases) - 1)
            walked.push_back(i);
    for (const size_t i : walked) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::PrintToString(c.stored) + " " + testing::PrintToString(c.keys));
        ASSERT_NO_FATAL_FAILURE(openWithNamesAt(scale, storedFrom(c.stored), storedFrom(c.stored)));
        const std::string banks = manager + ".c.banks.frame.list", presets = manager + ".c.presets.frame.list";
        ASSERT_NO_FATAL_FAILURE(openNameEditor(manager, banks, 2));
        std::vector<std::string> keys = c.keys;
        keys.insert(keys.end(), {"key return", "frames 4"});
        run(keys);
        EXPECT_EQ(storedBankName(), c.expected) << "bank";
        ASSERT_NO_FATAL_FAILURE(openNameEditor(manager, presets, 0));
        run(keys);
        EXPECT_EQ(storedPresetName(bankStore()), c.expected) << "preset";
    }
}

// Characters of the private-use range that a platform gives its function keys are typed when the
// window layer says a key typed them (a layout's logo letter, an input method's glyphs); the
// function keys themselves (F1, F12, Help) type nothing and leave the name editor open.
TEST_F(EditorNameEditing, PrivateUseCharactersAreTypedAndFunctionKeysAreNot)
{
    // U+E000, U+F704 (what F1 carries), U+F8FF, then "a".
    const std::string typed = "\xEE\x80\x80\xEF\x9C\x84\xEF\xA3\xBF" "a";
    const Scale scale = scales().front();
    ASSERT_NO_FATAL_FAILURE(openWithLongNamesAt(scale));
    const std::string banks = manager + ".c.banks.frame.list", presets = manager + ".c.presets.frame.list";
    ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.banks.buttons.add"));
    run({"key \xEE\x80\x80", "key f1", "key \xEF\x9C\x84", "key help", "key \xEF\xA3\xBF", "key f12", "key a",
         "frames 2"});
    // The fonts have no glyph for them: three replacement glyphs, none for a function key.
    EXPECT_EQ(fieldText(manager, banks), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "a");
    run({"key return", "frames 6"});
    CAudioPresetBank::CBankList stored;
    ASSERT_EQ(readStoredBanks(bankStore(), stored), "");
    ASSERT_EQ(stored.getCount(), 2);
    EXPECT_EQ(storedBytesOf(stored[1].name), typed);

    ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.presets.buttons.add"));
    run({"frames 8", "key \xEF\xA3\xBF", "key f5", "key \xEE\x80\x80", "key return", "frames 6"});
    stored.clear();
    ASSERT_EQ(readStoredBanks(bankStore(), stored), "");
    ASSERT_EQ(stored.getCount(), 2);
    ASSERT_EQ(stored[1].getItemCount(), 1);
    EXPECT_EQ(nameOf(stored[1][0].name), "\xEF\xA3\xBF\xEE\x80\x80");
}

// "UI Color Presets" renames a scheme stored under a name past its row the same way.
TEST_F(EditorNameEditing, AColourSchemeRenamedKeepsItsWholeName)
{
    for (const Scale& scale : scales()) {
        SCOPED_TRACE(scale.label);
        // The product's grey scheme under the long name, as the user's only one.
        std::string settings;
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
        const fs::path file = prefs / "grey.ccf";
        EditorSession::windowSystem().fileChooser().queueChoice(file.string());
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.save"));
        session->advanceFrames(4);
        session->close();
        CAudioPresetBank::CBankList schemes;
        schemes.add().name = CString("Bank");
        CAudioPreset& scheme = schemes[0].presets.add();
        ASSERT_EQ(scheme.load(CString(file.string().c_str())), 0);
        const std::string full(scheme.name.convertToASCII().getASCIIPtr());
        scheme.name = CString((full.substr(0, full.find(':') + 1) + LongScheme).c_str());
        ASSERT_TRUE(storeUserSchemes(schemes));
        ASSERT_NO_FATAL_FAILURE(reopenAt(scale.stored));

        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.edit"));
        ASSERT_EQ(framesUntilWindows(3), 3u) << "the colour editor";
        const std::string editor = lastWindow();
        restAway();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(editor + ".schemes.presets"));
        ASSERT_EQ(framesUntilWindows(4), 4u) << "UI Color Presets";
        const std::string presets = lastWindow();
        const std::string list = presets + ".c.presets.frame.list";
        ASSERT_NO_FATAL_FAILURE(openNameEditor(presets, list, 0));
        EXPECT_EQ(fieldText(presets, list), LongScheme);
        run({"key return", "frames 4"});
        EXPECT_EQ(storedPresetName(schemeStore()), LongScheme) << "confirmed as shown";

        ASSERT_NO_FATAL_FAILURE(openNameEditor(presets, list, 0));
        EXPECT_EQ(fieldText(presets, list), LongScheme);
        run({"key end", "key backspace", "frames 2"});
        EXPECT_EQ(fieldText(presets, list), LongScheme.substr(0, LongScheme.size() - 1));
        run({"key return", "frames 4"});
        EXPECT_EQ(storedPresetName(schemeStore()), LongScheme.substr(0, LongScheme.size() - 1));
        session->close();
        AppDataGlobal.reset();
        ASSERT_TRUE(openSession()) << session->error();
    }
}

// Keys in a new bank's and a new preset's name editor: the characters that share their codes
// with the virtual keys are typed (U+7F06 is no Return, U+7F01 no Escape, U+7F19 no Redo); Ctrl
// with a letter is its editing command (Ctrl+Y redoes at once what Ctrl+Z undid), and a letter
// with Ctrl or Alt held is never typed.
TEST_F(EditorNameEditing, KeysTypeCharactersAndCtrlEdits)
{
    // U+7F00, U+7F06, U+7F01, U+7F19 and a letter.
    const std::string shared = "\xE7\xBC\x80\xE7\xBD\x86\xE7\xBC\x81\xE7\xBD\x99" "a";
    for (const Scale& scale : scales()) {
        SCOPED_TRACE(scale.label);
        ASSERT_NO_FATAL_FAILURE(openWithLongNamesAt(scale));
        const std::string banks = manager + ".c.banks.frame.list", presets = manager + ".c.presets.frame.list";

        ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.banks.buttons.add"));
        run({"key \xE7\xBC\x80", "key \xE7\xBD\x86", "key \xE7\xBC\x81", "key \xE7\xBD\x99", "key a", "frames 2"});
        EXPECT_NE(fieldText(manager, banks), "<closed>") << "a character ended the name editor";
        run({"key return", "frames 6"});
        CAudioPresetBank::CBankList stored;
        ASSERT_EQ(readStoredBanks(bankStore(), stored), "");
        ASSERT_EQ(stored.getCount(), 2);
        EXPECT_EQ(storedBytesOf(stored[1].name), shared);

        // A preset of the new bank: typed, copied, pasted, the paste undone.
        ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.presets.buttons.add"));
        run({"frames 8", "key R", "key o", "key c", "key k", "key a ctrl", "key c ctrl", "key right", "key v ctrl",
             "key q ctrl", "key x alt", "key y alt", "frames 2"});
        EXPECT_EQ(fieldText(manager, presets), "RockRock") << "Ctrl+A, C and V, and no letter held with Ctrl or Alt";
        std::string copied;
        ClipboardFlavor flavor{};
        ASSERT_TRUE(ClipboardStore::shared().getText(copied, flavor));
        EXPECT_EQ(copied, "Rock");
        run({"key z ctrl", "frames 2"});
        EXPECT_EQ(fieldText(manager, presets), "Rock") << "Ctrl+Z undoes the paste";
        run({"key y ctrl", "frames 2"});
        EXPECT_EQ(fieldText(manager, presets), "RockRock") << "Ctrl+Y right after the undo takes it back";
        run({"key z ctrl", "key end", "key s", "key t", "key z ctrl", "frames 2"});
        EXPECT_EQ(fieldText(manager, presets), "Rock") << "letters typed without a space are undone whole";
        run({"key return", "frames 6"});
        stored.clear();
        ASSERT_EQ(readStoredBanks(bankStore(), stored), "");
        ASSERT_EQ(stored.getCount(), 2);
        ASSERT_EQ(stored[1].getItemCount(), 1);
        EXPECT_EQ(nameOf(stored[1][0].name), "Rock");
    }
}

} // namespace nameediting
} // namespace
} // namespace dravelhost::test
