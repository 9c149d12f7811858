// The product's version history in the host, opened as its title-bar button opens it and then
// driven by injected input only: the history is longer than its box, so its vertical scroller
// shows part of it; a wheel step moves it down, no further than its end, and a press on the
// scroller's track above the thumb pages it back.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include <cstdlib>
#include <string>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The history fills the 360 × 300 window below its 24-unit title bar, inside a frame of 6 units
// left and right and 4 top and bottom; its scroller is the rightmost 22 units, its track between
// two arrow buttons 22 units high.
constexpr double WhatsNewTextX = 120;
constexpr double WhatsNewTextY = 100;
constexpr double WhatsNewTrackX = 360 - 6 - 11;
constexpr double WhatsNewTrackTop = 24 + 4 + 22;

class EditorWhatsNew : public ProbedPopupTest {
protected:
    EditorWhatsNew() : ProbedPopupTest("dravel-whats-new") { }

    // The history's attribute as a number; 0 while it is missing (the offset is written first
    // by a scroll).
    double number(const char* name)
    {
        std::string value;
        probeAttr(history, name, value);
        return std::atof(value.c_str());
    }

    std::string history;
};

TEST_F(EditorWhatsNew, TheHistoryScrollsByWheelAndByItsScrollerTrack)
{
    std::string popup;
    ASSERT_NO_FATAL_FAILURE(openPopup("ui:win-whatsnew", "", ".content.history.scroller-v.bar", "is-vertical", popup));
    history = popup + ".content.history";
    const double ratio = number("ratio-y");
    ASSERT_GT(ratio, 0.0);
    ASSERT_LT(ratio, 1.0) << "the history overflows its box";
    EXPECT_EQ(number("offset-y"), 0.0);

    // A wheel step over the text moves it by a tenth through the bar, or to its end when less
    // than a tenth is hidden.
    const double end = 1.0 - ratio;
    const double step = end < 0.1 ? end : 0.1;
    const std::string text = at(WhatsNewTextX, WhatsNewTextY);
    run({"move " + text, "wheel -1 " + text, "frames 2"});
    EXPECT_NEAR(number("offset-y"), step, 1e-4);

    // A press on the track above the thumb pages back by 0.9 of what the box shows, no further
    // than the start.
    const std::string high = at(WhatsNewTrackX, WhatsNewTrackTop + 4);
    run({"move " + high, "press L " + high, "release L " + high, "frames 2"});
    const double back = step - 0.9 * ratio;
    EXPECT_NEAR(number("offset-y"), back > 0.0 ? back : 0.0, 1e-4);
}

} // namespace
} // namespace dravelhost::test
