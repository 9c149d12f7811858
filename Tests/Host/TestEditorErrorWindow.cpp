// The product's error window in the host, opened as a view's error report opens it, then driven
// by injected input only: a message longer than the text box scrolls through its vertical
// scroller's bar; the window draws with the palette's colours alone, without a missing colour or
// a wrong colour slot in the log.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

class EditorErrorWindow : public ProbedPopupTest {
protected:
    EditorErrorWindow() : ProbedPopupTest("dravel-error-window") { }

    // The message's scroll offset; 0 until a scroller first writes it.
    double offset()
    {
        std::string value;
        probeAttr(message, "offset-y", value);
        return std::atof(value.c_str());
    }

    void open(const std::string& text)
    {
        std::string popup;
        ASSERT_NO_FATAL_FAILURE(openPopup("ui:win-error-message", "is-popup-toggle-always-create=1;title-message=" + text,
                                          ".content.message", "title", popup));
        message = popup + ".content.message";
    }

    std::string message;
};

TEST_F(EditorErrorWindow, ALongMessageScrollsThroughItsScroller)
{
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "Line " + std::to_string(i) + " of the report.\n";
    ASSERT_NO_FATAL_FAILURE(open(text));
    std::string value;
    ASSERT_TRUE(probeAttr(message + ".scroller-v.bar", "is-vertical", value));
    EXPECT_EQ(offset(), 0.0);

    // A wheel step over the message moves it through its vertical scroller's bar by a tenth, a
    // share of the text the bar shows as its ratio.
    run({"move " + at(100, 60), "wheel -1 " + at(100, 60), "frames 2"});
    EXPECT_NEAR(offset(), 0.1, 1e-4);
    ASSERT_TRUE(probeAttr(message, "ratio-y", value));
    EXPECT_GT(std::atof(value.c_str()), 0.0);
    EXPECT_LT(std::atof(value.c_str()), 1.0);
    run({"wheel -1 " + at(100, 60), "frames 2"});
    EXPECT_NEAR(offset(), 0.2, 1e-4);

    // The window drew with the palette's colours and slots only.
    run({"frames 4"});
    std::vector<std::string> faults;
    for (const std::string& line : complaints.finish())
        if (line.find("Color not found") != std::string::npos || line.find("WRONG SLOT INDEX") != std::string::npos)
            faults.push_back(line);
    ASSERT_TRUE(complaints.start());
    EXPECT_EQ(faults, std::vector<std::string>());
}


// A press on the vertical scroller's track below the thumb pages the message by 0.9 of what it
// shows at once; held, it pages again after the hold time, until the thumb covers the pointer.
TEST_F(EditorErrorWindow, APressOnTheTrackPagesTowardsThePointer)
{
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "Line " + std::to_string(i) + " of the report.\n";
    ASSERT_NO_FATAL_FAILURE(open(text));
    std::string value;
    ASSERT_TRUE(probeAttr(message, "ratio-y", value));
    const double ratio = std::atof(value.c_str());
    ASSERT_GT(ratio, 0.0);
    ASSERT_LT(ratio, 0.3);

    // The track spans the message's visible 100 units less an arrow button of 22 at each end; the
    // pointer stands 48 units down it.
    constexpr double trackX = 360 - 11, trackTop = 24 + 22, trackLength = 100 - 44, pointerY = trackTop + 48;
    const double target = (pointerY - trackTop) / trackLength;
    run({"move " + at(trackX, pointerY), "press L " + at(trackX, pointerY), "frames 1"});
    const double page = 0.9 * ratio;
    EXPECT_NEAR(offset(), page, 1e-4) << "one page at once";
    run({"frames 6"});
    EXPECT_NEAR(offset(), page, 1e-4) << "held for less than the hold time";

    // Held on, it pages until the window covers the pointer, and stays there. The bar pages by
    // the ratio itself, which its text gives to four decimals: each page adds that rounding.
    double expected = page;
    int pages = 1;
    while (expected + ratio < target) {
        expected += page;
        ++pages;
    }
    const double within = 1e-4 + pages * 0.9 * 0.5e-4;
    run({"frames 80"});
    EXPECT_NEAR(offset(), expected, within);
    run({"release L " + at(trackX, pointerY), "frames 2"});
    EXPECT_NEAR(offset(), expected, within);

    // A press above the thumb pages back.
    run({"press L " + at(trackX, trackTop + 2), "release L " + at(trackX, trackTop + 2), "frames 2"});
    EXPECT_NEAR(offset(), expected - page, within + 0.9 * 0.5e-4);
}

// A click on the settings window's "50" retunes the running update timers: the scroll timer of an
// arrow-style scroll ("scroll-start") then ticks every 20 ms of the manual clock, each tick a step
// of 20 ms at four windows per second (0.08 of the window) instead of 25 ms and 0.1. The offsets
// come back as the attribute's text, so the steps are compared as shares of a window with room
// for its rounding.
TEST_F(EditorErrorWindow, AFrameRateClickRetunesTheScrollTimer)
{
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += "Line " + std::to_string(i) + ".\n";
    const auto stepsOf = [&](int waitMs) {
        std::vector<double> steps;
        std::string value;
        EXPECT_TRUE(probeAttr(message, "ratio-y", value));
        const double ratio = std::atof(value.c_str());
        auto start = fixtureEntry<DravelProductRunEventProc>(DRAVEL_PRODUCT_RUN_EVENT);
        EXPECT_TRUE(start(session->instance()->editor(), (message + ".scroller-v.bar").c_str(), "scroll-start", "delta=1"));
        EXPECT_NEAR(offset() / ratio, 0.1, 0.01) << "the first step at once";
        run({"wait 200"}); // the hold time
        for (int i = 0; i < 4; ++i) {
            const double before = offset();
            run({"wait " + std::to_string(waitMs)});
            steps.push_back((offset() - before) / ratio);
        }
        EXPECT_TRUE(start(session->instance()->editor(), (message + ".scroller-v.bar").c_str(), "scroll-stop", ""));
        return steps;
    };

    ASSERT_NO_FATAL_FAILURE(open(text));
    for (double step : stepsOf(25))
        EXPECT_NEAR(step, 0.1, 0.005) << "40 per second";
    run({"move " + at(305, 160), "press L " + at(305, 160), "release L " + at(305, 160), "frames 4"});
    ASSERT_EQ(windowCount(), 1u) << "closed by its Close button";

    // The settings window from the title bar; its rate row's fourth button is "50".
    click(Box{416, 4, 56, 24});
    double x = 0, y = 0;
    frontOrigin(x, y);
    click(Box{x + 116 + 40 * 3, y + 258, 40, 24});
    std::string popup;
    ASSERT_NO_FATAL_FAILURE(openPopup("ui:win-error-message", "is-popup-toggle-always-create=1;title-message=" + text,
                                      ".content.message", "title", popup));
    message = popup + ".content.message";
    for (double step : stepsOf(20))
        EXPECT_NEAR(step, 0.08, 0.005) << "50 per second";
}

} // namespace
} // namespace dravelhost::test
