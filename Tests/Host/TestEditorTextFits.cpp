// Every window and pop-up of the product's editor, opened as a user opens it (presses where the
// buttons are drawn, at 100 % and at 150 %), shows its captions and one-line texts whole, and the
// clicks on the way log nothing that reports no fault: a click in the bank list, a click beside a
// confirmation window, a second A·B press.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "LogCapture.h"
#include "MainWindowBoxes.h"
#include "bundle/BenchProbe.h"
#include "bundle/TextFitProbe.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// Places inside the windows, in units from their top-left corners.
// The preset manager (640 x 360): list rows 17 apart from 52 down; the buttons' row centred 16 up
// from the bottom, the banks' "+" and delete at the left, the presets' from x 256.
constexpr double FitsListFirstRow = 52, FitsListRowStep = 17, FitsButtonsFromBottom = 16;
constexpr double FitsBankAddX = 18, FitsBankDeleteX = 50;
constexpr double FitsPresetAddX = 256 + 18, FitsPresetDeleteX = 256 + 50, FitsPresetUpdateX = 256 + 96;
constexpr double FitsPresetDefaultX = 256 + 336;
// A confirmation (360 x 160): its Cancel button.
constexpr double FitsCancelX = 260 + 45, FitsCancelFromBottom = 20;
// The spectrum settings: the spectrum type's element and the Presets button.
constexpr double FitsSpectrumTypeX = 144 + 60, FitsSpectrumTypeY = 64 + 11;
constexpr double FitsSpectrumPresetsX = 272 + 36, FitsSpectrumPresetsY = 32 + 12;

// The log lines of the faults this test looks for.
const char* const FitsQuietLog[] = {"Run-time template '' does not exist.", "Target object not found", "Range not found"};

class EditorTextFits : public ProbedPopupTest {
protected:
    EditorTextFits() : ProbedPopupTest("dravel-text-fits") { }

    std::string units(double x, double y) const
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g %g", x * scale, y * scale);
        return text;
    }

    void clickAt(const std::string& at, const char* button = "L")
    {
        run({"move " + at, "frames 1", std::string("press ") + button + " " + at,
             std::string("release ") + button + " " + at, "wait 300"});
    }

    // A click at the centre of a box of the main window.
    void press(const Box& box, const char* button = "L") { clickAt(units(box.centreX(), box.centreY()), button); }

    // A click at a point of the window in front, in units from its top-left corner.
    void pressFront(double x, double y)
    {
        double left = 0, top = 0;
        frontOrigin(left, top);
        char text[64];
        std::snprintf(text, sizeof text, "%g %g", left + x * scale, top + y * scale);
        clickAt(text);
    }

    // The window in front, in units.
    NativeRect frontFrame() const
    {
        NativeRect frame = EditorSession::windowSystem().orderedWindows().front()->frame();
        frame.width /= scale;
        frame.height /= scale;
        return frame;
    }

    // Its close button, at the right end of its title bar.
    void closeFront()
    {
        const size_t before = windowCount();
        pressFront(frontFrame().width - 14, 12);
        EXPECT_EQ(windowCount(), before - 1) << "closed by its close button";
    }

    // A click where the main window shows nothing to press: a drop-down in front closes.
    void pressAside() { clickAt(units(mainwindow::RestX, mainwindow::RestY)); }

    // Every text of the open windows that does not show whole, one line each.
    std::vector<std::string> cutTexts()
    {
        auto probe = fixtureEntry<DravelProductCutTextsProc>(DRAVEL_PRODUCT_CUT_TEXTS);
        std::vector<std::string> lines;
        static char text[16384];
        text[0] = 0;
        if (probe == nullptr || !probe(session->instance()->editor(), text, sizeof text))
            return {"no probe"};
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The windows open now show every text whole; opened counts the windows checked.
    void expectWhole(const char* what, size_t windows)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(windowCount(), windows) << "the window is open";
        EXPECT_EQ(cutTexts(), std::vector<std::string>());
        ++checked;
    }

    // The walk through every window at the current scale.
    void walkEveryWindow()
    {
        expectWhole("main window, Type 1", 1);
        press(mainwindow::ModeItem);
        expectWhole("main window, Type 2", 1);
        press(mainwindow::ModeItem);

        press(mainwindow::QuickPresets);
        expectWhole("quick preset menu", 2);
        // "Factory ROM" opens its presets beside the banks.
        pressFront(40, 8 + 17);
        expectWhole("factory presets", 3);
        pressAside();
        press(mainwindow::inside(mainwindow::CabSelector, 44, 0, 190, 24));
        expectWhole("impulse drop-down", 2);
        pressAside();
        press(mainwindow::RezuzeMode);
        expectWhole("tube stage drop-down", 2);
        pressAside();
        // The copy window of the selected band's frequency: band 2 selected by a click on its marker.
        clickAt(units(132, 111));
        press(mainwindow::BandFreq, "R");
        expectWhole("copy window", 2);
        pressAside();
        ASSERT_EQ(windowCount(), 1u);

        press(mainwindow::WhatsNewButton);
        expectWhole("What's new", 2);
        closeFront();
        press(mainwindow::SettingsButton);
        expectWhole("settings", 2);
        closeFront();

        // The preset manager: a new bank (its name editor opens), a preset in it (its name editor
        // too), and each of the four confirmations, the last left by a click beside it.
        press(mainwindow::ManagerButton);
        expectWhole("preset manager", 2);
        const double buttons = frontFrame().height - FitsButtonsFromBottom;
        pressFront(FitsBankAddX, buttons);
        expectWhole("bank name editor", 3);
        run({"key return", "frames 4"});
        pressFront(FitsPresetAddX, buttons);
        run({"frames 6"});
        expectWhole("preset name editor", 3);
        run({"key return", "frames 4"});
        for (const double x : {FitsBankDeleteX, FitsPresetDeleteX, FitsPresetUpdateX, FitsPresetDefaultX}) {
            pressFront(x, buttons);
            expectWhole("confirmation", 3);
            if (x == FitsPresetDefaultX)
                pressFront(-40, 40);
            pressFront(FitsCancelX, frontFrame().height - FitsCancelFromBottom);
            EXPECT_EQ(windowCount(), 2u) << "Cancel closed the confirmation";
        }
        // Two clicks on the selected bank, the second on the selected row: the name editor opens
        // after its delay.
        pressFront(60, FitsListFirstRow + 2 * FitsListRowStep);
        pressFront(60, FitsListFirstRow + 2 * FitsListRowStep);
        run({"wait 700"});
        EXPECT_EQ(windowCount(), 3u) << "the click on the selected bank, and a wait, open its name editor";
        run({"key escape", "frames 4"});
        closeFront();

        // The spectrum settings, a type drop-down and "Spectrum Mode Presets".
        press(mainwindow::SpectrumSettingsButton);
        expectWhole("spectrum settings", 2);
        pressFront(FitsSpectrumTypeX, FitsSpectrumTypeY);
        expectWhole("spectrum type drop-down", 3);
        pressFront(FitsSpectrumTypeX, FitsSpectrumTypeY);
        ASSERT_EQ(windowCount(), 2u);
        pressFront(FitsSpectrumPresetsX, FitsSpectrumPresetsY);
        expectWhole("Spectrum Mode Presets", 3);
        closeFront();
        closeFront();

        // A second A·B press, a frame after the first.
        press(mainwindow::ABButton);
        press(mainwindow::ABButton);
    }

    size_t checked = 0;
};

struct TextFitsScale {
    const char* stored;
    double scale;
};

const TextFitsScale TextFitsScales[] = {{"1.0", 1.0}, {"1.5", 1.5}};

TEST_F(EditorTextFits, EveryWindowShowsItsTextsWholeAndTheClicksLogNoFault)
{
    for (const TextFitsScale& s : TextFitsScales) {
        SCOPED_TRACE(s.stored);
        LogCapture capture;
        ASSERT_TRUE(capture.start());
        ASSERT_NO_FATAL_FAILURE(reopenAt(s.stored));
        ASSERT_EQ(scale, s.scale);
        checked = 0;
        walkEveryWindow();
        std::vector<std::string> faults;
        for (const std::string& line : capture.finish())
            for (const char* fault : FitsQuietLog)
                if (line.find(fault) != std::string::npos)
                    faults.push_back(line);
        EXPECT_EQ(faults, std::vector<std::string>());
        EXPECT_EQ(checked, 19u);
    }
}

// The screen's pixels inside a box of the window in front (units from its top-left corner) that
// stand off the box's face, and the box around them in pixels (left, top, right, bottom). The face
// of each pixel row is the row's leftmost pixel (faces shade from top to bottom); with light the
// pixels must be light too, like text on a list.
struct FitsInk {
    int count = 0;
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

FitsInk fitsInk(const Box& box, double scale, bool light)
{
    const WindowSystem& system = EditorSession::windowSystem();
    const NativeRect frame = system.orderedWindows().front()->frame();
    const double x0 = frame.x, y0 = system.flipY(frame.y + frame.height);
    const PixelSurface screen = composeMainDisplay(system);
    FitsInk ink;
    for (int y = static_cast<int>(y0 + box.top * scale); y < static_cast<int>(y0 + (box.top + box.height) * scale); ++y)
        for (int x = static_cast<int>(x0 + box.left * scale); x < static_cast<int>(x0 + (box.left + box.width) * scale);
             ++x) {
            const std::uint8_t* p = screen.pixelAt(x, y);
            const std::uint8_t* face = screen.pixelAt(static_cast<int>(x0 + box.left * scale), y);
            int off = 0;
            for (int c = 0; c < 3; ++c)
                off = std::max(off, std::abs(static_cast<int>(p[c]) - static_cast<int>(face[c])));
            if (off <= 25 || (light && std::max({p[0], p[1], p[2]}) < 150))
                continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

// The preset manager's two delete buttons, titled with the grave accent, draw the minus sign
// beside the "+": a bar across the middle of the button, not a tick at the top of the line.
TEST_F(EditorTextFits, TheDeleteButtonsDrawAMinusBesideThePlus)
{
    press(mainwindow::ManagerButton);
    ASSERT_EQ(windowCount(), 2u);
    const double buttonsTop = frontFrame().height - 32 + 4;
    for (const double left : {36.0, 256.0 + 36.0}) {
        SCOPED_TRACE(left);
        // Inside the button's border.
        const Box inner{left + 3, buttonsTop + 3, 28 - 6, 24 - 6};
        const FitsInk ink = fitsInk(inner, scale, false);
        ASSERT_GT(ink.count, 0);
        const NativeRect frame = EditorSession::windowSystem().orderedWindows().front()->frame();
        const double middle = EditorSession::windowSystem().flipY(frame.y + frame.height) + (buttonsTop + 12) * scale;
        EXPECT_GE(ink.right - ink.left + 1, 8) << "a bar";
        EXPECT_LE(ink.bottom - ink.top + 1, 4) << "a bar";
        EXPECT_NEAR((ink.top + ink.bottom) * 0.5, middle, 2.5) << "across the middle";
    }
}

// A hovered row of the quick preset menu keeps its sub-list arrow: the arrow takes the text's
// colour, not the hover colour its row is filled with; the row below, not hovered, shows it too.
TEST_F(EditorTextFits, AHoveredRowOfTheQuickPresetMenuShowsItsArrow)
{
    press(mainwindow::QuickPresets);
    ASSERT_EQ(windowCount(), 2u);
    double left = 0, top = 0;
    frontOrigin(left, top);
    // Rest on the first row ("Session Bank"): the list's rows are 17 high from the window's top.
    run({"move " + std::to_string(left + 40) + " " + std::to_string(top + 8), "frames 2"});
    const double width = frontFrame().width;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        // The arrow stands at the list's right end, inside the window's 6-unit margin.
        const FitsInk ink = fitsInk(Box{width - 6 - 24, 17.0 * row + 2, 24, 13}, scale, true);
        EXPECT_GE(ink.count, 15) << "the arrow is drawn in the text's colour";
    }
}

// What's new lists versions and their changes, none of which opens a sub-list: its rows carry no
// sub-list arrow at their right end, where an arrow ran into the last word of a wrapped line.
TEST_F(EditorTextFits, WhatsNewRowsCarryNoSubListArrows)
{
    press(mainwindow::WhatsNewButton);
    ASSERT_EQ(windowCount(), 2u);
    // The first rows ("[B]Version 2.3, ...[/B]", "Added gate module.") end well left of the list's
    // right end (the window's 6-unit margin and the 10-unit scroller): nothing is drawn there.
    const double right = frontFrame().width - 6 - 10;
    const FitsInk ink = fitsInk(Box{right - 30, 24 + 4, 30, 2 * 17}, scale, true);
    EXPECT_EQ(ink.count, 0);
}

} // namespace
} // namespace dravelhost::test
