// The product editor's cabinet and reverb panel, driven by injected pointer input only: each click
// is checked through the engine's values as the host reads them, the host's recorded gesture
// calls and the pixels the editor draws.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"

#include "EditorPictureBox.h"
#include "LogCapture.h"
#include "SnapshotFolder.h"
#include "ViewSnapshot.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
using Lines = std::vector<std::string>;

// Where the panel's controls lie in the main window, in units from its top-left corner.
constexpr Box CabinetSwitch{16, 238, 80, 24};
constexpr Box ReverbSwitch{16, 270, 80, 24};
constexpr Box Selector{104, 238, 360, 60};
constexpr Box PrevButton{342, 238, 24, 24};
constexpr Box NextButton{370, 238, 24, 24};
constexpr Box StatusView{104, 270, 360, 24};

class CabinetPanel : public ProductControlsTest {
protected:
    CabinetPanel() : ProductControlsTest("dravel-cabinet-panel") { }

    // The engine's value of a host parameter, as its text.
    std::string shown(const char* id) { return EditorSessionTest::shown(session->instance()->parameters(), id); }

    // A few audio blocks: the engine loads the impulse a block asks for (the host renders, so the
    // block waits for it) and writes the load's status, which the editor then shows.
    void processBlocks()
    {
        std::vector<float> left(512), right(512), outLeft(512), outRight(512);
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(session->instance()->process(inputs, outputs, 512));
        session->advanceFrames(20);
    }
};

// The reverb switch shows the engine's off state and turns it on in one gesture: one Touch, one
// value and one Release for "RevEnab" and no other parameter; the button takes its active look.
TEST_F(CabinetPanel, AClickOnTheReverbSwitchWritesReverbEnableInOneGesture)
{
    ASSERT_EQ(normalized("RevEnab"), 0.0);
    const double cabinetBefore = normalized("CabEnab");
    const PixelSurface before = picture();
    log.clear();
    click(ReverbSwitch);
    EXPECT_EQ(normalized("RevEnab"), 1.0);
    EXPECT_EQ(normalized("CabEnab"), cabinetBefore);
    EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines{"Parameter.Touch(RevEnab)"});
    EXPECT_EQ(log.linesStartingWith("Parameter.Release"), Lines{"Parameter.Release(RevEnab)"});
    const Lines written = log.linesStartingWith("Parameter.SetNormalizedValue");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], "Parameter.SetNormalizedValue(RevEnab, 1)");
    const PixelSurface after = picture();
    ASSERT_TRUE(after.writePng(testsupport::snapshotPath("CabinetPanel", "reverb-on.png")));
    EXPECT_GT(changedPixels(before, after, ReverbSwitch, scale), 0);

    // A second click turns it off again, again as one gesture.
    log.clear();
    click(ReverbSwitch);
    EXPECT_EQ(normalized("RevEnab"), 0.0);
    EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines{"Parameter.Touch(RevEnab)"});
    EXPECT_EQ(log.linesStartingWith("Parameter.Release"), Lines{"Parameter.Release(RevEnab)"});
}

// "next" from the default impulse (id 1, "Cab B - Beta52 Bright") reaches the one after it in name
// order, id 3 ("Cab B - SM57 Off Axis"); "previous" comes back to id 1. After pumping, the
// drop-down and the status view show id 1 exactly as they did when the editor opened on it.
TEST_F(CabinetPanel, NextAndPreviousStepTheCabinetIndexInNameOrder)
{
    ASSERT_EQ(shown("CabIndx"), "1");
    processBlocks();
    const PixelSurface first = picture();
    ASSERT_TRUE(first.writePng(testsupport::snapshotPath("CabinetPanel", "first.png")));
    click(NextButton);
    processBlocks();
    EXPECT_EQ(shown("CabIndx"), "3");
    const PixelSurface third = picture();
    ASSERT_TRUE(third.writePng(testsupport::snapshotPath("CabinetPanel", "next.png")));
    // The drop-down's title names the new impulse, and the status its load.
    EXPECT_GT(changedPixels(first, third, Selector, scale), 0);
    EXPECT_GT(changedPixels(first, third, StatusView, scale), 0);

    click(PrevButton);
    processBlocks();
    EXPECT_EQ(shown("CabIndx"), "1");
    const PixelSurface back = picture();
    ASSERT_TRUE(back.writePng(testsupport::snapshotPath("CabinetPanel", "previous.png")));
    EXPECT_EQ(changedPixels(first, back, Selector, scale), 0);
    // Nothing outside the panel moved on the way.
    EXPECT_EQ(changedPixels(first, back, Box{0, 0, 480, 646}, scale), 0);
}

// With the cabinet switched off the state switch disables the selector: it dims, and its "next"
// button no longer steps the index. Switching the cabinet back on enables it again.
TEST_F(CabinetPanel, TheCabinetSwitchDisablesTheSelectorThroughTheStateSwitch)
{
    ASSERT_EQ(normalized("CabEnab"), 1.0);
    const PixelSurface enabled = picture();
    log.clear();
    click(CabinetSwitch);
    EXPECT_EQ(normalized("CabEnab"), 0.0);
    EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines{"Parameter.Touch(CabEnab)"});
    EXPECT_EQ(log.linesStartingWith("Parameter.Release"), Lines{"Parameter.Release(CabEnab)"});
    const PixelSurface disabled = picture();
    ASSERT_TRUE(disabled.writePng(testsupport::snapshotPath("CabinetPanel", "cabinet-off.png")));
    EXPECT_GT(changedPixels(enabled, disabled, Selector, scale), 0);

    log.clear();
    click(NextButton);
    EXPECT_EQ(shown("CabIndx"), "1");
    EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines());

    click(CabinetSwitch);
    EXPECT_EQ(normalized("CabEnab"), 1.0);
    click(NextButton);
    EXPECT_EQ(shown("CabIndx"), "3");
}

} // namespace
} // namespace dravelhost::test
