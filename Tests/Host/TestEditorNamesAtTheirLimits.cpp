// Names of many "[" and of tags typed and pasted into the preset manager's name editors, at and past each
// editor's limit (15 characters for a bank, 28 for a preset): what the name editor took is what
// the row shows and what the bank keeps, byte for byte. Every "[" of a shown name carries an
// invisible mark, and a limit that counted the marks kept half of such a name without a word.
// Driven by presses where the manager draws "+" and by keys, as a user types and pastes.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"

#include "SanitizedBuild.h"

#include "CAudioPresetBank.h"
#include "CBuffer.h"
#include "ClipboardStore.h"
#include "StoredName.h"

#include <algorithm>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

std::string repeated(const std::string& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// What is entered, how, and what the name editor keeps of it: its first `limit` characters.
struct LimitCase {
    const char* what;
    std::string entered;
    bool pasted;
};

std::string keptOf(const std::string& entered, int limit)
{
    return entered.substr(0, std::min(entered.size(), static_cast<size_t>(limit)));
}

std::string storedBytesOf(const lumo::CString& text)
{
    lumo::CBuffer<unsigned char, 48, lumo::CLumoMemAllocator> bytes;
    lumo::storedname::encode(text, bytes);
    return std::string(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(lumo::storedname::encodedBytes(text)));
}

class EditorNamesAtTheirLimits : public DrawnTextTest {
protected:
    EditorNamesAtTheirLimits() : DrawnTextTest("dravel-names-at-their-limits") { }
    ~EditorNamesAtTheirLimits() override { lumo::ClipboardStore::shared().clear(); }

    // A press on "+" where it is drawn, the name typed key by key or pasted, and Return.
    void addAndEnter(const std::string& button, const LimitCase& c)
    {
        const PixelBox box = drawnBox(button);
        ASSERT_FALSE(box.empty()) << button << " draws nothing";
        const std::string at = frontPoint(box.centreX(), box.centreY());
        Lines lines = {"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4"};
        if (c.pasted) {
            lumo::ClipboardStore::shared().setText(c.entered);
            lines.push_back("key v cmd");
        } else {
            for (const char k : c.entered)
                lines.push_back(std::string("key ") + k);
        }
        lines.push_back("frames 2");
        lines.push_back("key return");
        lines.push_back("frames 6");
        run(lines);
    }

    // What the list's rows draw, as the shown-names probe reports it.
    std::vector<std::string> rowsOf(const std::string& list)
    {
        std::vector<std::string> rows;
        for (const ShownText& t : shownTexts(manager))
            if (t.path == list)
                rows.push_back(t.drawn);
        return rows;
    }

    std::string savedBank(lumo::CAudioPresetBank& bank)
    {
        const std::string path = (prefs / "limits.cbf").string();
        EditorSession::windowSystem().fileChooser().queueChoice(path);
        clickDrawn(manager + ".c.banks.buttons.save");
        session->advanceFrames(4);
        return bank.load(lumo::CString(path.c_str())) == 0 ? "" : "the bank was not saved";
    }

    std::string manager;
};

TEST_F(EditorNamesAtTheirLimits, WhatANameEditorTookIsWhatTheBankKeeps)
{
    constexpr int BankLimit = 15, PresetLimit = 28;
    const std::vector<LimitCase> banks = {
        {"a bank of brackets at the limit", repeated("[", BankLimit), false},
        {"tags past the limit", "[B]B[BR]k[/B]xyz", false},
        {"a bank of brackets past the limit, pasted", repeated("[", BankLimit + 5), true},
        {"a line tag, pasted", "B[BR]k", true},
    };
    std::vector<LimitCase> presets = {
        {"a preset of brackets at the limit", repeated("[", PresetLimit), false},
        {"tags up to the limit", repeated("[B]x", PresetLimit / 4), false},
        {"brackets past the limit, pasted", repeated("[", PresetLimit + 3), true},
        {"the disabled prefix, tags past the limit", "[N/A][B]abcdefghijklmnopqrstuv", false},
        {"tags past the limit, pasted", repeated("[C1]", 9), true},
        {"line tags, pasted", "x[BR]y[BR]z", true},
    };
    // Under the sanitizers, where a frame costs twenty times as much: one typed and one pasted.
    if (lumo::testsupport::SanitizedBuild)
        presets = {presets[0], presets[2]};

    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
    const std::string bankList = manager + ".c.banks.frame.list", presetList = manager + ".c.presets.frame.list";
    for (const LimitCase& bankCase : banks) {
        SCOPED_TRACE(bankCase.what);
        const std::string bankName = keptOf(bankCase.entered, BankLimit);
        ASSERT_NO_FATAL_FAILURE(addAndEnter(manager + ".c.banks.buttons.add", bankCase));
        ASSERT_EQ(framesUntilWindows(2), 2u) << "a name editor stays open";
        const std::vector<std::string> bankRows = rowsOf(bankList);
        EXPECT_NE(std::find(bankRows.begin(), bankRows.end(), bankName), bankRows.end()) << "no row " << bankName;

        // The new bank is selected: its presets, then the bank saved to a file.
        std::vector<std::string> expected;
        for (const LimitCase& presetCase : presets) {
            SCOPED_TRACE(presetCase.what);
            ASSERT_NO_FATAL_FAILURE(addAndEnter(manager + ".c.presets.buttons.add", presetCase));
            ASSERT_EQ(framesUntilWindows(2), 2u) << "a name editor stays open";
            expected.push_back(keptOf(presetCase.entered, PresetLimit));
        }
        std::vector<std::string> rows = rowsOf(presetList);
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected) << "the rows show what was entered";

        lumo::CAudioPresetBank bank;
        ASSERT_EQ(savedBank(bank), "");
        EXPECT_EQ(storedBytesOf(bank.name), bankName);
        std::vector<std::string> stored;
        for (int i = 0; i < bank.getItemCount(); ++i) {
            const std::string full = storedBytesOf(bank[i].name);
            stored.push_back(full.substr(full.find(':') + 1));
        }
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored, expected) << "the bank keeps what was entered";
    }
}

} // namespace
} // namespace dravelhost::test
