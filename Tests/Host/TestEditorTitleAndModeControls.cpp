// The product editor's A/B button and amplifier-mode array, driven by injected pointer input only:
// each click is checked through the engine's values as the host reads them, the host's recorded
// gesture calls and the pixels the editor draws.
#include "ProductControlsTest.h"
#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"

namespace dravelhost::test {
namespace {

using namespace lumo;
using Lines = std::vector<std::string>;

// Where the controls lie in the main window, in units from its top-left corner.
constexpr Box ABButton = mainwindow::ABButton;
constexpr Box ABCopy = mainwindow::ABCopy;
constexpr Box TitleReverbSwitch = mainwindow::ReverbSwitch;
constexpr Box ModeItem = mainwindow::ModeItem;

class TitleAndModeControls : public ProductControlsTest {
protected:
    TitleAndModeControls() : ProductControlsTest("dravel-ab-mode") { }
};

// The first A/B click makes B a copy of A (the reverb off in both); the reverb switched on in B is
// off again once A is back and on again with B. Each click redraws the button's labels and the
// copy button's direction, and coming back restores the look exactly.
TEST_F(TitleAndModeControls, TheABClickSwapsTheEngineStatesAndTheLabels)
{
    ASSERT_EQ(normalized("RevEnab"), 0.0);
    const PixelSurface onA = picture();
    ASSERT_TRUE(onA.writePng(testsupport::snapshotPath("ABCompare", "a.png")));
    click(ABButton);
    EXPECT_EQ(normalized("RevEnab"), 0.0);
    const PixelSurface onB = picture();
    ASSERT_TRUE(onB.writePng(testsupport::snapshotPath("ABCompare", "b.png")));
    EXPECT_GT(changedPixels(onA, onB, ABButton, scale), 0);
    EXPECT_GT(changedPixels(onA, onB, ABCopy, scale), 0);

    click(TitleReverbSwitch);
    ASSERT_EQ(normalized("RevEnab"), 1.0);

    click(ABButton);
    EXPECT_EQ(normalized("RevEnab"), 0.0);
    const PixelSurface backOnA = picture();
    EXPECT_EQ(changedPixels(onA, backOnA, ABButton, scale), 0);
    EXPECT_EQ(changedPixels(onA, backOnA, ABCopy, scale), 0);

    click(ABButton);
    EXPECT_EQ(normalized("RevEnab"), 1.0);
    EXPECT_EQ(changedPixels(onB, picture(), ABButton, scale), 0);
}

// The mode array's one element steps "Type 1;Type 2" on a click: each click is one gesture on "Mode"
// that touches no other parameter, and the element's title follows the engine.
TEST_F(TitleAndModeControls, AClickOnTheModeElementStepsTheAmplifierMode)
{
    ASSERT_EQ(normalized("Mode"), 0.0);
    const PixelSurface type1 = picture();
    ASSERT_TRUE(type1.writePng(testsupport::snapshotPath("ABCompare", "mode-type1.png")));
    log.clear();
    click(ModeItem);
    EXPECT_EQ(normalized("Mode"), 1.0);
    expectOneGesture("Mode", "1");
    const PixelSurface type2 = picture();
    ASSERT_TRUE(type2.writePng(testsupport::snapshotPath("ABCompare", "mode-type2.png")));
    EXPECT_GT(changedPixels(type1, type2, ModeItem, scale), 0);

    log.clear();
    click(ModeItem);
    EXPECT_EQ(normalized("Mode"), 0.0);
    expectOneGesture("Mode", "0");
    EXPECT_EQ(changedPixels(type1, picture(), ModeItem, scale), 0);
}

} // namespace
} // namespace dravelhost::test
