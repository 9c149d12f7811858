// Names from data as every list, menu and title of the editor draws them, at every scale the
// settings offer: bank and preset names read from the shared banks' store, a bank name typed into
// the manager, colour scheme names read from the user's list of schemes, typed into "UI Color
// Presets" and from a scheme file loaded through Settings, each holding the editor's own mark-up ("[B]", "[BR]", "[SUP]", an
// image, "[C1]", "[N/A]", the rule), a line break and control characters, or the widest letter at
// and past a row's length. The quick menu and its sub-list, the manager's bank and preset lists,
// the Colors drop-down and its title, "UI Color Presets" and the colour editor's name button each
// draw every such name as its literal text, on one line, in the regular style and the text's
// colour, from its start, cut with a visible "..." inside its place when it does not fit. Driven
// by presses where the editor draws its controls and rows.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"

#include "BankListFile.h"
#include "PresetFileBytes.h"
#include "SanitizedBuild.h"
#include "UserSchemeStore.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CTextWrapper.h"
#include "FileChooser.h"
#include "LogCapture.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
namespace fs = std::filesystem;

// Every kind of text the editor's mark-up or its rows could take for something else.
std::vector<std::string> dataNames()
{
    return {
        "[B]Bold[/B] end",
        "Top[BR]Bottom",
        "x[SUP]2[/SUP] end",
        "Img [IMG=is.button#GlyphClose] end",
        "[C1]Colour one[/C1] end",
        "[N/A]Disabled?",
        CTextWrapper::SeparatorLine.convertToASCII().getASCIIPtr(),
        "line one\nline two",
        "tab\there\x01" "bell\x07" "end",
        std::string(40, 'W'),
        std::string(41, 'W'),
    };
}

// The main window's buttons, pressed where they are drawn at the editor's scale.
const char* const QuickMenuButton = "ui.main-window.title-frame.button-popup-presets-quick";
const char* const ManagerPath = "ui.main-window.title-frame.preset-manager-button";

// A bank name typed into the manager, key by key.
const char* const TypedBank = "[C1]Dim[/C1]";
// A scheme name typed into "UI Color Presets", key by key.
const char* const TypedScheme = "[SUP]Typed[/SUP]x";
// The scheme loaded from a file: its title reads as written, without a word of the log.
const char* const LoadedScheme = "[N/A]Disabled?";

// The text a name is drawn as: a line break or a control character shows as a space.
std::string literal(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += static_cast<unsigned char>(c) < 32 || c == 0x7F ? ' ' : c;
    return out;
}

// Whether `drawn` is the name's literal text, whole, or its start (at least a letter) and "...".
bool drawsName(const std::string& drawn, const std::string& name)
{
    const std::string whole = literal(name);
    if (drawn == whole)
        return true;
    const size_t dots = drawn.size() >= 3 && drawn.compare(drawn.size() - 3, 3, "...") == 0 ? drawn.size() - 3 : 0;
    return dots > 0 && dots < whole.size() && whole.compare(0, dots, drawn, 0, dots) == 0;
}

std::string describe(const ShownText& t)
{
    std::ostringstream out;
    out << t.path << " #" << t.index << " \"" << t.drawn << "\" lines " << t.lines << " drawn " << t.left << ".."
        << t.right << " in " << t.roomLeft << ".." << t.roomRight;
    return out.str();
}

struct ShownScale {
    const char* stored;
    double scale;
};

const ShownScale EveryScale[] = {{"0.8", 0.8}, {"0.9", 0.9}, {"1.0", 1.0}, {"1.1", 1.1}, {"1.25", 1.25}, {"1.5", 1.5}};

class EditorShownNames : public DrawnTextTest {
protected:
    EditorShownNames() : DrawnTextTest("dravel-shown-names") { }

    void TearDown() override
    {
        DrawnControlTest::TearDown();
        AppDataGlobal.reset();
        AppDataLocal.reset();
    }

    fs::path store() const { return prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks"; }

    // The shared banks' store as another editor left it: a bank of each name, the first holding a
    // preset of each name.
    void beforeOpening() override
    {
        FileChooser& chooser = EditorSession::windowSystem().fileChooser();
        while (chooser.queuedAnswers() > 0)
            chooser.choose(FileChooserRequest{});
        auto scratch = makeInstance(2);
        CAudioPreset defaults;
        ASSERT_TRUE(presetOf(*scratch, defaults));
        const std::string full(defaults.name.convertToASCII().getASCIIPtr());
        const std::string id = full.substr(0, full.find(':') + 1);
        CAudioPresetBank::CBankList banks;
        for (const std::string& name : dataNames()) {
            CAudioPresetBank& bank = banks.add();
            bank.setName(CString(name.c_str()));
            if (banks.getCount() > 1)
                continue;
            for (const std::string& preset : dataNames()) {
                CAudioPreset& added = bank.presets.add();
                added = defaults;
                added.name = CString((id + preset).c_str());
            }
        }
        apptest::writeFileBytes(store(), bankListFile(banks));
    }

    // Each of the names is drawn by a text below `below` (a full path) of the window as itself,
    // on one line, inside its room; a name cut by the row's length alike. Names told apart only
    // past what a row shows (the widest letters) are drawn by as many rows.
    void expectNames(const std::string& window, const std::string& below, const std::vector<std::string>& names)
    {
        SCOPED_TRACE(below);
        // What the window shows, and what it shows scrolled down as far as it goes: a list
        // longer than its window shows its rows a window at a time.
        std::map<std::pair<std::string, int>, ShownText> seen;
        auto gather = [&] {
            for (const ShownText& t : shownTexts(window))
                if (t.path.compare(0, below.size(), below) == 0)
                    seen[{t.path, t.index}] = t;
        };
        gather();
        auto allFound = [&] {
            return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
                return std::any_of(seen.begin(), seen.end(),
                                   [&](const auto& entry) { return drawsName(entry.second.drawn, name); });
            });
        };
        if (!allFound()) {
            std::string middle;
            for (const ListedText& t : listedTexts(window))
                if (t.path.compare(0, below.size(), below) == 0 && t.index >= 0) {
                    middle = frontPoint(t.box.centreX(), t.box.centreY());
                    break;
                }
            for (int step = 0; step < 12 && !middle.empty(); ++step) {
                const size_t before = seen.size();
                run({"move " + middle, "wheel -1 " + middle, "frames 4"});
                gather();
                if (seen.size() == before)
                    break;
            }
        }
        std::vector<ShownText> under;
        for (const auto& entry : seen)
            under.push_back(entry.second);
        ASSERT_FALSE(under.empty()) << "nothing drawn";
        for (const std::string& name : names) {
            SCOPED_TRACE("name \"" + literal(name) + "\"");
            size_t found = 0;
            for (const ShownText& t : under) {
                if (!drawsName(t.drawn, name))
                    continue;
                ++found;
                EXPECT_EQ(t.lines, 1) << describe(t);
                EXPECT_GE(t.left, t.roomLeft - 0.5) << describe(t);
                EXPECT_LE(t.right, t.roomRight + 0.5) << describe(t);
            }
            const size_t alike = static_cast<size_t>(
                std::count_if(names.begin(), names.end(), [&](const std::string& other) {
                    return literal(other).compare(0, 3, literal(name), 0, 3) == 0;
                }));
            std::string all;
            for (const ShownText& t : under)
                all += "\n  " + describe(t);
            EXPECT_GE(found, std::min<size_t>(alike, 1)) << "not drawn as written; drawn:" << all;
        }
        // A list's scroll bar, when it shows, stands beside its rows, not over them.
        double barLeft = 1e300;
        for (const char* list : {".frame.list", ".list"}) {
            const std::string bar = below + list + ".scroller-v";
            std::string width;
            if (probeAttr(bar, "width", width) && std::atof(width.c_str()) > 0) {
                const PixelBox drawn = drawnBoxInPlace(bar);
                if (!drawn.empty())
                    barLeft = std::min(barLeft, static_cast<double>(drawn.left));
            }
        }
        // Nothing below draws a data name in another style, an image of a name, or past its room.
        for (const ShownText& t : under) {
            const bool product = t.drawn == "{I}" || t.drawn == "Session Bank" || t.drawn == "Factory ROM";
            if (product)
                continue;
            EXPECT_EQ(t.drawn.find("{S}"), std::string::npos) << describe(t);
            EXPECT_EQ(t.drawn.find("{I}"), std::string::npos) << describe(t);
            EXPECT_LE(t.right, t.roomRight + 0.5) << describe(t);
            EXPECT_LE(t.right, barLeft + 0.5) << describe(t) << " under the scroll bar";
        }
    }

    // The caption below `caption` (a full path) of the window draws the name, whole or cut, inside
    // its room; `cut` when it must end in "...".
    void expectTitle(const std::string& window, const std::string& caption, const std::string& name, bool cut)
    {
        SCOPED_TRACE(caption);
        const std::vector<ShownText> texts = shownTexts(window);
        const auto it = std::find_if(texts.begin(), texts.end(),
                                     [&](const ShownText& t) { return t.path.compare(0, caption.size(), caption) == 0; });
        ASSERT_NE(it, texts.end()) << "no title drawn";
        EXPECT_TRUE(drawsName(it->drawn, name)) << describe(*it);
        EXPECT_EQ(it->drawn.size() > 3 && it->drawn.compare(it->drawn.size() - 3, 3, "...") == 0, cut) << describe(*it);
        EXPECT_GE(it->left, it->roomLeft - 0.5) << describe(*it);
        EXPECT_LE(it->right, it->roomRight + 0.5) << describe(*it);
    }

    // The editor closed and opened again at the scale it had: every window but the main one
    // closed, what the stores hold kept.
    void reopen()
    {
        session->close();
        ASSERT_TRUE(openSession()) << session->error();
        session->advanceFrames(4);
    }

    // The product's grey scheme as the settings' Save writes it.
    void saveGrey(CAudioPreset& grey)
    {
        std::string settings;
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
        const fs::path file = prefs / "grey.ccf";
        EditorSession::windowSystem().fileChooser().queueChoice(file.string());
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.save"));
        session->advanceFrames(4);
        ASSERT_EQ(grey.load(CString(file.string().c_str())), 0);
    }

    static CAudioPreset named(const CAudioPreset& scheme, const std::string& name)
    {
        CAudioPreset out = scheme;
        const std::string full(scheme.name.convertToASCII().getASCIIPtr());
        out.name = CString((full.substr(0, full.find(':') + 1) + name).c_str());
        return out;
    }

    // The scheme, under the name, loaded through the settings' Load from a file.
    void loadScheme(const CAudioPreset& grey, const std::string& name)
    {
        const fs::path file = prefs / "loaded.ccf";
        const std::string bytes = presetFileBytes(named(grey, name));
        ASSERT_FALSE(bytes.empty());
        apptest::writeFileBytes(file, bytes);
        std::string settings;
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
        EditorSession::windowSystem().fileChooser().queueChoice(file.string());
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.load"));
        session->advanceFrames(4);
        ASSERT_EQ(windowCount(), 2u) << "the scheme is taken, without a message";
    }

    // The manager's "+" beside the banks, and the name typed into its name editor.
    void typeBankName(const std::string& name)
    {
        ASSERT_NO_FATAL_FAILURE(clickDrawn(ManagerPath));
        ASSERT_EQ(framesUntilWindows(2), 2u) << "the manager";
        const std::string manager = lastWindow();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.banks.buttons.add"));
        typeText(name);
        ASSERT_NO_FATAL_FAILURE(reopen());
    }

    // The "+" of "UI Color Presets", opened from the colour editor, and the name typed into its
    // name editor: the scheme shown is stored under it in the user's list.
    void typeSchemeName(const std::string& name)
    {
        std::string settings;
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.edit"));
        ASSERT_EQ(framesUntilWindows(3), 3u) << "the colour editor";
        const std::string editor = lastWindow();
        restAway();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(editor + ".schemes.presets"));
        ASSERT_EQ(framesUntilWindows(4), 4u) << "UI Color Presets";
        const std::string presets = lastWindow();
        restAway();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(presets + ".c.presets.buttons.add"));
        typeText(name);
        ASSERT_NO_FATAL_FAILURE(reopen());
    }

    // The places, at the scale the editor is open at. The lists' names include those typed.
    void expectEveryPlace(const std::string& title)
    {
        std::vector<std::string> banks = dataNames();
        banks.push_back(TypedBank);
        const std::vector<std::string> presets = dataNames();
        std::vector<std::string> schemes = dataNames();
        schemes.push_back(TypedScheme);
        {
            SCOPED_TRACE("the quick menu");
            ASSERT_NO_FATAL_FAILURE(clickDrawn(QuickMenuButton));
            ASSERT_EQ(framesUntilWindows(2), 2u) << "the menu opens";
            const std::string menu = lastWindow();
            ASSERT_NO_FATAL_FAILURE(expectNames(menu, menu, banks));
            // The first bank after "Session Bank" and "Factory ROM" holds the presets.
            ASSERT_NO_FATAL_FAILURE(clickParagraph(menu, menu + ".list", 2));
            ASSERT_EQ(framesUntilWindows(3), 3u) << "the first bank's presets open";
            const std::string sub = lastWindow();
            ASSERT_NO_FATAL_FAILURE(expectNames(sub, sub, presets));
            ASSERT_NO_FATAL_FAILURE(reopen());
        }
        {
            SCOPED_TRACE("the manager");
            ASSERT_NO_FATAL_FAILURE(clickDrawn(ManagerPath));
            ASSERT_EQ(framesUntilWindows(2), 2u) << "the manager";
            const std::string manager = lastWindow();
            ASSERT_NO_FATAL_FAILURE(expectNames(manager, manager + ".c.banks", banks));
            ASSERT_NO_FATAL_FAILURE(clickParagraph(manager, manager + ".c.banks.frame.list", 2));
            ASSERT_NO_FATAL_FAILURE(expectNames(manager, manager + ".c.presets", presets));
            ASSERT_NO_FATAL_FAILURE(reopen());
        }
        std::string settings, editor, presetsWindow;
        {
            SCOPED_TRACE("Settings");
            ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
            const std::string selector = settings + ".c.color-scheme.selector";
            ASSERT_NO_FATAL_FAILURE(expectTitle(settings, selector + ".label", title, literal(title).size() > 16));
            const size_t windows = windowCount();
            ASSERT_NO_FATAL_FAILURE(clickDrawn(selector));
            ASSERT_EQ(windowCount(), windows + 1) << "the drop-down";
            const std::string list = lastWindow();
            ASSERT_NO_FATAL_FAILURE(expectNames(list, list, schemes));
            ASSERT_NO_FATAL_FAILURE(reopen());
            ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
        }
        {
            SCOPED_TRACE("the colour editor");
            size_t windows = windowCount();
            ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.edit"));
            ASSERT_EQ(windowCount(), windows + 1);
            editor = lastWindow();
            restAway();
            ASSERT_NO_FATAL_FAILURE(
                expectTitle(editor, editor + ".schemes.selector.label", title, literal(title).size() > 14));
            windows = windowCount();
            ASSERT_NO_FATAL_FAILURE(clickDrawn(editor + ".schemes.presets"));
            ASSERT_EQ(windowCount(), windows + 1);
            presetsWindow = lastWindow();
            restAway();
            ASSERT_NO_FATAL_FAILURE(expectNames(presetsWindow, presetsWindow + ".c.presets", schemes));
        }
    }
};

TEST_F(EditorShownNames, EveryListMenuAndTitleDrawsNamesFromDataAsWrittenOnOneLineCutVisibly)
{
    CAudioPreset grey;
    ASSERT_NO_FATAL_FAILURE(saveGrey(grey));
    // The user's list of schemes, as a preferences folder copied from elsewhere holds it.
    session->close();
    CAudioPresetBank::CBankList schemes;
    schemes.add().name = CString("Bank");
    for (const std::string& name : dataNames())
        schemes[0].presets.add() = named(grey, name);
    ASSERT_TRUE(storeUserSchemes(schemes));
    ASSERT_NO_FATAL_FAILURE(reopen());

    {
        SCOPED_TRACE("a scheme file named with the disabled prefix");
        LogCapture capture;
        ASSERT_TRUE(capture.start());
        ASSERT_NO_FATAL_FAILURE(loadScheme(grey, LoadedScheme));
        const std::string settings = lastWindow();
        ASSERT_NO_FATAL_FAILURE(expectTitle(settings, settings + ".c.color-scheme.selector.label", LoadedScheme, false));
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.edit"));
        ASSERT_EQ(windowCount(), windows + 1);
        const std::string editor = lastWindow();
        restAway();
        ASSERT_NO_FATAL_FAILURE(expectTitle(editor, editor + ".schemes.selector.label", LoadedScheme, false));
        ASSERT_NO_FATAL_FAILURE(reopen());
        std::vector<std::string> caption;
        for (const std::string& line : capture.finish())
            if (line.find("Errors in caption") != std::string::npos)
                caption.push_back(line);
        EXPECT_EQ(caption, std::vector<std::string>());
    }

    ASSERT_NO_FATAL_FAILURE(typeBankName(TypedBank));
    ASSERT_NO_FATAL_FAILURE(typeSchemeName(TypedScheme));
    // A title longer than any drop-down draws, starting with mark-up.
    const std::string title = std::string(LoadedScheme) + " " + std::string(41, 'W');
    ASSERT_NO_FATAL_FAILURE(loadScheme(grey, title));

    std::vector<ShownScale> scales(std::begin(EveryScale), std::end(EveryScale));
    // Under the sanitizers, where a frame costs twenty times as much, the smallest scale: the
    // tightest cuts.
    if (lumo::testsupport::SanitizedBuild)
        scales = {scales.front()};
    for (const ShownScale& s : scales) {
        SCOPED_TRACE(std::string("scale ") + s.stored);
        ASSERT_NO_FATAL_FAILURE(reopenAt(s.stored));
        ASSERT_DOUBLE_EQ(scale, s.scale);
        ASSERT_NO_FATAL_FAILURE(expectEveryPlace(title));
    }
}

} // namespace
} // namespace dravelhost::test
