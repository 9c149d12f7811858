// The product editor's gate-threshold slider driven by injected pointer input only: the handle
// follows the pointer one to one, the gesture reaches the host as one Touch, values and one
// Release, and the pointer is put back on the spot of the handle where it was grabbed.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"
#include "MainWindowBoxes.h"

#include "EditorSession.h"
#include "WindowSystem.h"

#include <cmath>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The gate panel's slider in the main window, in units from its top-left corner; its handle is 16
// units long and travels the rest of the slider's width.
constexpr double SliderLeft = mainwindow::GateSlider.left;
constexpr double SliderTop = mainwindow::GateSlider.top;
constexpr double SliderHeight = mainwindow::GateSlider.height;
constexpr double HandleLength = 16.0;
constexpr double SliderTravel = mainwindow::GateSlider.width - HandleLength;

class EditorSliders : public ProductControlsTest {
protected:
    EditorSliders() : ProductControlsTest("dravel-editor-sliders") { }

    // The handle's centre for a normalised value, as the slider places it.
    static double handleX(double value)
    {
        return SliderLeft + std::round(0.5 * HandleLength + value * SliderTravel);
    }
    static double handleY() { return SliderTop + std::round(SliderHeight * 0.5); }

    static std::string at(double x, double y) { return std::to_string(x) + " " + std::to_string(y); }
};

// A drag of 44 units moves the threshold by 44 units of its travel, as one gesture on "GatThrs";
// after the release the last warp puts the pointer back where it let go, which is the grabbed
// spot of the handle.
TEST_F(EditorSliders, TheGateSliderFollowsThePointerAndReturnsItToTheGrabSpot)
{
    const double before = normalized("GatThrs");
    ASSERT_GT(before, 0.0);
    ASSERT_LT(before, 1.0);
    const double x = handleX(before) + 2.0, y = handleY() - 1.0;
    PointerDevice& pointer = EditorSession::windowSystem().pointer();
    log.clear();
    run({"move " + at(x, y), "frames 1", "press L " + at(x, y), "frames 1", "move " + at(x + 20.0, y), "frames 1",
         "move " + at(x + 44.0, y), "frames 1"});
    const NativePoint letGo = pointer.location();
    pointer.clearCalls();
    run({"release L " + at(x + 44.0, y), "frames 4"});
    EXPECT_NEAR(normalized("GatThrs"), before + 44.0 / SliderTravel, 1e-6);
    EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), (std::vector<std::string>{"Parameter.Touch(GatThrs)"}));
    EXPECT_EQ(log.linesStartingWith("Parameter.Release"), (std::vector<std::string>{"Parameter.Release(GatThrs)"}));
    EXPECT_FALSE(log.linesStartingWith("Parameter.SetNormalizedValue").empty());

    PointerCall lastWarp;
    bool warped = false;
    for (const PointerCall& call : pointer.calls())
        if (call.kind == PointerCall::Warp) {
            lastWarp = call;
            warped = true;
        }
    ASSERT_TRUE(warped);
    EXPECT_NEAR(lastWarp.location.x, letGo.x, 1e-6);
    EXPECT_NEAR(lastWarp.location.y, letGo.y, 1e-6);
    EXPECT_TRUE(pointer.isCursorVisible());

    // A press beside the handle does not jump.
    log.clear();
    run({"move " + at(SliderLeft + 2.0, y), "press L " + at(SliderLeft + 2.0, y), "move " + at(SliderLeft + 40.0, y),
         "release L " + at(SliderLeft + 40.0, y), "frames 2", "move " + restPoint(), "frames 2"});
    EXPECT_NEAR(normalized("GatThrs"), before + 44.0 / SliderTravel, 1e-6);
    EXPECT_TRUE(log.linesStartingWith("Parameter.Touch").empty());
}

} // namespace
} // namespace dravelhost::test
