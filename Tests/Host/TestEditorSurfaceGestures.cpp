// The product's equalizer edited with injected input on an instance the host made: the wheel over
// a band, the right button's type list, the double-click that adds and switches off a band, the
// Ctrl sweep and the frame band's frequency read-out, each read back from the engine's values.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "SurfaceEditorTest.h"

#include "WindowSystem.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace dravelhost::test {
namespace {

constexpr const char* GesturesFreqReadout = "ui.main-window.band-frame.freq";

class EditorSurfaceGestures : public SurfaceEditorTest {
protected:
    explicit EditorSurfaceGestures(const char* bundle = DRAVEL_TEST_PRODUCT_PROBE_BUNDLE)
        : SurfaceEditorTest("dravel-surface-gestures", bundle)
    {
    }
    // The base's `at`, under a name the tests' own `at` variables leave visible.
    static std::string point(double x, double y) { return at(x, y); }
    // The band's marker in script units.
    std::string marker(int index)
    {
        const DravelSurfaceBandState state = band(index);
        EXPECT_EQ(state.found, 1) << index;
        return point((state.surfaceX + state.markerX) / scale, (state.surfaceY + state.markerY) / scale);
    }
    // A point of the drawing area at that frequency, a quarter of the height down (+4.5 dB), in
    // script units: no band sits there by default.
    std::string emptyAt(double freq)
    {
        const DravelSurfaceBandState state = band(0);
        const double x = state.areaX + state.areaWidth * std::log(freq / SurfaceMinFreq) /
                                           std::log(SurfaceMaxFreq / SurfaceMinFreq);
        const double y = state.areaY + state.areaHeight * 0.25;
        return point((state.surfaceX + x) / scale, (state.surfaceY + y) / scale);
    }
    void switchOn(int index)
    {
        ASSERT_TRUE(write("mode", index, 1.0));
        session->advanceFrames(4);
    }
    void doubleClick(const std::string& at)
    {
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "press L " + at + " 2",
             "release L " + at, "frames 4", "move " + restPoint(), "frames 2"});
    }
};

TEST_F(EditorSurfaceGestures, TheWheelStepsTheHoveredBandsBandwidth)
{
    switchOn(2);
    const std::string at = marker(2);
    run({"move " + at, "frames 2"});
    ASSERT_EQ(group(2).hovered, 2);
    const double start = group(2).bw, neighbour = group(1).bw;
    const int undoStart = band(2).undoEntries;

    // Each turn is one step of the same size whatever the device reports: up twice, down twice.
    run({"wheel 1 " + at, "frames 2"});
    const double up = group(2).bw;
    EXPECT_GT(std::fabs(up - start), 1e-3) << start;
    EXPECT_EQ(band(2).undoEntries, undoStart + 1);
    // Named for what the wheel changed, with the channel group it changed in.
    EXPECT_STREQ(band(2).lastUndo, "Bandwidth change (STEREO)");
    run({"wheel 3 " + at, "frames 2"});
    const double upTwice = group(2).bw;
    EXPECT_GT((upTwice - up) * (up - start), 0.0) << start << " " << up << " " << upTwice;
    run({"wheel -1 " + at, "frames 2"});
    EXPECT_NEAR(group(2).bw, up, 1e-6);
    run({"wheel -1 " + at, "frames 2"});
    EXPECT_NEAR(group(2).bw, start, 1e-6);
    // A run of turns joins the step its first turn made.
    EXPECT_EQ(band(2).undoEntries, undoStart + 1);
    // Only the hovered band.
    EXPECT_NEAR(group(1).bw, neighbour, 1e-9);
}

TEST_F(EditorSurfaceGestures, TheRightButtonsListSetsTheType)
{
    switchOn(2);
    const std::string at = marker(2);
    const size_t windows = windowCount();
    run({"move " + at, "frames 1", "press R " + at, "release R " + at, "frames 4"});
    ASSERT_EQ(windowCount(), windows + 1) << "the type list opens";
    EXPECT_EQ(band(2).selected, 1);

    // The list holds the eleven types from "Off" on, rows of one height: "Hi-shelf" is the fourth.
    double left = 0, top = 0;
    frontOrigin(left, top);
    const lumo::NativeWindow* list = EditorSession::windowSystem().orderedWindows().front();
    const double width = list->frame().width, height = list->frame().height;
    const double row = height / 11.0;
    const std::string hiShelf = point(left + width / 2.0, top + row * 3.5);
    run({"move " + hiShelf, "frames 1", "press L " + hiShelf, "release L " + hiShelf, "frames 4"});
    EXPECT_EQ(windowCount(), windows) << "the list closes";
    EXPECT_EQ(band(2).mode, 3.0);
    EXPECT_NEAR(band(2).freq, 500.0, 1e-9) << "the band stays where it was";
}

TEST_F(EditorSurfaceGestures, TheProductAddsNoBandByDoubleClick)
{
    ASSERT_EQ(group(0).count, 5);
    const int undoStart = band(0).undoEntries;
    doubleClick(emptyAt(5000.0));
    EXPECT_EQ(group(0).count, 5);
    EXPECT_EQ(band(0).drawnCount, 5);
    EXPECT_EQ(band(0).undoEntries, undoStart);
}

// The product's description with adding by double-click on (the surface reads the switch once, at
// its start).
class EditorSurfaceGesturesDblClick : public EditorSurfaceGestures {
protected:
    EditorSurfaceGesturesDblClick() : EditorSurfaceGestures(DRAVEL_TEST_PRODUCT_DBLCLICK_BUNDLE) { }
};

TEST_F(EditorSurfaceGesturesDblClick, DoubleClicksAddABandAndSwitchItOff)
{
    ASSERT_EQ(group(0).count, 5);
    const int undoStart = band(0).undoEntries;
    doubleClick(emptyAt(5000.0));
    ASSERT_EQ(group(0).count, 6);
    const DravelSurfaceGroupState added = group(5);
    EXPECT_EQ(added.mode, 1.0) << "Peaking between 100 and 7000 Hz";
    const DravelSurfaceBandState shown = band(5);
    ASSERT_EQ(shown.found, 1);
    EXPECT_EQ(shown.drawnCount, 6);
    const double pixel = std::pow(SurfaceMaxFreq / SurfaceMinFreq, 1.0 / shown.areaWidth);
    EXPECT_LT(std::fabs(std::log(shown.freq / 5000.0)), std::log(pixel)) << shown.freq;
    EXPECT_EQ(shown.undoEntries, undoStart + 1);
    EXPECT_EQ(std::string(shown.lastUndo).rfind("Control point add", 0), 0u) << shown.lastUndo;

    doubleClick(marker(5));
    const DravelSurfaceGroupState off = group(5);
    EXPECT_EQ(group(0).count, 6) << "switched off, not removed";
    EXPECT_EQ(off.mode, 0.0);
    EXPECT_EQ(off.prevMode, 1.0);
    EXPECT_NEAR(off.freq, shown.freq, 1e-9);
}

TEST_F(EditorSurfaceGestures, ACtrlSweepLeavesNothingBehind)
{
    const std::string at = emptyAt(1000.0);
    const int undoStart = band(0).undoEntries;
    // The editor's Ctrl is the Command modifier: the Control key with the left button is its right
    // button.
    run({"move " + at, "frames 1", "press L " + at + " cmd", "frames 2"});
    const DravelSurfaceGroupState held = group(0);
    ASSERT_EQ(held.sweeping, 1);
    ASSERT_GE(held.sweepGroups, 1);
    int groups[32] = {};
    auto list = fixtureEntry<DravelSurfaceSweepGroupsProc>(DRAVEL_SURFACE_SWEEP_GROUPS);
    ASSERT_NE(list, nullptr);
    const int groupCount = list(session->instance()->editor(), groups, 32);
    ASSERT_EQ(groupCount, held.sweepGroups);
    for (int i = 0; i < groupCount; ++i) {
        SCOPED_TRACE(groups[i]);
        const DravelSurfaceGroupState inGroup = group(0, groups[i]);
        EXPECT_EQ(inGroup.typeTen, 1) << "one temporary band";
        EXPECT_EQ(inGroup.count, 6);
    }

    run({"move " + emptyAt(2000.0), "frames 2", "release L " + emptyAt(2000.0), "frames 4"});
    EXPECT_EQ(group(0).sweeping, 0);
    for (int i = 0; i < groupCount; ++i) {
        SCOPED_TRACE(groups[i]);
        const DravelSurfaceGroupState after = group(0, groups[i]);
        EXPECT_EQ(after.typeTen, 0);
        EXPECT_EQ(after.count, 5);
    }
    EXPECT_EQ(band(0).undoEntries, undoStart) << band(0).lastUndo;
}

// The side buttons step the hovered band's type (5 forward, 4 back) and wrap; a run of clicks is
// one undo step, named for what they change.
TEST_F(EditorSurfaceGestures, TheSideButtonsStepTheHoveredBandsType)
{
    switchOn(2);
    const std::string at = marker(2);
    run({"move " + at, "frames 2"});
    ASSERT_EQ(group(2).hovered, 2);
    const int undoStart = band(2).undoEntries;
    const struct {
        const char* button;
        double mode;
    } clicks[] = {{"5", 2.0}, {"4", 1.0}, {"4", 0.0}, {"4", 10.0}, {"5", 0.0}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(::testing::Message() << "button " << click.button << " to " << click.mode);
        run({std::string("press ") + click.button + " " + at, std::string("release ") + click.button + " " + at,
             "frames 2"});
        EXPECT_EQ(band(2).mode, click.mode);
        EXPECT_EQ(band(2).undoEntries, undoStart + 1);
        EXPECT_STREQ(band(2).lastUndo, "Filter type change (STEREO)");
    }
    EXPECT_EQ(band(1).mode, 0.0) << "only the hovered band";
}

TEST_F(EditorSurfaceGestures, TypingAFrequencyMovesTheSelectedBand)
{
    switchOn(2);
    const std::string at = marker(2);
    run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4", "move " + restPoint(),
         "frames 2"});
    ASSERT_EQ(band(2).selected, 1);
    ASSERT_NEAR(band(2).freq, 500.0, 1e-9);
    ASSERT_EQ(attr(GesturesFreqReadout, "element"), "2");
    const int undoStart = band(2).undoEntries;

    double rect[4] = {};
    auto where = fixtureEntry<DravelSurfaceViewRectProc>(DRAVEL_SURFACE_VIEW_RECT);
    ASSERT_TRUE(where != nullptr && where(session->instance()->editor(), GesturesFreqReadout, rect));
    const std::string box = point((rect[0] + rect[2] - 2.0) / scale, (rect[1] + rect[3] / 2.0) / scale);
    Lines lines = {"move " + box, "press L " + box, "release L " + box, "frames 2"};
    for (int i = 0; i < 12; ++i)
        lines.push_back("key backspace");
    for (const char c : std::string("1000"))
        lines.push_back(std::string("key ") + c);
    // Return ends the entry: the box keeps no second line and the value goes out at once.
    lines.push_back("key return");
    lines.push_back("frames 4");
    run(lines);
    EXPECT_NEAR(band(2).freq, 1000.0, 1e-6);
    EXPECT_EQ(band(2).undoEntries, undoStart + 1);
    // The step is named after the band parameter the read-out wrote.
    EXPECT_STREQ(band(2).lastUndo, "EQ frequency change (STEREO)");
    EXPECT_EQ(attr(GesturesFreqReadout, "title"), "1.00k");
    EXPECT_NEAR(band(1).freq, 125.0, 1e-9) << "only the selected band";
}

} // namespace
} // namespace dravelhost::test
