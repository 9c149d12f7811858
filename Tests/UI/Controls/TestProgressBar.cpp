// The progress window from the fixture's "ui:progress-bar" template, opened under a view of a
// headless window: where it opens and what it is told, the bar widths, and the event pump of a
// progress report (at most ten events, waiting while paused, cancelled when the last window
// closes, the window released under the report).
#include "CProgressBar.h"
#include "EditorHelpersFixture.h"

namespace lumo::helperstest {
namespace {

// Opens a progress window under a view and reports progress to it while queued callbacks act as
// the user. A report of current progress runs queued events before it returns, so the tests post
// their callbacks first and then make the report that executes them. Most tests that post
// callbacks pump the loop beforehand, so that events left over from opening neither use up a
// report's allowance nor disturb the order. The main window, its opener view and its position come
// from the set-up.
class ProgressBarTest : public EditorHelpersTest {
protected:
    void SetUp() override
    {
        EditorHelpersTest::SetUp();
        registerCreator("test:progress-bar", &CProgressBar::create, &CProgressBar::registerHandlers);
        window = open(ui, "test:status-window", "status");
        ASSERT_NE(window, nullptr) << ::testing::PrintToString(lastError);
        givePalette(window);
        opener = dynamic_cast<CView*>(window->findObject(CString(".window-status")));
        ASSERT_NE(opener, nullptr);
        CObject* renderer = window->findObject(CString(".window-renderer"));
        ASSERT_NE(renderer, nullptr);
        // The position of the opener's window, which a new progress window must take over as its
        // "window-x" and "window-y".
        renderer->setAttribute(CString("actual-x"), 120.0, false);
        renderer->setAttribute(CString("actual-y"), 80.0, false);
        console.take();
    }

    // A failed opening is recorded with its error lines and leaves null, so callers assert the
    // result.
    CProgressBar* openBar(bool pause = true, bool overall = true)
    {
        CProgressBar* bar = nullptr;
        const long error = CProgressBar::createProgressBar(opener, bar, CString("Analysing"), pause, overall);
        EXPECT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
        return bar;
    }

    static std::string fillWidth(CProgressBar* bar, const char* path)
    {
        return attr(bar->findObject(CString(path)), "width");
    }

    CView* window = nullptr;
    CView* opener = nullptr;
};

TEST_F(ProgressBarTest, OpensUnderTheOpenerAtItsWindowsPosition)
{
    // The two flags differ, so swapping them on the way to the attributes would show.
    CProgressBar* bar = openBar(true, false);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getParent(), opener);
    EXPECT_EQ(str(bar->getName()), "progress-bar");
    EXPECT_EQ(attr(bar, "title"), "Analysing");
    EXPECT_EQ(attr(bar, "opener"), str(opener->getFullName()));
    EXPECT_EQ(bar->getDoubleAttribute(CString("window-x")), 120.0);
    EXPECT_EQ(bar->getDoubleAttribute(CString("window-y")), 80.0);
    EXPECT_EQ(bar->getIntAttribute(CString("do-show-pause-button")), 1);
    EXPECT_EQ(bar->getIntAttribute(CString("do-show-overall-progress")), 0);
    EXPECT_FALSE(bar->getIsCancelled());
    EXPECT_FALSE(bar->getIsPaused());

    ASSERT_EQ(bar->setCaption(CString("Step 2")), 0);
    EXPECT_EQ(attr(bar, "current-caption"), "Step 2");
}

TEST_F(ProgressBarTest, OpeningWithoutTheOpenersWindowLeavesThePointer)
{
    window->setAttribute(CString("window"), CString(), false);
    // An arbitrary non-null value that is only compared and never followed. It reveals any write
    // to the pointer, including one that sets it to null.
    CProgressBar* untouched = reinterpret_cast<CProgressBar*>(this);
    const long error = CProgressBar::createProgressBar(opener, untouched, CString("x"), false, false);
    const Lines lines = errorLines(error);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("Object name attribute 'window' cannot be empty."), std::string::npos)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(untouched, reinterpret_cast<CProgressBar*>(this));
    // The failure must not leave a half-made window under the opener either.
    EXPECT_EQ(opener->findObject(CString(".progress-bar")), nullptr);

    // Now the attribute is filled but names nothing, which gives a different error from the empty
    // one.
    window->setAttribute(CString("window"), CString("ui.nowhere"), false);
    const Lines missing = errorLines(CProgressBar::createProgressBar(opener, untouched, CString("x"), false, false));
    ASSERT_FALSE(missing.empty());
    EXPECT_NE(missing.front().find("refers to a non-existent object 'ui.nowhere'"), std::string::npos)
        << ::testing::PrintToString(missing);
    EXPECT_EQ(untouched, reinterpret_cast<CProgressBar*>(this));
}

TEST_F(ProgressBarTest, WidthsHaveFourDecimalsAndValuesOutsideTheRangeStay)
{
    const struct {
        double fraction;
        const char* width;
    } cases[] = {{0.0, "0.0000%"},   {1.0, "100.0000%"},   {0.5, "50.0000%"},   {0.123456789, "12.3457%"},
                 {1.5, "150.0000%"}, {-0.25, "-25.0000%"}, {0.000004, "0.0004%"}, {0.0000004, "0.0000%"}};
    CProgressBar* bar = openBar();
    ASSERT_NE(bar, nullptr);
    // The width is the fraction times 100, rounded to four decimals: 0.123456789 gives "12.3457%",
    // and 0.0000004 vanishes into "0.0000%". Nothing is clamped, so 1.5 gives "150.0000%" for both
    // bars.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(str(CProgressBar::widthText(c.fraction)), c.width);
        ASSERT_EQ(bar->setCurrentProgress(c.fraction), 0);
        EXPECT_EQ(fillWidth(bar, ".bars.current.fill"), c.width);
        ASSERT_EQ(bar->setOverallProgress(c.fraction), 0);
        EXPECT_EQ(fillWidth(bar, ".bars.overall.fill"), c.width);
    }
}

TEST_F(ProgressBarTest, AReportPumpsAtMostTenEventsAndTheOverallBarNone)
{
    CProgressBar* bar = openBar();
    ASSERT_NE(bar, nullptr);
    loop.pump();
    int ran = 0;
    // More events than one report may run: the first current report takes ten and the second the
    // remaining five, while the overall report before them takes none.
    for (int i = 0; i < 15; ++i)
        loop.post([&] { ++ran; });
    ASSERT_EQ(bar->setOverallProgress(0.5), 0);
    EXPECT_EQ(ran, 0);
    ASSERT_EQ(bar->setCurrentProgress(0.25), 0);
    EXPECT_EQ(ran, CProgressBar::MaxPumpedEvents);
    ASSERT_EQ(bar->setCurrentProgress(0.5), 0);
    EXPECT_EQ(ran, 15);
    EXPECT_FALSE(bar->getIsCancelled());
}

TEST_F(ProgressBarTest, PauseWaitsInsideTheReportUntilResumedOrCancelled)
{
    CProgressBar* bar = openBar();
    ASSERT_NE(bar, nullptr);
    loop.pump();

    // Pause pressed twice: the report waits for the second press, then goes on.
    ASSERT_EQ(bar->runEvent(CString("progress-pause")), 0);
    EXPECT_TRUE(bar->getIsPaused());
    std::vector<std::string> order;
    // All three callbacks run inside one report: the first while it is paused, the second ends the
    // pause, and the third shows that the report goes on with the queue.
    loop.post([&] { order.push_back("tick"); });
    loop.post([&] {
        order.push_back("resume");
        EXPECT_EQ(bar->runEvent(CString("progress-pause")), 0);
    });
    loop.post([&] { order.push_back("after"); });
    // Does not return while the window is paused, so without the resume posted above the test
    // would hang here.
    ASSERT_EQ(bar->setCurrentProgress(0.3), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"tick", "resume", "after"}));
    EXPECT_FALSE(bar->getIsPaused());
    EXPECT_FALSE(bar->getIsCancelled());

    // Cancel while paused ends the pause and the pending report returns.
    ASSERT_EQ(bar->onPause(), 0);
    // Posted before the report, since once it waits only a queued event can end the pause.
    loop.post([&] { EXPECT_EQ(bar->runEvent(CString("progress-cancel")), 0); });
    ASSERT_EQ(bar->setCurrentProgress(0.4), 0);
    EXPECT_TRUE(bar->getIsCancelled());
    EXPECT_FALSE(bar->getIsPaused());
    // The bar shows the new value even though this report ended in a cancel.
    EXPECT_EQ(fillWidth(bar, ".bars.current.fill"), "40.0000%");
}

TEST_F(ProgressBarTest, TheLastWindowClosingCancelsEvenWhilePaused)
{
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused);
        CProgressBar* bar = openBar();
        ASSERT_NE(bar, nullptr);
        loop.pump();
        if (paused)
            bar->onPause();
        CWindowRenderer* renderers[] = {rendererOf(window), rendererOf(bar)};
        ASSERT_NE(renderers[0], nullptr);
        ASSERT_NE(renderers[1], nullptr);
        // Exactly two windows are open, so marking both as closing leaves none.
        ASSERT_EQ(manager->getWindowNames().getCount(), 2);
        // The callback refers to the local array, which works because the report below runs it
        // while the array still exists.
        loop.post([&] {
            for (CWindowRenderer* w : renderers)
                w->setIsClosePending(true);
        });
        ASSERT_EQ(bar->setCurrentProgress(0.6), 0);
        EXPECT_TRUE(bar->getIsCancelled());
        EXPECT_FALSE(bar->getIsPaused());
        // The main window serves both rounds, and a flag left set would carry over into the
        // second.
        for (CWindowRenderer* w : renderers)
            w->setIsClosePending(false);
        bar->release();
    }
}

TEST_F(ProgressBarTest, AWindowReleasedDuringTheReportIsNotTouchedAgain)
{
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused);
        CProgressBar* bar = openBar();
        ASSERT_NE(bar, nullptr);
        loop.pump();
        // Taken before the release, because afterwards the window can no longer be asked for it.
        // The flag can still be read once the window is gone.
        CProgressBar::CReleasedFlag released = bar->getReleasedFlag();
        EXPECT_FALSE(released->load());
        if (paused)
            bar->onPause();
        // The window goes away in the middle of its own report, which must then notice the flag,
        // stop waiting if paused, and return 0 without using the window.
        loop.post([&] { bar->release(); });
        ASSERT_EQ(bar->setCurrentProgress(0.7), 0);
        EXPECT_TRUE(released->load());
        // Looked up through the opener, as the bar pointer is no longer valid here. The name must
        // also be free for the next round.
        EXPECT_EQ(opener->findObject(CString(".progress-bar")), nullptr);
    }
}

} // namespace
} // namespace lumo::helperstest
