/*
 * Exercises the view tree without a screen: geometry, the list of rectangles waiting to be drawn,
 * superview links, the dropped callback and tracking areas. Invalidating stores rectangles in a
 * view, and display() later hands them to draw() and empties the list. Views that record their
 * calls write to a shared log, from which the tests read what was drawn and in which order. Views
 * are held by shared pointers, so several tests depend on who lets go of a view and when.
 */
#include "NativeView.h"
#include "NativeWindow.h"
#include "RecordingView.h"
#include "WindowSystem.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace lumo {
namespace {

using testsupport::RecordingView;
using testsupport::ViewLog;

// Keeps the order of the log, so a comparison with the result checks the sequence of the draws as
// well as their rectangles.
std::vector<NativeRect> drawnRects(const ViewLog& log, const std::string& view)
{
    std::vector<NativeRect> rects;
    for (const auto& entry : log)
        if (entry.view == view && entry.what == "draw")
            rects.push_back(entry.rect);
    return rects;
}

TEST(NativeView, FrameBoundsAndPixelsFollowTheSize)
{
    // The bounds keep the fractional size while the surface takes whole pixels: 30.5 becomes 31
    // and 40.4 becomes 40.
    NativeView view({10, 20, 30.5, 40.4});
    EXPECT_EQ(view.bounds(), (NativeRect{0, 0, 30.5, 40.4}));
    EXPECT_EQ(view.surface().width(), 31); // half away from zero
    EXPECT_EQ(view.surface().height(), 40);
    ASSERT_EQ(view.invalidRects().size(), 1u) << "a new view waits to be drawn whole";
    EXPECT_EQ(view.invalidRects()[0], view.bounds());
    // Empties the list of waiting rectangles, so that whatever is found in it below comes from the
    // move or the resize.
    view.display();
    view.setFrameOrigin({-5, 7});
    EXPECT_EQ(view.frame(), (NativeRect{-5, 7, 30.5, 40.4}));
    EXPECT_TRUE(view.invalidRects().empty()) << "moving needs no drawing";
    view.setFrameSize(64, 32);
    EXPECT_EQ(view.surface().width(), 64);
    ASSERT_EQ(view.invalidRects().size(), 1u) << "a new size is drawn whole";
    EXPECT_EQ(view.invalidRects()[0], (NativeRect{0, 0, 64, 32}));

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Sizes that are NaN or minus infinity end as zero pixels, and with empty bounds nothing waits
    // to be drawn.
    NativeView broken({nan, inf, nan, -inf});
    EXPECT_EQ(broken.surface().width(), 0);
    EXPECT_EQ(broken.surface().height(), 0);
    EXPECT_TRUE(broken.invalidRects().empty());
    // Positive infinity and 1e12 both stop at 16384 pixels a side. Converting such a double
    // straight to int would be undefined.
    broken.setFrameSize(inf, 5);
    EXPECT_EQ(broken.surface().width(), 16384); // bounded, never wrapped
    broken.setFrameSize(1e12, 5);
    EXPECT_EQ(broken.surface().width(), 16384);
}

TEST(NativeView, InvalidRectanglesAreDrawnOneByOneInOrderWithoutRepeats)
{
    auto log = std::make_shared<ViewLog>();
    auto view = std::make_shared<RecordingView>("v", NativeRect{0, 0, 256, 200}, log);
    // A new view is invalid as a whole. Drawing that first and clearing the log keeps it out of
    // the first case.
    view->display();
    log->clear();

    struct Case {
        const char* name;
        std::vector<NativeRect> invalidated;
        std::vector<NativeRect> drawn;
    };
    // a and b share the edge x = 128 and fit the 256 x 200 bounds exactly. c covers y from -56 to
    // 72, so its visible part is 128 x 72 at the origin.
    const NativeRect a{0, 72, 128, 128}, b{128, 72, 128, 128}, c{0, -56, 128, 128};
    // In the fourth case the last rectangle is well formed but starts at x = 1000, beyond the
    // width of 256, so clipping leaves nothing of it.
    const Case cases[] = {
        {"two neighbours are never joined", {a, b}, {a, b}},
        {"a repeat is merged into the first", {b, a, b, b}, {b, a}},
        {"clipped to the bounds", {c}, {{0, 0, 128, 72}}},
        {"empty and non-finite ones are dropped",
            {{5, 5, 0, 10}, {5, 5, 10, -1}, {std::numeric_limits<double>::quiet_NaN(), 0, 10, 10}, {1000, 0, 10, 10}}, {}},
        {"an overlapping one is still its own", {a, {10, 80, 20, 20}}, {a, {10, 80, 20, 20}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log->clear();
        for (const NativeRect& r : k.invalidated)
            view->invalidate(r);
        view->display();
        EXPECT_EQ(drawnRects(*log, "v"), k.drawn);
        EXPECT_TRUE(view->invalidRects().empty());
        log->clear();
        view->display();
        EXPECT_TRUE(log->empty()) << "a second display has nothing left to draw";
    }
}

// A view that asks to be drawn again while it draws: that waits for the next display.
class ReinvalidatingView : public RecordingView {
public:
    using RecordingView::RecordingView;
    void draw(const NativeRect& rect) override
    {
        RecordingView::draw(rect);
        // Has to be added to the list while display() is walking through it. If it were drawn in
        // the same pass, the drawing would never end.
        invalidate({1, 1, 2, 2});
    }
};

TEST(NativeView, DisplayDrawsSubviewsAfterTheirSuperviewAndDefersNewRequests)
{
    auto log = std::make_shared<ViewLog>();
    auto parent = std::make_shared<RecordingView>("parent", NativeRect{0, 0, 100, 100}, log);
    auto child = std::make_shared<ReinvalidatingView>("child", NativeRect{10, 10, 20, 20}, log);
    parent->addSubview(child);
    parent->display();
    EXPECT_EQ(testsupport::summary(*log), "parent:draw child:draw");
    // The single rectangle left is the one requested from inside draw(); the one that was being
    // drawn is gone.
    ASSERT_EQ(child->invalidRects().size(), 1u);
    log->clear();
    // The parent has nothing waiting, yet display() still goes down to its subviews. The child
    // redraws its small rectangle alone.
    parent->display();
    EXPECT_EQ(testsupport::summary(*log), "child:draw");
    EXPECT_EQ(drawnRects(*log, "child"), (std::vector<NativeRect>{{1, 1, 2, 2}}));
}

TEST(NativeView, SubviewsAreAddedAtAPointAndRemoved)
{
    auto host = std::make_shared<NativeView>(NativeRect{0, 0, 500, 400});
    auto a = std::make_shared<NativeView>(NativeRect{1, 2, 30, 40});
    auto b = std::make_shared<NativeView>(NativeRect{0, 0, 10, 10});
    host->addSubview(a);
    // The point replaces the origin and keeps the size; without a point the view stays at its own
    // frame origin.
    host->addSubview(b, {25, 35});
    EXPECT_EQ(a->frame(), (NativeRect{1, 2, 30, 40}));
    EXPECT_EQ(b->frame(), (NativeRect{25, 35, 10, 10}));
    ASSERT_EQ(host->subviews().size(), 2u);
    EXPECT_EQ(host->subviews()[1], b);
    EXPECT_EQ(b->superview(), host.get());
    EXPECT_TRUE(b->isDescendantOf(host.get()));

    // Moving a view into another superview takes it out of the first.
    a->addSubview(b, {3, 4});
    EXPECT_EQ(host->subviews().size(), 1u);
    EXPECT_EQ(b->superview(), a.get());
    // The origins add up along the superviews: x is 1 + 3 + 1 = 5 and y is 1 + 4 + 2 = 7. The size
    // is unchanged.
    EXPECT_EQ(b->convertToWindow({1, 1, 2, 2}), (NativeRect{5, 7, 2, 2}));
    // A view never goes inside itself.
    b->addSubview(host);
    EXPECT_EQ(host->superview(), nullptr);

    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_TRUE(a->subviews().empty());
    b->removeFromSuperview(); // not in a tree: nothing to do
}

struct DropCase {
    const char* name;
    bool cleared; // the maker cleared the handler first
    int expected;
};

TEST(NativeView, AViewDroppedByItsHostCallsBackOnce)
{
    WindowSystem system;
    enum How { Removed, HostViewGone, WindowClosed, LastHolderGone, MovedElsewhere };
    const struct {
        const char* name;
        How how;
        bool cleared;
        int expected;
    } cases[] = {
        {"removed by someone else", Removed, false, 1},
        {"removed by the maker after clearing", Removed, true, 0},
        {"the host view went", HostViewGone, false, 1},
        {"the host window closed", WindowClosed, false, 1},
        {"its last holder let go", LastHolderGone, false, 1},
        {"the maker cleared it and let go", LastHolderGone, true, 0},
        {"moved on purpose", MovedElsewhere, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the views, so it still exists when they are destroyed and a handler that
        // refers to it can run.
        int calls = 0;
        auto other = std::make_shared<NativeView>(NativeRect{0, 0, 50, 50});
        const auto window = system.createWindow({0, 0, 300, 300});
        auto hostView = std::make_shared<NativeView>(NativeRect{0, 0, 300, 300});
        window->setContentView(hostView);
        auto editor = std::make_shared<NativeView>(NativeRect{0, 0, 200, 100});
        hostView->addSubview(editor, {0, 0});
        editor->setDroppedHandler([&calls] { ++calls; });
        if (c.cleared)
            editor->clearDroppedHandler();
        switch (c.how) {
        case Removed:
            editor->removeFromSuperview();
            // The second removal must not call back again.
            editor->removeFromSuperview();
            break;
        case HostViewGone:
            window->setContentView(nullptr);
            // Releases the test's own hold after the window has given up its one. The editor
            // survives through its own pointer and must not keep a link to the destroyed
            // superview.
            hostView.reset();
            EXPECT_EQ(editor->superview(), nullptr);
            break;
        case WindowClosed: {
            // Here the editor is the window's content view itself.
            window->setContentView(editor);
            // Set again after the move to content view, so a handler is surely in place for the
            // close. Closing twice must still count one call.
            editor->setDroppedHandler([&calls] { ++calls; });
            window->close();
            window->close();
            EXPECT_EQ(editor->window(), nullptr);
            break;
        }
        case LastHolderGone:
            // Taking the editor out of the tree would itself call back. The handler is off during
            // the removal and set again afterwards, so a call can come only from the release.
            editor->clearDroppedHandler();
            editor->removeFromSuperview(); // out of every tree: only the release is left
            if (!c.cleared)
                editor->setDroppedHandler([&calls] { ++calls; });
            editor.reset();
            break;
        case MovedElsewhere:
            // Adding to another superview takes the editor out of hostView, but this counts as a
            // move and not as a drop.
            other->addSubview(editor);
            break;
        }
        EXPECT_EQ(calls, c.expected);
        if (editor) {
            // True for the move alone: a handler that has been called is gone afterwards, while
            // one that wasn't needed stays set.
            EXPECT_EQ(editor->hasDroppedHandler(), c.expected == 0 && !c.cleared && c.how == MovedElsewhere);
            // Keeps the releases at the end of this pass from calling back.
            editor->clearDroppedHandler();
        }
    }
}

TEST(NativeView, TrackingAreasHaveTheirOwnIds)
{
    NativeView view({0, 0, 100, 100});
    // The options are a bit mask; 0x43 is EnterExit, Moves and WhileAppActive together, as checked
    // below.
    const int first = view.addTrackingArea({0, 0, 100, 100}, 0x43);
    const int second = view.addTrackingArea({0, 0, 10, 10}, TrackingArea::Moves);
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);
    ASSERT_EQ(view.trackingAreas().size(), 2u);
    EXPECT_EQ(view.trackingAreas()[0].options, TrackingArea::EnterExit | TrackingArea::Moves | TrackingArea::WhileAppActive);
    EXPECT_TRUE(view.removeTrackingArea(first));
    // An id works for one removal; the second attempt finds nothing and leaves the other area in
    // place.
    EXPECT_FALSE(view.removeTrackingArea(first));
    ASSERT_EQ(view.trackingAreas().size(), 1u);
    EXPECT_EQ(view.trackingAreas()[0].id, second);
    // A replacement never takes the id of the area it replaces, so an old crossing is not
    // mistaken for it.
    const int third = view.addTrackingArea({0, 0, 100, 100}, 0x43);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
}

} // namespace
} // namespace lumo
