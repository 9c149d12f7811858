// The scroller bar over a scrollable list of the text view tests: it follows the list's window,
// draws its thumb at least 40 pixels long, moves the list with the wheel, pages on a track
// press (at once, then after the hold time at the paging rate, on the manual clock, until the
// thumb covers the pointer), scrolls continuously from "scroll-start", keeps the real window
// inside an enlarged thumb, and hides its parent when everything is visible.
#include "CHIDInfo.h"
#include "CScrollerBar.h"
#include "CUpdateTimer.h"
#include "CViewArea.h"
#include "CViewState.h"
#include "TextViewSupport.h"

namespace lumo::textviewtest {
namespace {

// A bar whose description body holds its scroll timer at 40 frames a second, as the editor's
// scroller template does.
class CScrollerBarWithTimer : public CScrollerBar {
public:
    static CObject* create() { return new CScrollerBarWithTimer; }
    long initAttrs() override
    {
        if (long error = CScrollerBar::initAttrs())
            return error;
        CObject* made = nullptr;
        if (long error = createChild(made, CString(CUpdateTimer::Tag), CString("scroll-timer"), false, nullptr, nullptr))
            return error;
        return made->setAttribute(CString("fps"), 40.0, true);
    }
};

class ScrollerBarTest : public TextViewTest {
protected:
    void SetUp() override
    {
        TextViewTest::SetUp();
        registerCreator("test:scroller-bar", &CScrollerBarWithTimer::create, &CScrollerBar::registerHandlers);
        ASSERT_NE(openWindow(), nullptr);
    }

    // A list of items in a 100-high scrollable view, a 10 × 100 vertical scroller over it whose
    // bar pages as the product's do, and the bar's scroll timer at 40 frames a second.
    CScrollerBar* scrolledList(int items, viewtest::Attrs more = {})
    {
        CFixtureDynList* source = makeDynList();
        for (int i = 0; i < items; ++i)
            source->lists[0].emplace_back("Item " + std::to_string(i));
        list = makeTextView("test:tv-list", "list", {{"text-source", "ui.list"}, {"is-scrollable", "true"}, {"height", "100"}});
        EXPECT_NE(list, nullptr) << ::testing::PrintToString(lastError);
        if (list == nullptr)
            return nullptr;
        track = makeObject(list, "test:input-view", "scroller-v",
                           {{"placement", "overlay"}, {"width", "10"}, {"height", "100"}, {"scrolled-view", "^"}});
        EXPECT_NE(track, nullptr) << ::testing::PrintToString(lastError);
        if (track == nullptr)
            return nullptr;
        EXPECT_NE(makeObject(track, CViewState::Tag, "state-shown",
                             {{"state-name", "shown"}, {"state-attrs", "width"}, {"width", "10"}}),
                  nullptr);
        viewtest::Attrs attrs = {{"placement", "overlay"}, {"width", "full"}, {"height", "full"},
                                 {"is-vertical", "true"}, {"is-resizeable", "false"}, {"scroll-fast-fps", "8"},
                                 {"scroll-frame-size", "0.9"}, {"scroll-hold-time", "0.2"},
                                 {"scroll-screens-per-second", "4"}, {"scroll-step-size", "0.1"},
                                 {"scroll-timer", ".scroll-timer"}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        auto* bar = dynamic_cast<CScrollerBar*>(makeObject(track, "test:scroller-bar", "bar", attrs));
        EXPECT_NE(bar, nullptr) << ::testing::PrintToString(lastError);
        if (bar == nullptr)
            return nullptr;
        layout();
        EXPECT_EQ(bar->updateScroller(), 0);
        return bar;
    }

    double viewRatio() const { return list->getViewArea()->getValue(CViewArea::VirtualRatioY); }
    double viewOffset() const { return list->getViewArea()->getValue(CViewArea::VirtualOffsetY); }

    static long mouse(CScrollerBar* bar, const char* event, double x, double y, viewtest::Attrs flags = {})
    {
        CObject::CAttributeMap params;
        params[CString("x")] = x;
        params[CString("y")] = y;
        for (const auto& [name, value] : flags)
            params[CString(name)] = CString(value);
        return bar->runEvent(CString(event), params);
    }

    CRecordingTextView* list = nullptr;
    CObject* track = nullptr;
};

// The bar follows the list's window; a window shorter than 40 pixels of the bar is drawn 40
// pixels long, and the hit areas cover the drawn thumb.
TEST_F(ScrollerBarTest, FollowsTheViewAndDrawsAtLeastFortyPixels)
{
    CScrollerBar* bar = scrolledList(200);
    ASSERT_NE(bar, nullptr);
    const double length = bar->getLength();
    ASSERT_GT(length, 50.0);
    ASSERT_LT(viewRatio(), 40.0 / length);
    EXPECT_DOUBLE_EQ(bar->getRatio(), viewRatio());
    EXPECT_DOUBLE_EQ(bar->getOffset(), 0.0);
    EXPECT_NEAR(bar->getShownLength() * length, 40.0, 1e-9);
    const CRectangle& body = bar->getHitArea(CScrollerBar::AreaBody);
    EXPECT_NEAR(body.y, 0.0, 1e-9);
    EXPECT_NEAR(body.height, 40.0, 1e-9);
    EXPECT_TRUE(track->getBoolAttribute(CString("is-hidden")) == false);
}

// A wheel step of 1 moves the window a tenth towards the start, -1 towards the end, written to
// the list's "offset-y" and held within 0 .. 1 - ratio.
TEST_F(ScrollerBarTest, TheWheelMovesTheListByATenth)
{
    CScrollerBar* bar = scrolledList(60);
    ASSERT_NE(bar, nullptr);
    const double ratio = bar->getRatio();
    ASSERT_LT(ratio, 0.5);
    CObject::CAttributeMap params;
    params[CString("delta")] = -1.0;
    ASSERT_EQ(bar->runEvent(CString("mouse-wheel"), params), 0);
    EXPECT_NEAR(bar->getOffset(), 0.1, 1e-6);
    EXPECT_NEAR(list->getDoubleAttribute(CString("offset-y")), 0.1, 1e-6);
    params[CString("delta")] = 1.0;
    ASSERT_EQ(bar->runEvent(CString("mouse-wheel"), params), 0);
    ASSERT_EQ(bar->runEvent(CString("mouse-wheel"), params), 0);
    EXPECT_DOUBLE_EQ(bar->getOffset(), 0.0);
    params[CString("delta")] = -30.0;
    ASSERT_EQ(bar->runEvent(CString("mouse-wheel"), params), 0);
    EXPECT_NEAR(bar->getOffset(), 1.0 - ratio, 1e-6);
    layout();
    EXPECT_NEAR(viewOffset(), 1.0 - ratio, 1e-6);
}

// A press on the track below the thumb pages 0.9 of the window at once; holding it pages again
// only after 0.2 s and then 8 times a second, until the thumb covers the pointer; the release
// stops it.
TEST_F(ScrollerBarTest, HoldingTheTrackPagesOnTheManualClock)
{
    CScrollerBar* bar = scrolledList(200);
    ASSERT_NE(bar, nullptr);
    const double ratio = bar->getRatio();
    const double page = 0.9 * ratio;
    const double length = bar->getLength();
    // The pointer at 90 % of the bar, far beyond the thumb.
    ASSERT_EQ(mouse(bar, "mouse-press", 5.0, 0.9 * length), 0);
    EXPECT_EQ(bar->getDraggedArea(), CScrollerBar::AreaNone);
    EXPECT_TRUE(bar->getIsAutoScroll());
    EXPECT_NEAR(bar->getOffset(), page, 1e-6);

    // Within the hold time nothing more happens.
    for (int i = 0; i < 7; ++i)
        advanceMs(25);
    EXPECT_NEAR(bar->getOffset(), page, 1e-6);
    // Past it, one page; then the next only 1/8 s later.
    advanceMs(50);
    EXPECT_NEAR(bar->getOffset(), 2.0 * page, 1e-6);
    for (int i = 0; i < 4; ++i)
        advanceMs(25);
    EXPECT_NEAR(bar->getOffset(), 2.0 * page, 1e-6);
    advanceMs(25);
    EXPECT_NEAR(bar->getOffset(), 3.0 * page, 1e-6);

    // Held long enough, it stops where the window covers the pointer's place.
    for (int i = 0; i < 400; ++i)
        advanceMs(25);
    EXPECT_TRUE(bar->getIsAutoScroll());
    EXPECT_LE(bar->getOffset(), 0.9);
    EXPECT_GE(bar->getOffset() + bar->getRatio(), 0.9);
    EXPECT_LT(bar->getOffset() + bar->getRatio(), 0.9 + page + 1e-6);
    const double stopped = bar->getOffset();
    ASSERT_EQ(mouse(bar, "mouse-release", 5.0, 0.9 * length), 0);
    EXPECT_FALSE(bar->getIsAutoScroll());
    for (int i = 0; i < 20; ++i)
        advanceMs(25);
    EXPECT_DOUBLE_EQ(bar->getOffset(), stopped);
    layout();
    EXPECT_NEAR(viewOffset(), stopped, 1e-6);
}

// A gesture ends at its release wherever that comes: as a cancel (released over another view), or
// lost, when the next move or wheel step names no held button (63). A thumb drag stops where its
// last held move left the list and a held track press stops paging; moves without a button then
// scroll nothing, and the wheel scrolls again.
TEST_F(ScrollerBarTest, AGestureEndsAtACancelOrAtAMoveWithoutItsButton)
{
    constexpr int NoButton = 63;
    CScrollerBar* bar = scrolledList(200);
    ASSERT_NE(bar, nullptr);
    const double length = bar->getLength();
    const double ratio = bar->getRatio();
    CHIDInfo* hid = bar->getHIDInfo();
    ASSERT_NE(hid, nullptr);
    const auto event = [&](const char* name, double y, int button, double delta = 0.0) {
        hid->x = hid->lastX = 5.0;
        hid->y = hid->lastY = y;
        CObject::CAttributeMap params;
        params[CString("x")] = 5.0;
        params[CString("y")] = y;
        params[CString("button")] = button;
        if (delta != 0.0)
            params[CString("delta")] = delta;
        return bar->runEvent(CString(name), params);
    };
    const struct {
        const char* name;
        const char* ending;
        double scrolled; // what the ending event itself scrolls
    } cases[] = {
        {"cancel", "mouse-cancel", 0.0},
        {"move without a button", "mouse-move", 0.0},
        {"wheel without a button", "mouse-wheel", 0.1}, // a step of -1: a tenth towards the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(bar->setScrollOffset(0.0, true, true), 0);
        const double top = bar->getHitArea(CScrollerBar::AreaBody).y;

        // The thumb dragged 20 pixels down, then the gesture ends 40 pixels further.
        ASSERT_EQ(event("mouse-press", top + 5.0, 'L'), 0);
        ASSERT_EQ(event("mouse-move", top + 25.0, 'L'), 0);
        const double dragged = bar->getOffset();
        EXPECT_GT(dragged, 0.0);
        ASSERT_EQ(event(c.ending, top + 65.0, NoButton, -1.0), 0);
        EXPECT_EQ(bar->getDraggedArea(), CScrollerBar::AreaNone);
        EXPECT_NEAR(bar->getOffset(), dragged + c.scrolled, 1e-9);
        ASSERT_EQ(event("mouse-move", top + 85.0, NoButton), 0);
        ASSERT_EQ(event("mouse-move", top + 5.0, NoButton), 0);
        EXPECT_NEAR(bar->getOffset(), dragged + c.scrolled, 1e-9) << "hovering scrolls";
        ASSERT_EQ(event("mouse-wheel", top + 5.0, NoButton, 1.0), 0);
        EXPECT_NEAR(bar->getOffset(), std::max(0.0, dragged + c.scrolled - 0.1), 1e-9) << "the wheel does nothing";

        // A held press on the track beyond the thumb pages once, then the gesture ends.
        ASSERT_EQ(bar->setScrollOffset(0.0, true, true), 0);
        ASSERT_EQ(event("mouse-press", 0.9 * length, 'L'), 0);
        ASSERT_TRUE(bar->getIsAutoScroll());
        ASSERT_EQ(event(c.ending, 0.9 * length, NoButton, -1.0), 0);
        EXPECT_FALSE(bar->getIsAutoScroll());
        const double paged = bar->getOffset();
        EXPECT_NEAR(paged, 0.9 * ratio + c.scrolled, 1e-6);
        for (int i = 0; i < 20; ++i)
            advanceMs(25);
        EXPECT_NEAR(bar->getOffset(), paged, 1e-6) << "paging goes on after the gesture ended";
    }
}

// "scroll-start" (an arrow button) moves a tenth of the window at once, then after the hold time
// four windows a second: a tenth per 25 ms tick; "scroll-stop" ends it.
TEST_F(ScrollerBarTest, AnArrowScrollsContinuouslyAfterTheHoldTime)
{
    CScrollerBar* bar = scrolledList(200);
    ASSERT_NE(bar, nullptr);
    const double ratio = bar->getRatio();
    CObject::CAttributeMap params;
    params[CString("delta")] = 1.0;
    ASSERT_EQ(bar->runEvent(CString("scroll-start"), params), 0);
    EXPECT_NEAR(bar->getOffset(), 0.1 * ratio, 1e-6);
    for (int i = 0; i < 8; ++i)
        advanceMs(25);
    EXPECT_NEAR(bar->getOffset(), 0.1 * ratio, 1e-6);
    advanceMs(25);
    EXPECT_NEAR(bar->getOffset(), 0.2 * ratio, 1e-6);
    advanceMs(25);
    EXPECT_NEAR(bar->getOffset(), 0.3 * ratio, 1e-6);
    ASSERT_EQ(bar->runEvent(CString("scroll-stop")), 0);
    advanceMs(25);
    EXPECT_NEAR(bar->getOffset(), 0.3 * ratio, 1e-6);
}

// With a thumb enlarged to 40 pixels the drawn thumb moves at half the speed of the window, the
// window always staying inside it, and both reach the ends together.
TEST_F(ScrollerBarTest, TheEnlargedThumbKeepsTheWindowInside)
{
    CScrollerBar* bar = scrolledList(200);
    ASSERT_NE(bar, nullptr);
    const double ratio = bar->getRatio();
    ASSERT_GT(bar->getShownLength(), ratio);
    for (int step = 1; step <= 40; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(bar->setScrollOffset(step * 0.025, true, true), 0);
        EXPECT_GE(bar->getOffset(), bar->getShownOffset() - 1e-6);
        EXPECT_LE(bar->getOffset() + bar->getRatio(), bar->getShownOffset() + bar->getShownLength() + 1e-6);
    }
    EXPECT_NEAR(bar->getOffset(), 1.0 - ratio, 1e-6);
    EXPECT_NEAR(bar->getShownOffset() + bar->getShownLength(), 1.0, 1e-6);
    // Back to the start: the thumb follows down to 0.
    ASSERT_EQ(bar->setScrollOffset(-1.0, true, true), 0);
    EXPECT_DOUBLE_EQ(bar->getOffset(), 0.0);
    EXPECT_DOUBLE_EQ(bar->getShownOffset(), 0.0);
}

// Everything visible: the offset is 0 and the parent's "shown" state is cleared; content that
// needs scrolling sets it.
TEST_F(ScrollerBarTest, ShownOnlyWhileThereIsSomethingToScroll)
{
    CScrollerBar* bar = scrolledList(60);
    ASSERT_NE(bar, nullptr);
    auto* parent = dynamic_cast<CView*>(track);
    ASSERT_NE(parent, nullptr);
    EXPECT_TRUE(parent->getIsStateSet(CString("shown")));
    ASSERT_EQ(bar->setScrollRatio(1.0, 0, true), 0);
    EXPECT_DOUBLE_EQ(bar->getRatio(), 1.0);
    EXPECT_DOUBLE_EQ(bar->getOffset(), 0.0);
    EXPECT_FALSE(parent->getIsStateSet(CString("shown")));
}

// With snapshots a double-click switches to the other remembered window (the whole content at
// first) and back; without them it is a press like any other.
TEST_F(ScrollerBarTest, ADoubleClickSwitchesSnapshots)
{
    CScrollerBar* bar = scrolledList(60, {{"is-snapshots-enabled", "true"}});
    ASSERT_NE(bar, nullptr);
    const double ratio = bar->getRatio();
    ASSERT_EQ(bar->setScrollOffset(0.3, true, true), 0);
    layout();
    ASSERT_EQ(mouse(bar, "mouse-press", 5.0, 1.0, {{"is-double-click", "true"}}), 0);
    EXPECT_EQ(bar->getDraggedArea(), CScrollerBar::AreaNone);
    EXPECT_NEAR(bar->getSnapshot(0).offset, 0.3, 1e-6);
    EXPECT_NEAR(bar->getSnapshot(0).ratio, ratio, 1e-6);
    EXPECT_DOUBLE_EQ(list->getDoubleAttribute(CString("offset-y")), 0.0);
    EXPECT_DOUBLE_EQ(list->getDoubleAttribute(CString("ratio-y")), 1.0);
    ASSERT_EQ(mouse(bar, "mouse-release", 5.0, 1.0), 0);
    ASSERT_EQ(mouse(bar, "mouse-press", 5.0, 1.0, {{"is-double-click", "true"}}), 0);
    EXPECT_NEAR(list->getDoubleAttribute(CString("offset-y")), 0.3, 1e-6);
    EXPECT_NEAR(list->getDoubleAttribute(CString("ratio-y")), ratio, 1e-6);
}

} // namespace
} // namespace lumo::textviewtest
