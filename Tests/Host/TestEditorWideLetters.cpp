// Names of the widest letters the editor's font holds (found in the font at each scale, not
// assumed to be "W"), at and past every length a place cuts at, from the shared banks' store and
// the user's list of colour schemes, at every scale the settings offer: the quick menu and its
// sub-list stay within the bound a menu keeps, the sub-list stands beside its parent (on the side
// with room) and never over its rows; every row and title shows the name's start and a visible
// "..." inside its place; and a title, cut or whole, leaves the button's margin free on both
// sides of what it draws. Driven by presses where the editor draws its controls and rows.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"

#include "BankListFile.h"
#include "SanitizedBuild.h"
#include "SnapshotFolder.h"
#include "UserSchemeStore.h"
#include "bundle/ShownNamesProbe.h"
#include "bundle/WidestGlyphProbe.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "FileChooser.h"
#include "ViewSnapshot.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Its own namespace: a unity batch shares anonymous namespaces between sources.
namespace dravelhost::test::wideletters {
namespace {

using namespace lumo;
namespace fs = std::filesystem;

struct WideScale {
    const char* stored;
    double scale;
};

const WideScale WideScales[] = {{"0.8", 0.8}, {"0.9", 0.9}, {"1.0", 1.0}, {"1.1", 1.1}, {"1.25", 1.25}, {"1.5", 1.5}};

// The lengths the places cut names at (a menu row or a title, a manager's preset row, its bank
// row), and one past each; the longest first.
const int CutLengths[] = {41, 40, 29, 28, 16, 15};

// A menu, at every scale, is no wider than it is at the largest scale on the smallest screen the
// editor is made for.
constexpr double MenuBoundAtLargest = 1024.0;
constexpr double LargestScale = 1.5;
// What a button's face keeps free of writing on each side: its rounded edge.
constexpr double ButtonMargin = 4.0;

const char* const QuickMenuButton = "ui.main-window.title-frame.button-popup-presets-quick";
const char* const ManagerButton = "ui.main-window.title-frame.preset-manager-button";
// A view that writes in the font every list, menu and title of names writes in.
const char* const NameFontView = "ui.main-window.title-frame.button-popup-presets-quick.caption";

// A name as the probes write it, in UTF-8.
std::string utf8(const std::wstring& text)
{
    std::string out;
    for (const wchar_t c : text) {
        const auto code = static_cast<unsigned>(c);
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// A name's start of `letters` UTF-8 characters.
std::string firstLetters(const std::string& text, size_t letters)
{
    size_t at = 0;
    for (size_t n = 0; n < letters && at < text.size(); ++n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text.substr(0, at);
}

size_t letterCount(const std::string& text)
{
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool endsInDots(const std::string& drawn)
{
    return drawn.size() > 3 && drawn.compare(drawn.size() - 3, 3, "...") == 0;
}

// Whether `drawn` is the name whole, or its start (a letter at least) and "...".
bool drawsName(const std::string& drawn, const std::string& name)
{
    if (drawn == name)
        return true;
    if (!endsInDots(drawn))
        return false;
    const std::string start = drawn.substr(0, drawn.size() - 3);
    return !start.empty() && start.size() < name.size() && name.compare(0, start.size(), start) == 0;
}

std::string describe(const ShownText& t)
{
    std::ostringstream out;
    out << t.path << " #" << t.index << " \"" << firstLetters(t.drawn, 3) << "\" (" << letterCount(t.drawn)
        << " letters) lines " << t.lines << " drawn " << t.left << ".." << t.right << " in " << t.roomLeft << ".."
        << t.roomRight;
    return out.str();
}

// Where the ink at the right end of a row drawn in `box` (a sub-list's arrow) starts: the first
// column of the last run of columns that differ from the row's ground, in the middle half of the
// row's band (the window's edge may run along its top or bottom).
int rightInkStart(const lumo::PixelSurface& shot, PixelBox box)
{
    box.left = std::max(box.left, 0);
    box.right = std::min(box.right, shot.width());
    const int quarter = (box.bottom - box.top) / 4;
    box.top = std::max(box.top + quarter, 0);
    box.bottom = std::min(box.bottom - quarter, shot.height());
    if (box.right <= box.left || box.bottom <= box.top)
        return box.right;
    const std::uint8_t* ground = shot.pixelAt(box.right - 1, box.top);
    auto inkAt = [&](int x) {
        for (int y = box.top; y < box.bottom; ++y) {
            const std::uint8_t* p = shot.pixelAt(x, y);
            if (std::abs(p[0] - ground[0]) + std::abs(p[1] - ground[1]) + std::abs(p[2] - ground[2]) > 60)
                return true;
        }
        return false;
    };
    int x = box.right - 1;
    while (x > box.left && !inkAt(x))
        --x;
    while (x > box.left && inkAt(x))
        --x;
    return x + 1;
}

class EditorWideLetters : public DrawnTextTest {
protected:
    EditorWideLetters() : DrawnTextTest("dravel-wide-letters") { }

    void TearDown() override
    {
        DrawnControlTest::TearDown();
        AppDataGlobal.reset();
        AppDataLocal.reset();
    }

    fs::path store() const { return prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks"; }

    void beforeOpening() override
    {
        FileChooser& chooser = EditorSession::windowSystem().fileChooser();
        while (chooser.queuedAnswers() > 0)
            chooser.choose(FileChooserRequest{});
    }

    // The widest glyph of the names' font at every scale offered.
    std::set<int> widestGlyphs()
    {
        auto probe = fixtureEntry<DravelProductWidestGlyphProc>(DRAVEL_PRODUCT_WIDEST_GLYPH);
        EXPECT_NE(probe, nullptr);
        std::set<int> found;
        for (const WideScale& s : WideScales) {
            int code = 0;
            double advance = 0;
            if (probe != nullptr && probe(session->instance()->editor(), NameFontView, s.scale, &code, &advance))
                found.insert(code);
            else
                ADD_FAILURE() << "no widest glyph at scale " << s.stored;
        }
        return found;
    }

    // The front window's frame in screen points, top-down.
    lumo::NativeRect frontFrame()
    {
        const lumo::WindowSystem& system = EditorSession::windowSystem();
        lumo::NativeRect frame = system.orderedWindows().front()->frame();
        frame.y = system.flipY(frame.y + frame.height);
        return frame;
    }

    // Every row below `below` of the window draws one of the names, whole or cut with "...",
    // inside its room; every name is drawn by a row. The rows' rooms, in window pixels, go to
    // `rooms` (left, right).
    void expectRows(const std::string& window, const std::string& below, const std::vector<std::string>& names,
                    std::vector<std::pair<double, double>>* rooms = nullptr)
    {
        SCOPED_TRACE(below);
        std::vector<ShownText> rows;
        for (const ShownText& t : shownTexts(window))
            if (t.path.compare(0, below.size(), below) == 0 && t.index >= 0)
                rows.push_back(t);
        ASSERT_FALSE(rows.empty()) << "no rows drawn";
        for (const std::string& name : names) {
            SCOPED_TRACE("a name of " + std::to_string(letterCount(name)) + " \"" + firstLetters(name, 1) + "\"");
            bool found = false;
            for (const ShownText& t : rows) {
                if (!drawsName(t.drawn, name))
                    continue;
                found = true;
                EXPECT_EQ(t.lines, 1) << describe(t);
                EXPECT_GE(t.left, t.roomLeft - 0.5) << describe(t);
                EXPECT_LE(t.right, t.roomRight + 0.5) << describe(t);
                if (rooms != nullptr)
                    rooms->emplace_back(t.roomLeft, t.roomRight);
            }
            EXPECT_TRUE(found) << "not drawn whole, nor its start and \"...\"";
        }
    }

    // The shared banks of the names, each holding presets of the names (a scratch instance's
    // preset under its registry id), stored while no editor is open.
    void storeBanksOfPresets(const std::vector<std::wstring>& bankNames, const std::vector<std::wstring>& presetNames)
    {
        session->close();
        auto scratch = makeInstance(2);
        CAudioPreset defaults;
        ASSERT_TRUE(presetOf(*scratch, defaults));
        const std::string full(defaults.name.convertToASCII().getASCIIPtr());
        const std::wstring id(full.begin(), full.begin() + static_cast<long>(full.find(':') + 1));
        CAudioPresetBank::CBankList banks;
        for (const std::wstring& bankName : bankNames) {
            CAudioPresetBank& bank = banks.add();
            bank.setName(CString(bankName.c_str()));
            for (const std::wstring& name : presetNames) {
                CAudioPreset& added = bank.presets.add();
                added = defaults;
                added.name = CString((id + name).c_str());
            }
        }
        apptest::writeFileBytes(store(), bankListFile(banks));
    }

    // The editor reopened at the scale, at the screen's left or right, and its quick menu opened
    // by a press where its button is drawn; false once the test has failed.
    bool openQuickMenuAt(const char* scale, bool hostAtRight)
    {
        reopenAt(scale);
        if (!HasFatalFailure())
            placeHostWindow(hostAtRight ? 0.0 : -1.0);
        if (!HasFatalFailure())
            clickDrawn(QuickMenuButton);
        if (!HasFatalFailure() && framesUntilWindows(2) != 2u)
            ADD_FAILURE() << "the menu opens";
        return !HasFailure();
    }

    void reopen()
    {
        session->close();
        ASSERT_TRUE(openSession()) << session->error();
        session->advanceFrames(4);
    }

    // The host's window moved so that its right edge is `fromRight` points inside the screen's
    // (its left edge at the screen's when negative).
    void placeHostWindow(double fromRight)
    {
        lumo::NativeWindow* window = session->hostView()->window();
        ASSERT_NE(window, nullptr);
        const lumo::NativeRect screen = EditorSession::windowSystem().screens().front().visibleFrame;
        lumo::NativeRect frame = window->frame();
        frame.x = fromRight < 0 ? screen.x : screen.x + screen.width - frame.width - fromRight;
        window->setFrame(frame, true);
        // The editor follows where its window stands at its position timer.
        run({"wait 400"});
    }

    // The quick menu and the first listed bank's sub-list, the host's window at the screen's
    // left and at its right: within the bound, the sub-list beside its parent's rows on the side
    // with room, every name inside its row.
    void expectQuickMenu(const std::vector<std::string>& names)
    {
        for (const double fromRight : {-1.0, 10.0}) {
            SCOPED_TRACE(fromRight < 0 ? "the editor at the screen's left" : "the editor at the screen's right");
            ASSERT_NO_FATAL_FAILURE(placeHostWindow(fromRight));
            ASSERT_NO_FATAL_FAILURE(expectQuickMenuHere(names, fromRight < 0 ? "left" : "right"));
        }
    }

    void expectQuickMenuHere(const std::vector<std::string>& names, const std::string& where)
    {
        const double bound = MenuBoundAtLargest * scale / LargestScale;
        ASSERT_NO_FATAL_FAILURE(clickDrawn(QuickMenuButton));
        ASSERT_EQ(framesUntilWindows(2), 2u) << "the menu opens";
        const std::string menu = lastWindow();
        const lumo::NativeRect parent = frontFrame();
        EXPECT_LE(parent.width, bound + 0.5) << "the menu";
        std::vector<std::pair<double, double>> parentRooms;
        ASSERT_NO_FATAL_FAILURE(expectRows(menu, menu, names, &parentRooms));
        // Each row's writing, cut or whole, ends before the arrow at its right end, a gap apart.
        const lumo::PixelSurface shot = frontPicture();
        const std::vector<ListedText> listed = listedTexts(menu);
        for (const ShownText& t : shownTexts(menu)) {
            const auto row = std::find_if(listed.begin(), listed.end(), [&](const ListedText& l) {
                return l.path == t.path && l.index == t.index;
            });
            if (t.index < 0 || row == listed.end())
                continue;
            EXPECT_LT(t.right, rightInkStart(shot, row->box) - 0.5) << describe(t) << " runs into its arrow";
        }
        // "Session Bank" and "Factory ROM" come first.
        ASSERT_NO_FATAL_FAILURE(clickParagraph(menu, menu + ".list", 2));
        ASSERT_EQ(framesUntilWindows(3), 3u) << "the bank's presets open";
        const std::string sub = lastWindow();
        const lumo::NativeRect beside = frontFrame();
        EXPECT_LE(beside.width, bound + 0.5) << "the sub-list";
        // Where the parent's rows are written, in screen points: the sub-list covers none of it.
        double rowsLeft = 1e300, rowsRight = -1e300;
        for (const auto& room : parentRooms) {
            rowsLeft = std::min(rowsLeft, parent.x + room.first);
            rowsRight = std::max(rowsRight, parent.x + room.second);
        }
        EXPECT_TRUE(beside.x >= rowsRight - 0.5 || beside.x + beside.width <= rowsLeft + 0.5)
            << "the sub-list " << beside.x << ".." << beside.x + beside.width << " over its parent's rows " << rowsLeft
            << ".." << rowsRight;
        const lumo::NativeRect screen = EditorSession::windowSystem().screens().front().visibleFrame;
        EXPECT_GE(beside.x, screen.x - 0.5);
        EXPECT_LE(beside.x + beside.width, screen.x + screen.width + 0.5);
        ASSERT_NO_FATAL_FAILURE(expectRows(sub, sub, names));
        lumo::composeMainDisplay(EditorSession::windowSystem())
            .writePng(testsupport::snapshotPath("WideLetters", "menu " + where + " " + std::to_string(scale) + ".png"));
        // The menu closes with the press on its button again.
        ASSERT_NO_FATAL_FAILURE(reopen());
    }

    void expectManager(const std::vector<std::string>& names)
    {
        ASSERT_NO_FATAL_FAILURE(clickDrawn(ManagerButton));
        ASSERT_EQ(framesUntilWindows(2), 2u) << "the manager";
        const std::string manager = lastWindow();
        ASSERT_NO_FATAL_FAILURE(expectRows(manager, manager + ".c.banks", names));
        ASSERT_NO_FATAL_FAILURE(clickParagraph(manager, manager + ".c.banks.frame.list", 2));
        ASSERT_NO_FATAL_FAILURE(expectRows(manager, manager + ".c.presets", names));
        ASSERT_NO_FATAL_FAILURE(reopen());
    }

    // The title of the selector (a full path) draws the name, whole or cut, and its ink leaves
    // the button's margin free on both sides.
    void expectTitle(const std::string& window, const std::string& selector, const std::string& name)
    {
        SCOPED_TRACE(selector);
        const std::string label = selector + ".label";
        const std::vector<ShownText> texts = shownTexts(window);
        const auto it = std::find_if(texts.begin(), texts.end(), [&](const ShownText& t) { return t.path == label; });
        ASSERT_NE(it, texts.end()) << "no title drawn";
        EXPECT_TRUE(drawsName(it->drawn, name)) << describe(*it);
        PixelBox button;
        for (const ListedText& t : listedTexts(window))
            if (t.path == label)
                button = t.box;
        ASSERT_FALSE(button.empty()) << "no title listed";
        const PixelBox ink = drawnBoxInPlace(label);
        ASSERT_FALSE(ink.empty()) << "the title draws nothing";
        const double margin = ButtonMargin * scale;
        EXPECT_GE(ink.left, button.left + margin - 0.5) << describe(*it) << " ink " << ink.left << ".." << ink.right
                                                        << " on the button " << button.left << ".." << button.right;
        EXPECT_LE(ink.right, button.right - margin + 0.5) << describe(*it) << " ink " << ink.left << ".." << ink.right
                                                          << " on the button " << button.left << ".." << button.right;
    }

    // Picks the scheme at `row` of the settings' drop-down, as a user does.
    void pickScheme(const std::string& settings, int row)
    {
        const std::string selector = settings + ".c.color-scheme.selector";
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(selector));
        ASSERT_EQ(windowCount(), windows + 1) << "the drop-down";
        const std::string list = lastWindow();
        ASSERT_NO_FATAL_FAILURE(clickParagraph(list, list + ".list", row));
        ASSERT_EQ(framesUntilWindows(windows), windows) << "the pick closes the drop-down";
        restAway();
    }

    // The drop-down's title, the colour editor's name button and "UI Color Presets" with each
    // title name picked in turn.
    void expectSchemes(const std::vector<std::string>& names, const std::vector<int>& titled)
    {
        std::string settings;
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
        for (const int k : titled) {
            SCOPED_TRACE("scheme " + std::to_string(k));
            // The ten schemes the product ships and the rule come first.
            ASSERT_NO_FATAL_FAILURE(pickScheme(settings, 11 + k));
            ASSERT_NO_FATAL_FAILURE(expectTitle(settings, settings + ".c.color-scheme.selector", names[k]));
        }
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.edit"));
        ASSERT_EQ(windowCount(), windows + 1) << "the colour editor";
        const std::string editor = lastWindow();
        restAway();
        ASSERT_NO_FATAL_FAILURE(expectTitle(editor, editor + ".schemes.selector", names[titled.back()]));
        ASSERT_NO_FATAL_FAILURE(clickDrawn(editor + ".schemes.presets"));
        ASSERT_EQ(windowCount(), windows + 2) << "UI Color Presets";
        const std::string presets = lastWindow();
        restAway();
        ASSERT_NO_FATAL_FAILURE(expectRows(presets, presets + ".c.presets", names));
        ASSERT_NO_FATAL_FAILURE(reopen());
    }
};

TEST_F(EditorWideLetters, MenusListsAndTitlesCutTheWidestLettersInsideTheirPlacesAtEveryScale)
{
    // The product's grey scheme as the settings' Save writes it.
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    const fs::path file = prefs / "grey.ccf";
    EditorSession::windowSystem().fileChooser().queueChoice(file.string());
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.save"));
    session->advanceFrames(4);
    CAudioPreset grey;
    ASSERT_EQ(grey.load(CString(file.string().c_str())), 0);

    // The names: the widest letters at and past every cut, and 28 "f", about as wide as the
    // Colors drop-down's button.
    // The titles' names come first: the drop-down shows them without scrolling.
    std::vector<std::wstring> stored{std::wstring(28, L'f')};
    const std::set<int> widest = widestGlyphs();
    ASSERT_FALSE(widest.empty());
    for (const int code : widest)
        for (const int length : CutLengths)
            stored.push_back(std::wstring(static_cast<size_t>(length), static_cast<wchar_t>(code)));
    std::vector<std::string> names;
    for (const std::wstring& name : stored)
        names.push_back(utf8(name));
    const std::vector<int> titled{0, 1};

    // Stored while no editor is open: the shared banks (the first holding the presets) and the
    // user's colour schemes.
    session->close();
    auto scratch = makeInstance(2);
    CAudioPreset defaults;
    ASSERT_TRUE(presetOf(*scratch, defaults));
    const std::string full(defaults.name.convertToASCII().getASCIIPtr());
    const std::string id = full.substr(0, full.find(':') + 1);
    const std::string schemeFull(grey.name.convertToASCII().getASCIIPtr());
    const std::string schemeId = schemeFull.substr(0, schemeFull.find(':') + 1);
    CAudioPresetBank::CBankList banks, schemes;
    schemes.add().name = CString("Bank");
    const std::wstring presetId(id.begin(), id.end()), colourId(schemeId.begin(), schemeId.end());
    for (const std::wstring& name : stored) {
        CAudioPresetBank& bank = banks.add();
        bank.setName(CString(name.c_str()));
        if (banks.getCount() == 1)
            for (const std::wstring& preset : stored) {
                CAudioPreset& added = bank.presets.add();
                added = defaults;
                added.name = CString((presetId + preset).c_str());
            }
        CAudioPreset& scheme = schemes[0].presets.add();
        scheme = grey;
        scheme.name = CString((colourId + name).c_str());
    }
    apptest::writeFileBytes(store(), bankListFile(banks));
    ASSERT_TRUE(storeUserSchemes(schemes));
    ASSERT_NO_FATAL_FAILURE(reopen());

    std::vector<WideScale> scales(std::begin(WideScales), std::end(WideScales));
    // Under the sanitizers, where a frame costs twenty times as much, the largest scale: the
    // widest menus, whose sub-list has room on one side only.
    if (lumo::testsupport::SanitizedBuild)
        scales = {scales.back()};
    for (const WideScale& s : scales) {
        SCOPED_TRACE(std::string("scale ") + s.stored);
        ASSERT_NO_FATAL_FAILURE(reopenAt(s.stored));
        ASSERT_DOUBLE_EQ(scale, s.scale);
        ASSERT_NO_FATAL_FAILURE(expectQuickMenu(names));
        ASSERT_NO_FATAL_FAILURE(expectManager(names));
        ASSERT_NO_FATAL_FAILURE(expectSchemes(names, titled));
    }
}

// Screens too narrow for a sub-list of 120 units beside the widest quick menu: it takes the room
// of the roomier side, its rows cut with "..." yet showing a letter; where even that room is
// missing it opens below the pressed row. Either way the pressed bank's row stays uncovered with
// its arrow, and beside its parent it covers none of its rows.
TEST_F(EditorWideLetters, ASubListOnANarrowScreenLeavesItsParentsRowsUncovered)
{
    struct Narrow {
        const char* scale;
        double screenWidth;
        bool hostAtRight;
        const char* side; // "right", "left" or "below"
    };
    const Narrow cases[] = {
        {"0.8", 400, false, "right"}, {"1.0", 520, false, "right"}, {"1.5", 720, false, "right"},
        {"1.0", 560, true, "left"},   {"0.8", 384, false, "below"}, {"1.0", 470, false, "below"},
        {"1.5", 700, false, "below"}, {"0.9", 440, false, "right"}, {"1.1", 545, false, "right"},
        {"1.25", 600, false, "right"},
    };
    const std::set<int> widest = widestGlyphs();
    ASSERT_FALSE(widest.empty());
    const std::wstring letter(1, static_cast<wchar_t>(*widest.rbegin()));
    std::vector<std::wstring> stored;
    for (const int length : {41, 16})
        stored.push_back(std::wstring(static_cast<size_t>(length), letter[0]));
    const std::wstring bankName = std::wstring(22, letter[0]) + L"W";
    std::vector<std::string> names;
    for (const std::wstring& name : stored)
        names.push_back(utf8(name));
    ASSERT_NO_FATAL_FAILURE(storeBanksOfPresets({bankName}, stored));

    lumo::WindowSystem& system = EditorSession::windowSystem();
    const std::vector<lumo::ScreenInfo> before = system.screens();
    const double height = before.front().frame.height;
    std::vector<Narrow> run(std::begin(cases), std::end(cases));
    // Under the sanitizers: one case beside its parent and one with no room beside it.
    if (lumo::testsupport::SanitizedBuild)
        run = {cases[1], cases[4]};
    for (const Narrow& c : run) {
        SCOPED_TRACE(std::string("scale ") + c.scale + " on a screen " + std::to_string(static_cast<int>(c.screenWidth)) +
                     " wide, the editor at its " + (c.hostAtRight ? "right" : "left"));
        system.setScreens({lumo::ScreenInfo{{0.0, 0.0, c.screenWidth, height}, {0.0, 0.0, c.screenWidth, height}}});
        if (!openQuickMenuAt(c.scale, c.hostAtRight))
            break;
        const std::string menu = lastWindow();
        const lumo::NativeRect parent = frontFrame();
        const std::vector<ListedText> listed = listedTexts(menu);
        // "Session Bank" and "Factory ROM" come first.
        clickParagraph(menu, menu + ".list", 2);
        if (!HasFatalFailure() && framesUntilWindows(3) != 3u)
            ADD_FAILURE() << "the bank's presets open";
        if (HasFailure())
            break;
        const std::string sub = lastWindow();
        const lumo::NativeRect beside = frontFrame();
        lumo::composeMainDisplay(system).writePng(testsupport::snapshotPath(
            "WideLetters", std::string("narrow ") + c.scale + " " + std::to_string(static_cast<int>(c.screenWidth)) +
                               (c.hostAtRight ? " right" : " left") + ".png"));
        const std::string where = " the sub-list " + std::to_string(beside.x) + ".." +
                                  std::to_string(beside.x + beside.width) + " x " + std::to_string(beside.y) + ".." +
                                  std::to_string(beside.y + beside.height) + ", its parent " +
                                  std::to_string(parent.x) + ".." + std::to_string(parent.x + parent.width);
        EXPECT_GE(beside.x, -0.5) << where;
        EXPECT_LE(beside.x + beside.width, c.screenWidth + 0.5) << where;
        // The parent's rows, whole, their arrows included, in screen points.
        bool pressedSeen = false;
        for (const ListedText& row : listed) {
            if (row.path != menu + ".list" || row.index < 0)
                continue;
            const double left = parent.x + row.box.left, right = parent.x + row.box.right;
            const double top = parent.y + row.box.top, bottom = parent.y + row.box.bottom;
            const bool apart = beside.x >= right - 0.5 || beside.x + beside.width <= left + 0.5 ||
                               beside.y >= bottom - 0.5 || beside.y + beside.height <= top + 0.5;
            const bool sideBySide = beside.x >= right - 0.5 || beside.x + beside.width <= left + 0.5;
            if (row.index == 2) {
                pressedSeen = true;
                EXPECT_TRUE(apart) << where << " covers the pressed row " << left << ".." << right << " x " << top
                                   << ".." << bottom;
            }
            if (std::string(c.side) != "below") {
                EXPECT_TRUE(sideBySide) << where << " over row " << row.index << " " << left << ".." << right;
            }
        }
        EXPECT_TRUE(pressedSeen) << "the pressed row is listed";
        if (std::string(c.side) == "right")
            EXPECT_GE(beside.x, parent.x + parent.width / 2) << where;
        else if (std::string(c.side) == "left")
            EXPECT_LE(beside.x + beside.width, parent.x + parent.width / 2) << where;
        else
            EXPECT_GT(beside.y, parent.y) << where;
        // Every preset's name, its start and "..." at the least, inside its row.
        expectRows(sub, sub, names);
        if (HasFailure())
            break;
    }
    system.setScreens(before);
}

// Small screens, 320 to 800 points wide and 240 to 600 tall, at scales from 80 to 150 % (lowered
// to the offered scale that fits, 80 or 90 % there; 150 % on a screen 800 wide and 1,000 tall): the quick menu, whose first bank is named with 41 of
// the widest letter and whose twenty more banks make it taller than a short screen, stays on the
// screen, its rows cut with "..." before the arrows at their right ends (from the screen's left
// edge where even its least width does not fit); a bank's sub-list, opened from the first bank
// and from the lowest row shown, stays on the screen and leaves the pressed row uncovered, beside
// its parent, below the row or, where the screen leaves more room there, above it.
TEST_F(EditorWideLetters, MenusStayOnSmallScreensAndTheirSubListsLeaveThePressedRowInView)
{
    struct Small {
        const char* scale;
        double width, height;
        bool hostAtRight;
    };
    const Small cases[] = {
        {"0.8", 384, 600, false}, {"0.8", 320, 240, false}, {"1.0", 480, 300, false}, {"1.5", 800, 600, false},
        {"1.0", 560, 240, true},  {"0.9", 432, 360, true},  {"1.5", 800, 1000, true},
    };
    const std::set<int> widest = widestGlyphs();
    ASSERT_FALSE(widest.empty());
    const wchar_t letter = static_cast<wchar_t>(*widest.rbegin());
    const std::wstring wideBank(41, letter);
    std::vector<std::wstring> presets{std::wstring(41, letter), std::wstring(16, letter)};
    for (int i = 0; i < 20; ++i)
        presets.push_back(L"Preset " + std::to_wstring(i + 10));
    std::vector<std::wstring> bankNames{wideBank};
    for (int b = 1; b < 21; ++b)
        bankNames.push_back(L"Bank " + std::to_wstring(b + 10));
    ASSERT_NO_FATAL_FAILURE(storeBanksOfPresets(bankNames, presets));
    const std::vector<std::string> wideNames{utf8(presets[0]), utf8(presets[1])};

    lumo::WindowSystem& system = EditorSession::windowSystem();
    const std::vector<lumo::ScreenInfo> before = system.screens();
    std::vector<Small> walked(std::begin(cases), std::end(cases));
    // Under the sanitizers: the narrowest screen, also the shortest (below, above, scrolled).
    if (lumo::testsupport::SanitizedBuild)
        walked = {cases[1]};
    for (const Small& c : walked) {
        const std::string screenText = std::to_string(static_cast<int>(c.width)) + " x " +
                                       std::to_string(static_cast<int>(c.height));
        SCOPED_TRACE(std::string("scale ") + c.scale + " on a screen " + screenText + ", the editor at its " +
                     (c.hostAtRight ? "right" : "left"));
        const lumo::NativeRect screen{0.0, 0.0, c.width, c.height};
        system.setScreens({lumo::ScreenInfo{screen, screen}});
        // The first bank's row, the lowest one the menu shows whole, and the first it shows whole
        // once scrolled down.
        enum Pressed { First, Lowest, Scrolled };
        for (const Pressed pressing : {First, Lowest, Scrolled}) {
            SCOPED_TRACE(pressing == First ? "the first bank pressed" : pressing == Lowest ? "the lowest row shown pressed"
                                                                                           : "a row of the menu scrolled down");
            if (!openQuickMenuAt(c.scale, c.hostAtRight))
                break;
            const std::string menu = lastWindow();
            const lumo::NativeRect parent = frontFrame();
            if (pressing == Scrolled) {
                const std::string over = frontPoint(parent.width / 3, parent.height / 2);
                run({"move " + over, "wheel -3 " + over, "wheel -3 " + over, "frames 4"});
            }
            const std::string at = std::to_string(parent.x) + ".." + std::to_string(parent.x + parent.width) + " x " +
                                   std::to_string(parent.y) + ".." + std::to_string(parent.y + parent.height);
            EXPECT_GE(parent.x, -0.5) << "the menu " << at;
            EXPECT_GE(parent.y, -0.5) << "the menu " << at;
            EXPECT_LE(parent.x + parent.width, c.width + 0.5) << "the menu " << at;
            EXPECT_LE(parent.y + parent.height, c.height + 0.5) << "the menu " << at;
            // (Scrolled down, the first bank is out of view.)
            if (pressing != Scrolled)
                expectRows(menu, menu, {utf8(wideBank)});
            // The rows the menu shows whole, each with its arrow after its writing.
            const lumo::PixelSurface shot = frontPicture();
            std::vector<ListedText> shown;
            for (const ListedText& t : listedTexts(menu))
                if (t.path == menu + ".list" && t.index >= 0 && t.box.top >= 0 && t.box.bottom <= parent.height)
                    shown.push_back(t);
            if (shown.size() < 3u) {
                ADD_FAILURE() << "the menu shows " << shown.size() << " rows whole";
                break;
            }
            for (const ShownText& t : shownTexts(menu)) {
                const auto row = std::find_if(shown.begin(), shown.end(),
                                              [&](const ListedText& l) { return l.index == t.index; });
                if (t.path != menu + ".list" || row == shown.end())
                    continue;
                const int arrow = rightInkStart(shot, row->box);
                EXPECT_LT(arrow, row->box.right) << describe(t) << ": no arrow";
                EXPECT_LT(t.right, arrow - 0.5) << describe(t) << " runs into its arrow";
            }
            const auto byIndex = [](const ListedText& a, const ListedText& b) { return a.index < b.index; };
            // The banks of this store start at row 2, after "Session Bank" and "Factory ROM".
            std::vector<ListedText> banksShown;
            std::copy_if(shown.begin(), shown.end(), std::back_inserter(banksShown),
                         [](const ListedText& l) { return l.index >= 2; });
            if (banksShown.empty()) {
                ADD_FAILURE() << "the menu shows no bank whole";
                break;
            }
            const ListedText pressed = pressing == Lowest
                                           ? *std::max_element(banksShown.begin(), banksShown.end(), byIndex)
                                           : *std::min_element(banksShown.begin(), banksShown.end(), byIndex);
            // "Session Bank", "Factory ROM" and the 21 banks: a menu that shows them all has
            // nothing to scroll.
            if (pressing == Scrolled && shown.size() >= 23u)
                continue;
            if (pressing == Scrolled && std::min_element(shown.begin(), shown.end(), byIndex)->index < 1) {
                ADD_FAILURE() << "the menu did not scroll: " << shown.size() << " rows shown whole, " << at;
                break;
            }
            clickParagraph(menu, menu + ".list", pressed.index);
            if (!HasFatalFailure() && framesUntilWindows(3) != 3u)
                ADD_FAILURE() << "the bank's presets open";
            if (HasFailure())
                break;
            const std::string sub = lastWindow();
            const lumo::NativeRect beside = frontFrame();
            lumo::composeMainDisplay(system).writePng(testsupport::snapshotPath(
                "WideLetters", std::string("small ") + c.scale + " " + screenText + " " +
                                   std::to_string(static_cast<int>(pressing)) + ".png"));
            const std::string where = " the sub-list " + std::to_string(beside.x) + ".." +
                                      std::to_string(beside.x + beside.width) + " x " + std::to_string(beside.y) +
                                      ".." + std::to_string(beside.y + beside.height) + ", its parent " + at;
            EXPECT_GE(beside.x, -0.5) << where;
            EXPECT_GE(beside.y, -0.5) << where;
            EXPECT_LE(beside.x + beside.width, c.width + 0.5) << where;
            EXPECT_LE(beside.y + beside.height, c.height + 0.5) << where;
            const double left = parent.x + pressed.box.left, right = parent.x + pressed.box.right;
            const double top = parent.y + pressed.box.top, bottom = parent.y + pressed.box.bottom;
            EXPECT_TRUE(beside.x >= right - 0.5 || beside.x + beside.width <= left + 0.5 ||
                        beside.y >= bottom - 0.5 || beside.y + beside.height <= top + 0.5)
                << where << " covers the pressed row " << left << ".." << right << " x " << top << ".." << bottom;
            // Beside its parent it stands level with the pressed row, unless the screen's bottom
            // pushed it up; below or above the row, it meets the row.
            const std::string row = " the pressed row " + std::to_string(top) + ".." + std::to_string(bottom);
            if (beside.x >= right - 0.5 || beside.x + beside.width <= left + 0.5) {
                if (beside.y + beside.height < c.height - 1.0)
                    EXPECT_NEAR(beside.y, top, 2.0) << where << row;
                else
                    EXPECT_LE(beside.y, top + 2.0) << where << row;
            } else if (beside.y >= bottom - 0.5) {
                EXPECT_NEAR(beside.y, bottom, 2.0) << where << row;
            } else {
                EXPECT_NEAR(beside.y + beside.height, top, 3.0) << where << row;
            }
            expectRows(sub, sub, wideNames);
            if (HasFailure())
                break;
        }
        if (HasFailure())
            break;
    }
    system.setScreens(before);
}

} // namespace
} // namespace dravelhost::test::wideletters
