// Names read from files, whatever they hold: a bank file, or preset files, whose names run to
// 5,000 characters (the widest letters, a wide script, list mark-up) loaded through the preset
// manager leave the title bar's menu opening within the screen, every preset in it pickable (each
// picked in turn makes its settings the engine's), and the manager's lists usable (each preset
// activated from its row). A window that cannot be drawn at its size is told once and closes,
// never asked for again at every frame. Driven by presses where the editor draws its rows and
// buttons.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "CAppDataGlobal.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CTextWrapper.h"
#include "PresetFileBytes.h"
#include "SanitizedBuild.h"
#include "TestCaseName.h"
#include "UserSchemeStore.h"
#include "CWriteSeqBuffer.h"
#include "FileChooser.h"

#include <algorithm>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

constexpr int NameLength = 5000;
constexpr int PresetCount = 3;
// The output gain each preset stores, as the engine shows it: a pick is told by it.
const char* const Gains[PresetCount] = {"-1.5", "-2.5", "-3.5"};
const char* const TooLarge = "more than the editor draws";

// `unit` repeated to NameLength characters, the last ones `tail`.
std::wstring longName(const std::wstring& unit, const std::wstring& tail = std::wstring())
{
    std::wstring name;
    while (name.size() + tail.size() < static_cast<size_t>(NameLength))
        name += unit;
    name.resize(static_cast<size_t>(NameLength) - tail.size());
    return name + tail;
}

std::wstring wide(const CString& text)
{
    std::wstring out;
    for (int i = 0; i < text.getLength(); ++i)
        out += static_cast<wchar_t>(text[i]);
    return out;
}

struct NamesCase {
    const char* name;
    bool isBankFile; // else one preset file per preset, loaded into a bank added for them
    std::wstring bank;
    std::wstring presets[PresetCount];
};

void PrintTo(const NamesCase& c, std::ostream* out)
{
    *out << c.name;
}

// Presets told apart only past what a row shows: each row shows the same, and is still the one.
const std::wstring Letters = L"W";
// Drawn (Greek) and not drawn (Han) by the editor's font, two bytes and three in UTF-8.
const std::wstring Script = L"\u03A9\u6F22";

std::vector<NamesCase> namesCases()
{
    const std::wstring separator = wide(CTextWrapper::SeparatorLine);
    const std::wstring disabled = wide(CTextWrapper::DisabledPrefix);
    std::vector<NamesCase> cases{
        {"plain letters from a bank file", true, longName(Letters),
         {longName(Letters, L"0"), longName(Letters, L"1"), longName(Letters, L"2")}},
        {"a wide script from a bank file", true, longName(Script),
         {longName(Script, L"0"), longName(Script, L"1"), longName(Script, L"2")}},
        // A disabled row or the rule: no one could pick it, were it read as mark-up.
        {"list mark-up from a bank file", true, disabled + longName(Letters),
         {separator, disabled + L"Clean", L"[B]Bold " + longName(Letters)}},
        {"plain letters from preset files", false, L"Mine",
         {longName(Letters, L"0"), longName(Letters, L"1"), longName(Letters, L"2")}},
        {"a wide script and mark-up from preset files", false, L"Mine",
         {longName(Script, L"0"), disabled + longName(Script), separator}},
    };
    // Under the sanitizers, a sample: one of each file.
    if (lumo::testsupport::SanitizedBuild)
        cases = {cases.front(), cases.back()};
    return cases;
}

class EditorLongNames : public DrawnControlTest, public ::testing::WithParamInterface<NamesCase> {
protected:
    EditorLongNames() : DrawnControlTest("dravel-long-names") { }

    void beforeOpening() override
    {
        // The chooser is the process's: an answer an earlier test left for a dialog that never
        // opened would answer this test's first.
        FileChooser& chooser = EditorSession::windowSystem().fileChooser();
        while (chooser.queuedAnswers() > 0)
            chooser.choose(FileChooserRequest{});
        const NamesCase& c = GetParam();
        auto scratch = makeInstance(2);
        CAudioPreset defaults;
        ASSERT_TRUE(presetOf(*scratch, defaults));
        const std::string full(defaults.name.convertToASCII().getASCIIPtr());
        const std::wstring id = wide(CString(full.substr(0, full.find(':') + 1).c_str()));
        CAudioPresetBank bank;
        bank.setName(CString(c.bank.c_str()));
        for (int i = 0; i < PresetCount; ++i) {
            setText(*scratch, "OGain", Gains[i]);
            CAudioPreset& preset = bank.presets.add();
            ASSERT_TRUE(presetOf(*scratch, preset));
            preset.name = CString((id + c.presets[i]).c_str());
            if (!c.isBankFile)
                apptest::writeFileBytes(presetFile(i), presetFileBytes(preset));
        }
        if (c.isBankFile) {
            const std::string bytes = bankFileBytes(bank);
            ASSERT_FALSE(bytes.empty());
            apptest::writeFileBytes(bankFile(), bytes);
        }
    }

    std::filesystem::path bankFile() const { return prefs / "long.cbf"; }
    std::filesystem::path presetFile(int i) const { return prefs / ("long-" + std::to_string(i) + ".cpf"); }

    void clickRow(const DrawnRow& row)
    {
        const std::string at = frontPoint(row.box.centreX(), row.box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "wait 300"});
    }

    // The files loaded through the manager, as a user loads them: the bank file below the bank
    // selected; the preset files into a bank added for them, each below the one before.
    void loadThroughTheManager()
    {
        const NamesCase& c = GetParam();
        click(mainwindow::ManagerButton);
        ASSERT_EQ(framesUntilWindows(2), 2u) << "the manager";
        const std::string manager = lastWindow();
        if (c.isBankFile) {
            run({"choose " + bankFile().string()});
            ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.banks.buttons.load"));
        } else {
            ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.banks.buttons.add"));
            typeText("Mine");
            for (int i = 0; i < PresetCount; ++i) {
                run({"choose " + presetFile(i).string()});
                ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.presets.buttons.load"));
            }
        }
        ASSERT_EQ(windowCount(), 2u) << "no message: the files were taken";
        click(mainwindow::ManagerButton);
        ASSERT_EQ(framesUntilWindows(1), 1u);
    }

    // The window in front fits the screen it stands on, and draws `count` rows; they go to rows.
    void expectMenu(size_t count, std::vector<DrawnRow>& rows)
    {
        const lumo::WindowSystem& system = EditorSession::windowSystem();
        const lumo::NativeRect frame = system.orderedWindows().front()->frame();
        // Narrower than the smallest screen the editor is made for, at the editor's scale.
        EXPECT_LE(frame.width, 1024.0 * scale / 1.5);
        rows = popupRows(lastWindow());
        ASSERT_EQ(rows.size(), count);
    }

    // Every preset picked from the title bar's menu in turn, each bringing its own settings.
    void pickEachFromTheMenu()
    {
        HostEffectParameters* parameters = session->instance()->parameters();
        for (int i = 0; i < PresetCount; ++i) {
            SCOPED_TRACE("menu row " + std::to_string(i));
            click(mainwindow::QuickPresets);
            ASSERT_EQ(framesUntilWindows(2), 2u) << "the menu opens";
            std::vector<DrawnRow> banks;
            // "Session Bank", "Factory ROM" and the bank loaded.
            ASSERT_NO_FATAL_FAILURE(expectMenu(3, banks));
            clickRow(banks[2]);
            ASSERT_EQ(framesUntilWindows(3), 3u) << "the bank's presets open";
            std::vector<DrawnRow> presets;
            ASSERT_NO_FATAL_FAILURE(expectMenu(PresetCount, presets));
            clickRow(presets[static_cast<size_t>(i)]);
            ASSERT_EQ(framesUntilWindows(1), 1u) << "a pick closes the menu";
            EXPECT_EQ(shown(parameters, "OGain"), Gains[i]);
        }
    }

    // Every preset activated from the manager's lists: a click on its row, then Activate; the
    // last by a double click on its row.
    void activateEachInTheManager()
    {
        HostEffectParameters* parameters = session->instance()->parameters();
        click(mainwindow::ManagerButton);
        ASSERT_EQ(framesUntilWindows(2), 2u) << "the manager";
        const std::string manager = lastWindow();
        const std::vector<DrawnRow> banks = listRows(manager + ".c.banks.frame.list");
        ASSERT_EQ(banks.size(), 3u);
        // The manager opens on the bank selected when it closed: a click on it would rename it.
        EXPECT_TRUE(banks[2].highlighted);
        if (!banks[2].highlighted)
            clickRow(banks[2]);
        for (int i = PresetCount - 1; i >= 0; --i) {
            SCOPED_TRACE("manager row " + std::to_string(i));
            const std::vector<DrawnRow> presets = listRows(manager + ".c.presets.frame.list");
            ASSERT_EQ(presets.size(), static_cast<size_t>(PresetCount));
            const DrawnRow& row = presets[static_cast<size_t>(i)];
            if (i == 0) {
                const std::string at = frontPoint(row.box.centreX(), row.box.centreY());
                run({"move " + at, "press L " + at, "release L " + at, "frames 1", "press L " + at + " 2",
                     "release L " + at, "wait 600"});
            } else {
                // A click on the row selected would rename it.
                if (!row.highlighted)
                    clickRow(row);
                ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.presets.buttons.activate"));
            }
            session->advanceFrames(4);
            EXPECT_EQ(shown(parameters, "OGain"), Gains[i]);
        }
        EXPECT_EQ(windowCount(), 2u) << "no name editor, no message";
    }

    // The rows a list of the window in front draws, found where it draws them.
    std::vector<DrawnRow> listRows(const std::string& list)
    {
        PixelBox area = drawnBoxInPlace(list);
        const PixelBox bar = drawnBoxInPlace(list + ".scroller-v");
        if (!bar.empty() && bar.left > area.left)
            area.right = std::min(area.right, bar.left);
        return drawnRowsIn(frontPicture(), area);
    }

    // The lines the log took since the last call.
    std::vector<std::string> logged()
    {
        std::vector<std::string> lines = complaints.finish();
        complaints.start();
        return lines;
    }
};

TEST_P(EditorLongNames, TheMenuOpensAndEveryPresetIsPickedInTheMenuAndTheManager)
{
    ASSERT_NO_FATAL_FAILURE(loadThroughTheManager());
    ASSERT_NO_FATAL_FAILURE(pickEachFromTheMenu());
    ASSERT_NO_FATAL_FAILURE(activateEachInTheManager());
    for (const std::string& line : logged())
        EXPECT_EQ(line.find(TooLarge), std::string::npos) << line;
}

// A window asked for at a size the editor cannot draw (a message window 60,000 points wide) is
// not made; the user is told once, in the error window over the main window, and the log has it
// once, however many frames pass; the next request is told again, once.
class EditorWindowTooLarge : public DrawnControlTest {
protected:
    EditorWindowTooLarge() : DrawnControlTest("dravel-window-too-large") { }
};

TEST_F(EditorWindowTooLarge, IsToldOnceAndNeverMade)
{
    auto toggle = fixtureEntry<DravelProductRunEventProc>(DRAVEL_PRODUCT_RUN_EVENT);
    ASSERT_NE(toggle, nullptr);
    for (int request = 0; request < 2; ++request) {
        SCOPED_TRACE("request " + std::to_string(request));
        complaints.finish();
        ASSERT_TRUE(complaints.start());
        ASSERT_TRUE(toggle(session->instance()->editor(), "ui.main-window", "popup-toggle",
                           "popup-tag=ui:win-message;is-popup-toggle-always-create=1;width=60000;title-message=Wide"));
        session->advanceFrames(20);
        const std::vector<std::string> lines = complaints.finish();
        ASSERT_TRUE(complaints.start());
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find(TooLarge) != std::string::npos; }),
                  1);
        // The main window and the error window, which names the size.
        ASSERT_EQ(windowCount(), 2u);
        const std::string told = attr(lastWindow(), "title-message");
        EXPECT_NE(told.find("A window of 60000 x "), std::string::npos) << told;
        EXPECT_NE(told.find(TooLarge), std::string::npos) << told;
        ASSERT_NO_FATAL_FAILURE(clickDrawn(lastWindow() + ".content.buttons.close"));
        ASSERT_EQ(framesUntilWindows(1), 1u);
    }
}

// A bank file of the most presets a bank holds: its presets open beside the menu in a window of
// 25 rows that scrolls, and its first and last presets are picked in it.
class EditorFullBankInTheMenu : public DrawnControlTest {
protected:
    EditorFullBankInTheMenu() : DrawnControlTest("dravel-full-bank-menu") { }

    void beforeOpening() override
    {
        if (lumo::testsupport::SanitizedBuild)
            return;
        auto scratch = makeInstance(2);
        CAudioPreset defaults;
        ASSERT_TRUE(presetOf(*scratch, defaults));
        CAudioPresetBank bank;
        bank.setName(CString("Full"));
        for (int i = 0; i < CAudioPresetBank::MaxPresetCount; ++i)
            bank.presets.add() = defaults;
        for (const int end : {0, CAudioPresetBank::MaxPresetCount - 1}) {
            setText(*scratch, "OGain", Gains[end == 0 ? 0 : 2]);
            ASSERT_TRUE(presetOf(*scratch, bank[end]));
        }
        const std::string bytes = bankFileBytes(bank);
        ASSERT_FALSE(bytes.empty());
        apptest::writeFileBytes(prefs / "full.cbf", bytes);
    }

    // The menu opened on the bank's presets; their window's rows go to rows.
    void openTheBank(std::vector<DrawnRow>& rows)
    {
        click(mainwindow::QuickPresets);
        ASSERT_EQ(framesUntilWindows(2), 2u);
        const std::vector<DrawnRow> banks = popupRows(lastWindow());
        ASSERT_EQ(banks.size(), 3u);
        const std::string at = frontPoint(banks[2].box.centreX(), banks[2].box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "wait 300"});
        ASSERT_EQ(framesUntilWindows(3), 3u) << "the presets open";
        EXPECT_LE(EditorSession::windowSystem().orderedWindows().front()->frame().height, 26 * 17 * scale);
        rows = popupRows(lastWindow());
        ASSERT_GE(rows.size(), 24u);
        ASSERT_LE(rows.size(), 26u);
    }
};

TEST_F(EditorFullBankInTheMenu, OpensInAWindowThatScrollsAndItsLastPresetIsPicked)
{
    // A thousand presets of the engine's state: seconds under the sanitizers, where the names'
    // cases run.
    if (lumo::testsupport::SanitizedBuild)
        GTEST_SKIP() << "run in the normal build";
    click(mainwindow::ManagerButton);
    ASSERT_EQ(framesUntilWindows(2), 2u);
    run({"choose " + (prefs / "full.cbf").string()});
    ASSERT_NO_FATAL_FAILURE(clickDrawn(lastWindow() + ".c.banks.buttons.load"));
    ASSERT_EQ(windowCount(), 2u) << "taken, with no message";
    click(mainwindow::ManagerButton);
    ASSERT_EQ(framesUntilWindows(1), 1u);
    HostEffectParameters* parameters = session->instance()->parameters();
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "the last" : "the first");
        std::vector<DrawnRow> rows;
        ASSERT_NO_FATAL_FAILURE(openTheBank(rows));
        const std::string middle = frontPoint(rows[rows.size() / 2].box.centreX(), rows[rows.size() / 2].box.centreY());
        if (last) {
            // A wheel step moves a window's worth at most: enough of them reach the end.
            std::vector<std::string> down{"move " + middle};
            for (int step = 0; step < CAudioPresetBank::MaxPresetCount / 8; ++step)
                down.push_back("wheel -10 " + middle);
            down.push_back("frames 4");
            run(down);
            rows = popupRows(lastWindow());
        }
        const DrawnRow& row = last ? rows.back() : rows.front();
        const std::string at = frontPoint(row.box.centreX(), row.box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4"});
        ASSERT_EQ(framesUntilWindows(1), 1u) << "a pick closes the menu";
        EXPECT_EQ(shown(parameters, "OGain"), Gains[last ? 2 : 0]);
    }
}

// A colour scheme of the user's list whose name runs to 5,000 letters: the settings' drop-down
// opens within the screen and picks it, and its title shows what a row shows; "UI Color Presets"
// lists it in one row.
class EditorLongSchemeName : public DrawnControlTest {
protected:
    EditorLongSchemeName() : DrawnControlTest("dravel-long-scheme-name") { }

    void TearDown() override
    {
        DrawnControlTest::TearDown();
        AppDataGlobal.reset();
    }
};

TEST_F(EditorLongSchemeName, IsListedPickedAndTitledAsARowShowsIt)
{
    // The product's grey scheme as the settings' Save writes it, renamed.
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    const std::filesystem::path file = prefs / "grey.ccf";
    EditorSession::windowSystem().fileChooser().queueChoice(file.string());
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.save"));
    session->advanceFrames(4);
    CAudioPresetBank::CBankList banks;
    banks.add().name = CString("Bank");
    CAudioPreset& scheme = banks[0].presets.add();
    ASSERT_EQ(scheme.load(CString(file.string().c_str())), 0);
    const std::string full(scheme.name.convertToASCII().getASCIIPtr());
    scheme.name = CString((full.substr(0, full.find(':') + 1) + std::string(NameLength, 'W')).c_str());
    session->close();
    ASSERT_TRUE(storeUserSchemes(banks));
    ASSERT_TRUE(openSession()) << session->error();
    session->advanceFrames(4);

    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    const std::string selector = settings + ".c.color-scheme.selector";
    ASSERT_NO_FATAL_FAILURE(clickDrawn(selector));
    ASSERT_EQ(framesUntilWindows(3), 3u) << "the drop-down";
    EXPECT_LE(EditorSession::windowSystem().orderedWindows().front()->frame().width, 1024.0 * scale / 1.5);
    // The ten schemes the product ships, the rule, the user's.
    const std::vector<DrawnRow> rows = popupRows(lastWindow());
    ASSERT_EQ(rows.size(), 11u);
    const std::string at = frontPoint(rows.back().box.centreX(), rows.back().box.centreY());
    run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 6"});
    ASSERT_EQ(framesUntilWindows(2), 2u) << "picked, with no message";
    EXPECT_EQ(attr(selector, "title"), std::string(37, 'W') + "...");

    std::string editor, presets;
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.edit"));
    ASSERT_EQ(framesUntilWindows(3), 3u);
    editor = lastWindow();
    ASSERT_NO_FATAL_FAILURE(clickDrawn(editor + ".schemes.presets"));
    ASSERT_EQ(framesUntilWindows(4), 4u);
    presets = lastWindow();
    EXPECT_EQ(drawnRows(presets + ".c.presets.frame.list").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, EditorLongNames, ::testing::ValuesIn(namesCases()),
                         [](const ::testing::TestParamInfo<NamesCase>& info) {
                             return lumo::testsupport::testNameOf(info.param.name, true);
                         });

} // namespace
} // namespace dravelhost::test
