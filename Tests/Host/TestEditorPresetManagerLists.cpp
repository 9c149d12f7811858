// The product's preset manager over long and empty lists, driven by injected input and read from
// its window's pixels: a list of thousands of rows scrolls by the wheel to its last row and draws
// it (the row a click there picks is the last preset); a bank of 100,000 presets opens laying
// out only what shows; the list of a new bank shows "<no items>" and selects nothing.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "AllocationCounter.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CPresetManager.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "SnapshotFolder.h"
#include "ViewSnapshot.h"
#include "bundle/ListProbe.h"

#include <cstdio>
#include <malloc.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The manager's parts in units from its window's top-left corner: the two lists below their
// 20-unit headings, under the 24-unit title bar, and the preset buttons along the bottom.
constexpr double ListsTitle = 24;
constexpr double ListsHeadingTop = ListsTitle;
constexpr double ListsTop = ListsTitle + 20;
constexpr double ListsBottom = 360 - 32;
constexpr double ListsBankX = 100;
constexpr double ListsPresetLeft = 256;
constexpr double ListsPresetRight = 640;
constexpr double ListsScrollerWidth = 10;
constexpr double ListsRow = 17;
constexpr double ListsPresetSaveX = 432 + 22;
constexpr double ListsButtonsY = ListsBottom + 4 + 12;

class EditorPresetManagerLists : public ProbedPopupTest {
protected:
    EditorPresetManagerLists() : ProbedPopupTest("dravel-preset-manager-lists") { }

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

    // Opens the manager by its button in the main window.
    void openManager()
    {
        const Box& button = mainwindow::ManagerButton;
        const std::string p = std::to_string(button.centreX() * scale) + " " + std::to_string(button.centreY() * scale);
        run({"move " + p, "frames 1", "press L " + p, "release L " + p, "frames 4"});
        ASSERT_EQ(windowCount(), 2u);
        frontOrigin(windowLeft, windowTop);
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

    // Bank row r of the bank list (0 "Session Bank", 1 "Factory ROM", then the shared banks).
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

    PixelSurface shot() const
    {
        return composeView(*EditorSession::windowSystem().orderedWindows().front()->contentView());
    }

    void keep(const char* file) const
    {
        EXPECT_TRUE(writeViewSnapshot(*EditorSession::windowSystem().orderedWindows().front()->contentView(),
                                      testsupport::snapshotPath("PresetManagerLists", file)));
    }

    // A box of the window (units) in window pixels.
    Box pixels(double left, double top, double width, double height) const
    {
        return Box{left, top, width, height};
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

    // Pixels of the window's box (units) that differ between two pictures of it.
    int differing(const PixelSurface& a, const PixelSurface& b, double left, double top, double width,
                  double height) const
    {
        return changedPixels(a, b, Box{left, top, width, height}, scale);
    }

    // The name of the preset a click on the row at y (units) picks, as "Save" writes it.
    std::string savedPresetAt(double y, const char* file)
    {
        clickAt(ListsPresetLeft + 40, y);
        const std::string path = (prefs / file).string();
        run({"choose " + path});
        clickAt(ListsPresetSaveX, ListsButtonsY);
        CAudioPreset preset;
        CString error;
        if (isError(preset.load(CString(path.c_str())), error, true))
            return "error: " + std::string(error.convertToASCII().getASCIIPtr());
        return CPresetManager::extractPresetName(preset.name).convertToASCII().getASCIIPtr();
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

    double windowLeft = 0, windowTop = 0;
};

// 5,000 rows are 85,000 pixels of text, well past what 16-bit coordinates hold: ten wheel steps of
// a tenth of the list each bring its end into view, every row there shows its name, a further
// step changes nothing, and the bottom row is the last preset.
TEST_F(EditorPresetManagerLists, AFiveThousandRowListScrolledByTheWheelToItsEndDrawsItsRows)
{
    storeBanks({{"Big", 5000, "Row %d"}});
    ASSERT_NO_FATAL_FAILURE(openManager());
    pickBank(2);
    const PixelSurface first = shot();
    const int shownRows = static_cast<int>((ListsBottom - ListsTop) / ListsRow);
    for (int step = 1; step <= 10; ++step) {
        wheelDown(1);
        const PixelSurface now = shot();
        int blank = 0;
        for (int row = 0; row < shownRows - 1; ++row)
            blank += ink(now, ListsPresetLeft, ListsTop + 8 + row * ListsRow, 200, ListsRow) < 20 ? 1 : 0;
        EXPECT_EQ(blank, 0) << "rows without text after " << step << " wheel steps";
    }
    const PixelSurface end = shot();
    keep("five-thousand-rows-end.png");
    EXPECT_GT(differing(first, end, ListsPresetLeft, ListsTop, 200, ListsBottom - ListsTop), 0);
    wheelDown(1);
    EXPECT_EQ(differing(end, shot(), ListsPresetLeft, ListsTop, ListsPresetRight - ListsPresetLeft,
                        ListsBottom - ListsTop),
              0)
        << "at its end the list scrolls no further";
    EXPECT_EQ(savedPresetAt(ListsBottom - ListsRow / 2, "last.cpf"), "Row 5000");
}

// Rows scrolled up under the "Presets" heading are cut at the list's top, and names as wide as
// the list allows are cut at its scroll bar: at every wheel step the heading and the scroll bar
// look as they do over a bank of short names scrolled as far.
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
        return shot();
    };
    for (int steps = 1; steps <= 6; ++steps) {
        SCOPED_TRACE(std::to_string(steps) + " wheel steps");
        const PixelSurface wide = scrolled(2, steps);
        const PixelSurface narrow = scrolled(3, steps);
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
    const PixelSurface picture = shot();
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

// A bank of 100,000 presets opens in the preset list as cheaply as a short one: what the list
// lays out is what shows of it and a few screens around it, not a line per row, and what it keeps
// per row is a little more than the row's text (the list held a laid-out line of glyphs per row,
// over 1.4 KB a row, before). The pool allocator grows its chunks from malloc and keeps them, so
// malloc's count of bytes in use after the pick bounds what the pick needed at its peak.
TEST_F(EditorPresetManagerLists, AHundredThousandRowBankOpensLayingOutOnlyWhatShows)
{
    constexpr int Rows = 100000;
    storeBanks({{"Big", Rows, "Row %d"}});
    ASSERT_NO_FATAL_FAILURE(openManager());
    std::string list, value;
    for (int serial = 1; serial < 20 && list.empty(); ++serial) {
        const std::string path =
            "ui.main-window.title-frame.preset-manager-button.popup-" + std::to_string(serial) + ".c.presets.frame.list";
        if (probeAttr(path, "placement", value))
            list = path;
    }
    ASSERT_FALSE(list.empty());
    auto layout = fixtureEntry<DravelListLayoutProc>(DRAVEL_LIST_LAYOUT);
    ASSERT_NE(layout, nullptr);
    const struct mallinfo2 before = mallinfo2();
    pickBank(2);
    const struct mallinfo2 after = mallinfo2();
    int paragraphs = 0, laidOut = 0, lines = 0;
    ASSERT_TRUE(layout(session->instance()->editor(), list.c_str(), &paragraphs, &laidOut, &lines));
    EXPECT_EQ(paragraphs, Rows);
    const int shownRows = static_cast<int>((ListsBottom - ListsTop) / ListsRow) + 1;
    EXPECT_LE(laidOut, 3 * shownRows + 2) << "rows laid out";
    EXPECT_EQ(lines, laidOut);
    if (testsupport::AllocationCounter::isActive()) {
        const double perRow = (static_cast<double>(after.uordblks) - static_cast<double>(before.uordblks) +
                               static_cast<double>(after.hblkhd) - static_cast<double>(before.hblkhd)) /
                              Rows;
        EXPECT_LT(perRow, 800.0) << "bytes per row";
    }
    // Scrolled to its middle and its end, it lays out what shows there instead.
    for (int steps : {5, 5}) {
        wheelDown(steps);
        ASSERT_TRUE(layout(session->instance()->editor(), list.c_str(), &paragraphs, &laidOut, &lines));
        EXPECT_LE(laidOut, 3 * shownRows + 2) << "rows laid out after the wheel";
    }
    EXPECT_EQ(savedPresetAt(ListsBottom - ListsRow / 2, "last.cpf"), "Row 100000");
}

} // namespace
} // namespace dravelhost::test
