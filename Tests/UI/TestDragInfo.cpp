// Cursor control and the drag tracker on the manual pointer state: the pointer in view
// coordinates with its tolerance, warps through the renderer, counted hiding recorded by the
// window system's pointer, delta limits and position clamps, the fine factor with and without
// settings, warps and wraps that give no delta, axis fixing, followers, tablet mode, and the
// response curve with its degenerate settings.
#include "CDragInfo.h"
#include "CDragModifier.h"
#include "CGlobalSettings.h"
#include "ViewTestSupport.h"
#include "WindowRendererFixture.h"

#include <cmath>

namespace lumo::viewtest {
namespace {

using evtest::journal;

class DragInfo : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        system.makeCurrent();
        registerCreator("test:drag-modifier", &CDragModifier::create, &CObject::registerHandlers);
        registerCreator(CGlobalSettings::Tag, &CGlobalSettings::create, &CGlobalSettings::registerHandlers);
        root = makeRoot("root", 400, 300, {{"window", "ui.root.renderer"}});
        ASSERT_NE(root, nullptr);
        renderer = dynamic_cast<CWindowRenderer*>(makeObject(root, CWindowRenderer::Tag, "renderer", {}));
        ASSERT_NE(renderer, nullptr);
        view = makeView(root, "view", {{"placement", "overlay"}, {"width", "100"}, {"height", "50"},
                                       {"outer-border", "L40 T20"}});
        ASSERT_NE(view, nullptr);
        drain(root);
        journal().take();
        console.take();
    }

    void TearDown() override
    {
        tracker.reset();
        other.reset();
        ViewTest::TearDown();
    }

    // The pointer as the input layer leaves it after a mouse event.
    void pointerAt(double x, double y)
    {
        CHIDInfo& hid = manager->getHIDInfo();
        hid.x = hid.lastX = x;
        hid.y = hid.lastY = y;
    }

    int pointerCalls(PointerCall::Kind kind) const
    {
        int n = 0;
        for (const PointerCall& call : system.pointer().calls())
            n += call.kind == kind ? 1 : 0;
        return n;
    }

    WindowSystem system;
    CView* root = nullptr;
    CWindowRenderer* renderer = nullptr;
    CView* view = nullptr;
    std::unique_ptr<CDragInfo> tracker = std::make_unique<CDragInfo>();
    std::unique_ptr<CDragInfo> other = std::make_unique<CDragInfo>();
};

TEST_F(DragInfo, NoWindowNoCoordinatesAndWarpsThroughTheRenderer)
{
    CPoint at;
    pointerAt(50.0, 30.0);
    EXPECT_FALSE(view->getCursorCoords(at, false)); // no window yet
    EXPECT_EQ(at.x, -1.0);
    EXPECT_EQ(at.y, -1.0);

    // A point of the view is the window origin plus the view's corner plus the point.
    journal().take();
    ASSERT_EQ(renderer->setAttribute(CString("actual-x"), 200.0, false), 0);
    ASSERT_EQ(renderer->setAttribute(CString("actual-y"), 100.0, false), 0);
    view->moveCursorInView(CPoint(5.0, 6.0));
    EXPECT_EQ(journal().take(), (Lines{"ui.root.renderer:update-window-origin",
                                       "ui.root.renderer:move-mouse-cursor 245.000000 126.000000"}));
    EXPECT_EQ(system.pointer().location().x, 245.0);
    view->moveCursor(CPoint(7.0, 8.0));
    EXPECT_EQ(journal().take(), Lines{"ui.root.renderer:move-mouse-cursor 7.000000 8.000000"});
    // Without a renderer nothing moves.
    ASSERT_EQ(root->setAttribute(CString("window"), CString(""), false), 0);
    view->moveCursor(CPoint(1.0, 1.0));
    EXPECT_TRUE(journal().take().empty());
}

// The pointer against a view of a window that exists.
class CursorInWindow : public rendertest::WindowRendererTest {};

TEST_F(CursorInWindow, ThePointerInViewCoordinatesWithItsTolerance)
{
    CView* win = open(ui, "test:window", "win");
    ASSERT_NE(win, nullptr) << ::testing::PrintToString(lastError);
    CWindowRenderer* renderer = rendererOf(win);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->getIsWindowCreated());
    // The window moves to (200, 100) on the screen; the views read its origin back from there.
    ASSERT_EQ(renderer->setAttribute(CString("x"), 200, false), 0);
    ASSERT_EQ(renderer->setAttribute(CString("y"), 100, true), 0);
    CView* panel = child<CView>(win, "panel"); // 140 × 90 at (20, 30)
    ASSERT_NE(panel, nullptr);
    struct Case {
        double x, y;
        bool inside;
    };
    for (const Case& c : {Case{220.0, 130.0, true}, Case{219.995, 130.0, true}, Case{219.98, 130.0, false},
                          Case{360.005, 220.0, true}, Case{360.02, 130.0, false}}) {
        SCOPED_TRACE(c.x);
        manager->getHIDInfo().x = c.x;
        manager->getHIDInfo().y = c.y;
        CPoint at;
        EXPECT_EQ(panel->getCursorCoords(at, false), c.inside);
        EXPECT_DOUBLE_EQ(at.x, c.x - 200.0 - 20.0);
        EXPECT_DOUBLE_EQ(at.y, c.y - 100.0 - 30.0);
    }
}

TEST_F(DragInfo, HidesAreCountedAndASurplusShowCountsNothing)
{
    view->showCursor(false);
    view->showCursor(false);
    EXPECT_FALSE(system.pointer().isCursorVisible());
    view->showCursor(true);
    EXPECT_FALSE(system.pointer().isCursorVisible());
    view->showCursor(true);
    EXPECT_TRUE(system.pointer().isCursorVisible());
    // The platform is asked once each way.
    EXPECT_EQ(pointerCalls(PointerCall::HideCursor), 1);
    EXPECT_EQ(pointerCalls(PointerCall::ShowCursor), 1);

    view->showCursor(true);
    EXPECT_EQ(console.take(), Lines{"ERROR: Number of cursor hide/show calls mismatch // ui.root.view"});
    EXPECT_EQ(manager->getHIDInfo().cursorHideCount, 0);
    view->showCursor(false);
    EXPECT_FALSE(system.pointer().isCursorVisible());
    view->showCursor(true);
}

TEST_F(DragInfo, DeltaLimitsShrinkTheDeltaAndPositionClampsFollowAtOnce)
{
    pointerAt(100.0, 100.0);
    ASSERT_EQ(tracker->start(view, nullptr, false, false, false), 0);
    tracker->setMinMax(0.0, 10.0);
    struct Step {
        double offset, delta, position;
    };
    for (const Step& s : {Step{8, 8, 8}, Step{13, 2, 10}, Step{11, 0, 10}, Step{9, -2, 8}}) {
        SCOPED_TRACE(s.offset);
        pointerAt(100.0 + s.offset, 100.0);
        tracker->update(false);
        EXPECT_DOUBLE_EQ(tracker->points[0].delta.x, s.delta);
        EXPECT_DOUBLE_EQ(tracker->points[0].position.x, s.position);
        EXPECT_DOUBLE_EQ(tracker->points[0].rawOffset.x, s.offset);
    }
    tracker->stop();

    // Clamped positions: reversing after an overshoot moves back at once.
    pointerAt(100.0, 100.0);
    ASSERT_EQ(tracker->start(view, nullptr, false, false, false), 0);
    tracker->setMinMaxFromRect(CRectangle(0, 0, 100, 100), CRectangle(80, 0, 10, 10));
    EXPECT_DOUBLE_EQ(tracker->limitMax.x, 20.0);
    EXPECT_DOUBLE_EQ(tracker->limitMin.x, -90.0);
    pointerAt(130.0, 100.0);
    tracker->update(false);
    EXPECT_DOUBLE_EQ(tracker->points[0].position.x, 20.0);
    EXPECT_DOUBLE_EQ(tracker->points[0].delta.x, 30.0);
    pointerAt(125.0, 100.0);
    tracker->update(false);
    EXPECT_DOUBLE_EQ(tracker->points[0].position.x, 15.0);

    // At offset 0 the automatic limit is a lower one; above 0 an upper one.
    tracker->stop();
    ASSERT_EQ(tracker->start(view, nullptr, true, false, false), 0);
    tracker->setMinMaxAuto();
    EXPECT_TRUE(tracker->hasMinY);
    EXPECT_FALSE(tracker->hasMaxY);
    EXPECT_EQ(tracker->limitMin.y, 0.0);
}

TEST_F(DragInfo, TheFineFactorComesFromTheSettingsOrTheirDefault)
{
    EXPECT_NEAR(CDragInfo::fineFactorOf(0.5), 0.2581989, 1e-7);
    EXPECT_NEAR(CDragInfo::fineFactorOf(0.0), 1.0 / 1.5, 1e-12);
    EXPECT_NEAR(CDragInfo::fineFactorOf(1.0), 0.1, 1e-12);
    pointerAt(0.0, 0.0);
    ASSERT_EQ(tracker->start(view, nullptr, false, false, false), 0);
    tracker->points[0].factor = CPoint(1.0, 2.0);
    pointerAt(100.0, 10.0);
    tracker->update(true);
    EXPECT_NEAR(tracker->points[0].delta.x, 25.81989, 1e-5);
    EXPECT_NEAR(tracker->points[0].delta.y, 5.163978, 1e-5);
    // The missing settings object is reported by the reference.
    EXPECT_FALSE(console.take().empty());

    ASSERT_NE(makeObject(ui, CGlobalSettings::Tag, "global-settings", {{"shift-key-precision", "0"}}), nullptr);
    pointerAt(130.0, 10.0);
    tracker->update(true);
    EXPECT_NEAR(tracker->points[0].delta.x, 20.0, 1e-12);
    pointerAt(140.0, 10.0);
    tracker->update(false);
    EXPECT_DOUBLE_EQ(tracker->points[0].delta.x, 10.0);
}

TEST_F(DragInfo, TheCursorHidesAtTheFirstUpdateAndReturnsToTheOrigin)
{
    pointerAt(120.0, 80.0);
    ASSERT_EQ(tracker->start(view, nullptr, false, true, true), 0);
    tracker->stop();
    // A press and release without a move: hidden only for the move back to the origin.
    EXPECT_EQ(pointerCalls(PointerCall::HideCursor), 1);
    EXPECT_TRUE(system.pointer().isCursorVisible());
    EXPECT_EQ(journal().take(), Lines{"ui.root.renderer:move-mouse-cursor 120.000000 80.000000"});
    system.pointer().clearCalls();

    ASSERT_EQ(tracker->start(view, nullptr, false, true, false), 0);
    tracker->update(false);
    EXPECT_FALSE(system.pointer().isCursorVisible());
    EXPECT_EQ(tracker->points[0].delta.x, 0.0);
    // A second tracker's hide needs its own show.
    ASSERT_EQ(other->start(view, nullptr, false, true, false), 0);
    other->update(false);
    tracker->stop();
    EXPECT_FALSE(system.pointer().isCursorVisible());
    other->stop();
    EXPECT_TRUE(system.pointer().isCursorVisible());
}

TEST_F(DragInfo, WarpsAndWrapsGiveNoDelta)
{
    pointerAt(100.0, 100.0);
    ASSERT_EQ(tracker->start(view, nullptr, false, false, false), 0);
    view->moveCursor(CPoint(300.0, 200.0));
    tracker->update(false);
    EXPECT_EQ(tracker->points[0].delta.x, 0.0);
    EXPECT_EQ(tracker->points[0].delta.y, 0.0);
    EXPECT_DOUBLE_EQ(tracker->getCursorDistance(), std::hypot(200.0, 100.0));

    struct Case {
        double x;
        double after;
    };
    // 69 from the right edge of 1000 wraps by 1000 − 140; 70 stays.
    for (const Case& c : {Case{931.0, 71.0}, Case{930.0, 930.0}}) {
        SCOPED_TRACE(c.x);
        pointerAt(c.x, 400.0);
        tracker->update(false);
        tracker->wrapAroundCursor();
        EXPECT_DOUBLE_EQ(manager->getHIDInfo().x, c.after);
        tracker->update(false);
        EXPECT_EQ(tracker->points[0].delta.x, 0.0);
    }
}

TEST_F(DragInfo, FixedAxesFollowersAndTabletMode)
{
    pointerAt(0.0, 0.0);
    ASSERT_EQ(tracker->start(view, nullptr, false, false, false), 0);
    pointerAt(10.0, 5.0);
    tracker->update(false);
    tracker->fixDeltaX(true, false);
    pointerAt(30.0, 15.0);
    tracker->update(false);
    EXPECT_EQ(tracker->points[0].delta.x, 0.0);
    EXPECT_EQ(tracker->points[0].position.x, 10.0);
    EXPECT_EQ(tracker->points[0].offset.x, 10.0);
    EXPECT_EQ(tracker->points[0].position.y, 15.0);
    tracker->fixDeltaX(false, false);
    tracker->fixDeltaY(true, true);
    pointerAt(35.0, 25.0);
    tracker->update(false);
    EXPECT_EQ(tracker->points[0].position.x, 15.0);
    EXPECT_EQ(tracker->points[0].position.y, 0.0);

    // A follower starts at the leader's origin and takes its delta.
    ASSERT_EQ(other->start(view, tracker.get(), false, false, false), 0);
    EXPECT_EQ(other->getOrigin().x, tracker->getOrigin().x);
    pointerAt(45.0, 25.0);
    tracker->update(false);
    other->update(false);
    EXPECT_EQ(other->points[0].delta.x, 10.0);
    other->stop();
    tracker->stop();

    // Tablet mode: no hiding, no return to the origin, no wrapping.
    ASSERT_NE(makeObject(ui, CGlobalSettings::Tag, "global-settings", {{"tablet-mode", "true"}}), nullptr);
    journal().take();
    system.pointer().clearCalls();
    pointerAt(960.0, 100.0);
    ASSERT_EQ(tracker->start(view, nullptr, false, true, true), 0);
    tracker->update(false);
    tracker->wrapAroundCursor();
    tracker->moveCursorToOrigin();
    tracker->center(CRectangle(0, 0, 10, 10));
    tracker->stop();
    EXPECT_TRUE(system.pointer().calls().empty());
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(DragInfo, TheResponseCurveAndItsDegenerateSettings)
{
    auto* modifier = dynamic_cast<CDragModifier*>(
        makeObject(ui, "test:drag-modifier", "curve", {{"scale-power1", "2"}, {"scale-power2", "0.5"},
                                                       {"scale-threshold", "0.5"}}));
    ASSERT_NE(modifier, nullptr);
    EXPECT_DOUBLE_EQ(modifier->modifyValue(0.125), 0.5 * std::sqrt(0.25));
    EXPECT_DOUBLE_EQ(modifier->modifyValue(0.75), 0.5 + 0.5 * 0.25);
    EXPECT_DOUBLE_EQ(modifier->modifyValue(2.0), 1.0);
    console.take();
    EXPECT_DOUBLE_EQ(modifier->modifyDelta(0.125, 0.375), 0.5 - 0.25);
    EXPECT_EQ(console.take(), Lines{"Value 0.1250 Delta 0.3750 NewValue1 0.2500 NewValue2 0.5000 FinalValue 0.3750 "
                                    "// ui.curve"});

    // A threshold of 1 keeps the curve; a threshold or a power of 0 leaves values alone.
    modifier->scaleThreshold = 1.0;
    EXPECT_DOUBLE_EQ(modifier->modifyValue(0.25), std::sqrt(0.25));
    for (auto [threshold, p1, p2] : {std::tuple{0.0, 2.0, 0.5}, std::tuple{0.5, 0.0, 0.5}, std::tuple{0.5, 2.0, 0.0}}) {
        modifier->scaleThreshold = threshold;
        modifier->scalePower1 = p1;
        modifier->scalePower2 = p2;
        EXPECT_DOUBLE_EQ(modifier->modifyValue(0.0), 0.0);
        EXPECT_DOUBLE_EQ(modifier->modifyDelta(0.3, 0.2), 0.2);
    }

    // In a drag the curve bends the drag axis only.
    modifier->scaleThreshold = 0.5;
    modifier->scalePower1 = 1.0;
    modifier->scalePower2 = 1.0;
    pointerAt(0.0, 0.0);
    ASSERT_EQ(tracker->start(view, nullptr, false, false, false), 0);
    tracker->modifier = modifier;
    tracker->scale = 0.01;
    pointerAt(10.0, 10.0);
    tracker->update(false);
    EXPECT_NEAR(tracker->points[0].delta.x, 10.0, 1e-9);
    EXPECT_EQ(tracker->points[0].delta.y, 10.0);
}

} // namespace
} // namespace lumo::viewtest
