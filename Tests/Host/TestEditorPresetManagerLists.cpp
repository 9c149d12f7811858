// The product's preset manager over long and empty lists, driven by injected input and read from
// its window's pixels. A bank holds at most 1,024 presets, so longer lists reach the manager's
// preset list as the factory names of the registry it follows, handed to it as its interface
// client delivers them; the manager and its list view are the product's own either way. A list
// of thousands of rows scrolls by the wheel to its last row, draws it, and a click there picks
// it; a list of 100,000 rows opens laying out only what shows, and a longer one keeps its first
// 100,000 and says so; the list of a new bank shows "<no items>" and selects nothing.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "AllocationCounter.h"
#include "CAppDataLocal.h"
#include "CAudioPresetBank.h"
#include "CPresetManager.h"
#include "CValueList.h"
#include "CWriteSeqBuffer.h"
#include "SnapshotFolder.h"
#include "ViewSnapshot.h"
#include "bundle/ListProbe.h"
#include "TestCaseName.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <malloc.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The manager's parts in units from its window's top-left corner: the two lists below their
// 20-unit headings, under the 24-unit title bar, the preset buttons along the bottom and the
// close button in the title bar. A list's scroller takes its rightmost 22 units once its rows
// overflow.
constexpr double ListsTitle = 24;
constexpr double ListsHeadingTop = ListsTitle;
constexpr double ListsTop = ListsTitle + 20;
constexpr double ListsBottom = 360 - 32;
constexpr double ListsBankX = 100;
constexpr double ListsPresetLeft = 256;
constexpr double ListsPresetRight = 640;
constexpr double ListsScrollerWidth = 22;
constexpr double ListsRow = 17;
constexpr double ListsButtonsY = ListsBottom + 4 + 12;
constexpr double ListsCloseX = 616 + 10, ListsCloseY = 2 + 10;
// Bank rows: "Session Bank", "Factory ROM", then the shared banks.
constexpr int FactoryBankRow = 1;
constexpr int FirstSharedBankRow = 2;

// How the rows of a long list reach the preset list.
enum class RowSource {
    StoredBank,   // one shared bank, stored as another instance stores it: at most a bank's bound
    FactoryNames, // the registry's factory names, as the interface client delivers them
};

struct LongList {
    const char* name;
    RowSource source;
    int count; // rows given, each "Row n" with n counted from 1
    int kept;  // rows the list holds: count, or the most a list holds
};

class EditorPresetManagerLists : public DrawnControlTest {
protected:
    EditorPresetManagerLists() : DrawnControlTest("dravel-preset-manager-lists") { }

    struct Bank {
        const char* title;
        int count;
        const char* format; // of the presets' names, from their number counted from 1
    };

    // Shared banks, stored as another instance stores them.
    void storeBanks(const std::vector<Bank>& banks)
    {
        CAudioPresetBank::CBankList list;
        char name[128];
        for (const auto& [title, count, format] : banks) {
            CAudioPresetBank& bank = list.add();
            bank.setName(CString(title));
            for (int i = 0; i < count; ++i) {
                std::snprintf(name, sizeof name, format, i + 1);
                bank.presets.add().name = CString((std::string("Dravel:") + name).c_str());
            }
        }
        CWriteSeqBuffer out(1 << 16);
        ASSERT_EQ(CAudioPresetBank::exportList(out, list), 0);
        CAppData::CByteBuffer block;
        out.moveToBuffer(block);
        auto store = fixtureEntry<DravelListStoreProc>(DRAVEL_LIST_STORE);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store("shared-banks", "alst", block.getPtr(), block.getCapacity()));
    }

    // Opens the manager by its button in the main window and finds it in the editor tree.
    void openManager()
    {
        const Box& button = mainwindow::ManagerButton;
        const std::string p = std::to_string(button.centreX() * scale) + " " + std::to_string(button.centreY() * scale);
        run({"move " + p, "frames 1", "press L " + p, "release L " + p, "frames 4"});
        ASSERT_EQ(windowCount(), 2u);
        frontOrigin(windowLeft, windowTop);
        std::string value;
        for (int serial = 1; serial < 20 && manager.empty(); ++serial) {
            const std::string path = "ui.main-window.title-frame.preset-manager-button.popup-" + std::to_string(serial);
            if (probeAttr(path + ".c.presets.frame.list", "placement", value))
                manager = path;
        }
        ASSERT_FALSE(manager.empty());
        presetList = manager + ".c.presets.frame.list";
    }

    // Opens the manager with the case's rows behind one of its banks and gives that bank's row:
    // a click there shows them in the preset list.
    int openLongList(const LongList& list)
    {
        if (list.source == RowSource::StoredBank) {
            storeBanks({{"Long", list.count, "Row %d"}});
            openManager();
            return FirstSharedBankRow;
        }
        openManager();
        if (manager.empty())
            return -1;
        auto hand = fixtureEntry<DravelListFactoryNamesProc>(DRAVEL_LIST_FACTORY_NAMES);
        EXPECT_NE(hand, nullptr);
        if (hand == nullptr || !hand(session->instance()->editor(), manager.c_str(), list.count, "Row %d"))
            ADD_FAILURE() << "the factory names were not handed over";
        return FactoryBankRow;
    }

    // A point of the manager's window, in units from its top-left, in the script's coordinates.
    std::string point(double x, double y) const
    {
        return std::to_string(windowLeft + x * scale) + " " + std::to_string(windowTop + y * scale);
    }

    void clickAt(double x, double y)
    {
        const std::string p = point(x, y);
        run({"move " + p, "frames 1", "press L " + p, "release L " + p, "frames 4", "move " + point(ListsBankX, 350),
             "frames 2"});
    }

    // Bank row r of the bank list.
    void pickBank(int row) { clickAt(ListsBankX, ListsTop + (row + 0.5) * ListsRow); }

    // Wheel steps over the preset list towards its end; the pointer leaves the list after them,
    // so no row stays hovered.
    void wheelDown(int steps)
    {
        const std::string over = point(ListsPresetLeft + 40, ListsTop + 3 * ListsRow);
        std::vector<std::string> lines{"move " + over};
        for (int i = 0; i < steps; ++i) {
            lines.push_back("wheel -1 " + over);
            lines.push_back("frames 1");
        }
        lines.push_back("move " + point(ListsBankX, 350));
        lines.push_back("frames 4");
        run(lines);
    }

    // The bank and preset rows a click on the preset row drawn at y (units) picks, as the manager
    // remembers them once its close button has closed it: "bank preset".
    std::string pickedAt(double y)
    {
        clickAt(ListsPresetLeft + 40, y);
        clickAt(ListsCloseX, ListsCloseY);
        EXPECT_EQ(windowCount(), 1u) << "the manager closed";
        AppDataLocal.reset();
        const CString stored = AppDataLocal.getString(CString(CPresetManager::SelectionKey), CString("<none>"));
        AppDataLocal.reset();
        return stored.convertToASCII().getASCIIPtr();
    }

    // How much of the preset list is laid out.
    struct Layout {
        int paragraphs = -1, laidOut = -1, lines = -1;
    };
    Layout layout()
    {
        Layout now;
        auto probe = fixtureEntry<DravelListLayoutProc>(DRAVEL_LIST_LAYOUT);
        EXPECT_NE(probe, nullptr);
        if (probe != nullptr) {
            EXPECT_TRUE(probe(session->instance()->editor(), presetList.c_str(), &now.paragraphs, &now.laidOut, &now.lines));
        }
        return now;
    }

    void keep(const std::string& file) const
    {
        EXPECT_TRUE(writeViewSnapshot(*EditorSession::windowSystem().orderedWindows().front()->contentView(),
                                      testsupport::snapshotPath("PresetManagerLists", file.c_str())));
    }

    // Pixels of the window's box (units) clearly brighter than the box's darkest pixel: the ink
    // of a text drawn there.
    int ink(const PixelSurface& picture, double left, double top, double width, double height) const
    {
        const int x0 = static_cast<int>(left * scale), x1 = static_cast<int>((left + width) * scale);
        const int y0 = static_cast<int>(top * scale), y1 = static_cast<int>((top + height) * scale);
        int darkest = 3 * 255;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = picture.pixelAt(x, y);
                darkest = std::min(darkest, p[0] + p[1] + p[2]);
            }
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = picture.pixelAt(x, y);
                count += p[0] + p[1] + p[2] >= darkest + 3 * 30 ? 1 : 0;
            }
        return count;
    }

    // The preset rows wholly shown that draw no text.
    int blankRows(const PixelSurface& picture) const
    {
        const int shownRows = static_cast<int>((ListsBottom - ListsTop) / ListsRow);
        int blank = 0;
        for (int row = 0; row < shownRows - 1; ++row)
            blank += ink(picture, ListsPresetLeft, ListsTop + 8 + row * ListsRow, 200, ListsRow) < 20 ? 1 : 0;
        return blank;
    }

    // Pixels of the window's box (units) that differ between two pictures of it.
    int differing(const PixelSurface& a, const PixelSurface& b, double left, double top, double width,
                  double height) const
    {
        return changedPixels(a, b, Box{left, top, width, height}, scale);
    }

    // Pixels of the window's box (units) in the palette colour of that name, as drawn at full
    // strength.
    int inColour(const PixelSurface& picture, const char* colour, double left, double top, double width,
                 double height)
    {
        std::string tone;
        EXPECT_TRUE(probeAttr(std::string("ui.palette.") + colour, "tone", tone)) << colour;
        const unsigned long rgb = std::strtoul(tone.c_str(), nullptr, 16);
        const unsigned char want[3] = {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                                       static_cast<unsigned char>(rgb)};
        int count = 0;
        for (int y = static_cast<int>(top * scale); y < static_cast<int>((top + height) * scale); ++y)
            for (int x = static_cast<int>(left * scale); x < static_cast<int>((left + width) * scale); ++x)
                count += std::memcmp(picture.pixelAt(x, y), want, 3) == 0 ? 1 : 0;
        return count;
    }

    // The lines logged since the capture last began that hold the text; the capture goes on.
    int loggedLines(const std::string& text)
    {
        const Lines lines = complaints.finish();
        EXPECT_TRUE(complaints.start());
        for (const std::string& line : lines)
            EXPECT_FALSE(namesSomethingMissing(line)) << line;
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    double windowLeft = 0, windowTop = 0;
    std::string manager, presetList;
};

// The manager over the long list of a case.
class EditorPresetManagerLongList : public EditorPresetManagerLists, public ::testing::WithParamInterface<LongList> {
};

// The case as a failing test names it.
void PrintTo(const LongList& list, std::ostream* out)
{
    *out << list.name;
}

// The case's name as a test or file name.
std::string caseName(const LongList& list)
{
    return lumo::testsupport::testNameOf(list.name, true);
}

std::string testName(const ::testing::TestParamInfo<LongList>& info)
{
    return caseName(info.param);
}

// Lists longer than a screen: the longest bank the product reads, and a list of 85,000 pixels of
// rows, far past what 16-bit coordinates hold.
const LongList ScrolledLists[] = {
    {"bank at the bound", RowSource::StoredBank, CAudioPresetBank::MaxPresetCount, CAudioPresetBank::MaxPresetCount},
    {"5000 factory names", RowSource::FactoryNames, 5000, 5000},
};

class EditorPresetManagerScrolledList : public EditorPresetManagerLongList { };

// Ten wheel steps of a tenth of the list each bring its end into view, every row on the way
// shows its name, a further step changes nothing, and a click on the bottom row picks the last.
TEST_P(EditorPresetManagerScrolledList, ScrolledByTheWheelToItsEndDrawsItsRowsAndPicksItsLast)
{
    const LongList& list = GetParam();
    const int bank = openLongList(list);
    ASSERT_FALSE(HasFatalFailure());
    pickBank(bank);
    ASSERT_EQ(layout().paragraphs, list.kept);
    const PixelSurface first = frontPicture();
    for (int step = 1; step <= 10; ++step) {
        wheelDown(1);
        EXPECT_EQ(blankRows(frontPicture()), 0) << "rows without text after " << step << " wheel steps";
    }
    const PixelSurface end = frontPicture();
    keep(caseName(list) + "-end.png");
    EXPECT_GT(differing(first, end, ListsPresetLeft, ListsTop, 200, ListsBottom - ListsTop), 0);
    wheelDown(1);
    EXPECT_EQ(differing(end, frontPicture(), ListsPresetLeft, ListsTop, ListsPresetRight - ListsPresetLeft,
                        ListsBottom - ListsTop),
              0)
        << "at its end the list scrolls no further";
    EXPECT_EQ(pickedAt(ListsBottom - ListsRow / 2), std::to_string(bank) + " " + std::to_string(list.kept - 1));
}

INSTANTIATE_TEST_SUITE_P(Lists, EditorPresetManagerScrolledList, ::testing::ValuesIn(ScrolledLists), testName);

// Rows scrolled up under the "Presets" heading are cut at the list's top, and names as wide as
// the list allows are cut at its scroll bar: at every wheel step the heading and the scroll bar
// look as they do over a bank of short names scrolled as far. The scroll bar compared is the
// strip the scroller stands in, whose marks (arrows and thumb) are found in the picture there.
TEST_F(EditorPresetManagerLists, ScrolledRowsStayUnderTheHeadingAndClearOfTheScrollBar)
{
    // Names as wide as a row may hold, and narrow ones.
    storeBanks({{"Wide", 45, "WWWWWWWWWWWWWWWWWWWWWWWWW%d"}, {"Narrow", 45, "i%d"}});
    ASSERT_NO_FATAL_FAILURE(openManager());
    const double scrollerLeft = ListsPresetRight - ListsScrollerWidth;
    const auto scrolled = [&](int bank, int steps) {
        pickBank(bank);
        const std::string over = point(ListsPresetLeft + 40, ListsTop + 3 * ListsRow);
        std::vector<std::string> lines{"move " + over};
        for (int i = 0; i < 12; ++i)
            lines.push_back("wheel 1 " + over);
        lines.push_back("frames 2");
        run(lines);
        wheelDown(steps);
        return frontPicture();
    };

    // The scroller of the wide bank's rows: as wide as the strip, and drawn inside it.
    scrolled(FirstSharedBankRow, 1);
    const std::string scroller = presetList + ".scroller-v";
    std::string width;
    ASSERT_TRUE(probeAttr(scroller, "width", width));
    EXPECT_EQ(std::atof(width.c_str()), ListsScrollerWidth);
    const PixelBox marks = drawnBox(scroller);
    ASSERT_FALSE(marks.empty()) << "the scroller draws nothing";
    EXPECT_GE(marks.left, scrollerLeft * scale);
    EXPECT_LE(marks.right, ListsPresetRight * scale);
    // From the upper arrow at its top to the lower arrow at its bottom.
    EXPECT_GE(marks.top, ListsTop * scale);
    EXPECT_LT(marks.top, (ListsTop + ListsScrollerWidth) * scale);
    EXPECT_LE(marks.bottom, ListsBottom * scale);
    EXPECT_GT(marks.bottom, (ListsBottom - ListsScrollerWidth) * scale);

    for (int steps = 1; steps <= 6; ++steps) {
        SCOPED_TRACE(std::to_string(steps) + " wheel steps");
        const PixelSurface wide = scrolled(FirstSharedBankRow, steps);
        const PixelSurface narrow = scrolled(FirstSharedBankRow + 1, steps);
        EXPECT_GT(differing(wide, narrow, ListsPresetLeft, ListsTop, scrollerLeft - ListsPresetLeft,
                            ListsBottom - ListsTop),
                  0)
            << "the two banks' rows differ";
        EXPECT_EQ(differing(wide, narrow, ListsPresetLeft, ListsHeadingTop, ListsPresetRight - ListsPresetLeft,
                            ListsTop - ListsHeadingTop),
                  0)
            << "the heading";
        EXPECT_EQ(differing(wide, narrow, scrollerLeft, ListsTop, ListsScrollerWidth, ListsBottom - ListsTop), 0)
            << "the scroll bar";
        if (steps == 3)
            keep("wide-names-scrolled.png");
    }
}

// A bank made by "+" and named holds no preset: its list shows "<no items>" in its first row, and
// that row is not drawn selected; the bank row above it is.
TEST_F(EditorPresetManagerLists, ANewBanksEmptyPresetListShowsNoItemsAndSelectsNothing)
{
    ASSERT_NO_FATAL_FAILURE(openManager());
    clickAt(4 + 14, ListsButtonsY);
    run({"key E", "key m", "key p", "key t", "key y", "key return", "frames 4", "move " + point(ListsBankX, 350),
         "frames 2"});
    const PixelSurface picture = frontPicture();
    keep("new-bank.png");
    const double firstRow = ListsTop;
    EXPECT_GT(inColour(picture, "Selection", 0, ListsTop + 2 * ListsRow, 200, ListsRow), 100)
        << "the new bank is the selected row";
    EXPECT_GT(ink(picture, ListsPresetLeft, firstRow, 200, ListsRow), 20) << "the first row shows a text";
    EXPECT_EQ(inColour(picture, "Selection", ListsPresetLeft, firstRow, ListsPresetRight - ListsPresetLeft,
                       ListsBottom - firstRow),
              0)
        << "no preset row is drawn selected";
}

// The longest bank the product reads, a list of 100,000 rows and a longer one.
const LongList LaidOutLists[] = {
    {"bank at the bound", RowSource::StoredBank, CAudioPresetBank::MaxPresetCount, CAudioPresetBank::MaxPresetCount},
    {"100000 factory names", RowSource::FactoryNames, CValueList::MaxItemCount, CValueList::MaxItemCount},
    {"100001 factory names", RowSource::FactoryNames, CValueList::MaxItemCount + 1, CValueList::MaxItemCount},
};

// A long list opens in the preset list as cheaply as a short one: what the list lays out is what
// shows of it and a few screens around it, not a line per row, and what it keeps per row is a
// little more than the row's text (the list held a laid-out line of glyphs per row, over 1.4 KB a
// row, before). The pool allocator grows its chunks from malloc and keeps them, so malloc's count
// of bytes in use after the pick bounds what the pick needed at its peak. A list longer than a
// list may be keeps its first rows and says so in one log line; its last kept row is the end.
class EditorPresetManagerLaidOutList : public EditorPresetManagerLongList { };

TEST_P(EditorPresetManagerLaidOutList, OpensLayingOutOnlyWhatShows)
{
    const int shownRows = static_cast<int>((ListsBottom - ListsTop) / ListsRow) + 1;
    const LongList& list = GetParam();
    const int bank = openLongList(list);
    ASSERT_FALSE(HasFatalFailure());
    const std::string cut = "A list of " + std::to_string(list.count) + " items shows its first " +
                            std::to_string(CValueList::MaxItemCount) + ".";
    loggedLines(cut);
    const struct mallinfo2 before = mallinfo2();
    pickBank(bank);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(loggedLines(cut), list.count > list.kept ? 1 : 0) << cut;
    Layout now = layout();
    EXPECT_EQ(now.paragraphs, list.kept);
    EXPECT_LE(now.laidOut, 3 * shownRows + 2) << "rows laid out";
    EXPECT_EQ(now.lines, now.laidOut);
    if (testsupport::AllocationCounter::isActive()) {
        const double perRow = (static_cast<double>(after.uordblks) - static_cast<double>(before.uordblks) +
                               static_cast<double>(after.hblkhd) - static_cast<double>(before.hblkhd)) /
                              list.kept;
        EXPECT_LT(perRow, 800.0) << "bytes per row";
    }
    // Scrolled to its middle and its end, it lays out what shows there instead, and draws it.
    for (int steps : {5, 5}) {
        wheelDown(steps);
        now = layout();
        EXPECT_GT(now.laidOut, 0);
        EXPECT_LE(now.laidOut, 3 * shownRows + 2) << "rows laid out after the wheel";
        EXPECT_EQ(blankRows(frontPicture()), 0) << "rows without text after the wheel";
    }
    EXPECT_EQ(pickedAt(ListsBottom - ListsRow / 2), std::to_string(bank) + " " + std::to_string(list.kept - 1));
}

INSTANTIATE_TEST_SUITE_P(Lists, EditorPresetManagerLaidOutList, ::testing::ValuesIn(LaidOutLists), testName);

} // namespace
} // namespace dravelhost::test
