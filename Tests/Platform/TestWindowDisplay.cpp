/*
 * Checks when windows draw their invalid views: on an explicit display call, or in a pass of the
 * main loop once the window system has been given one. Recording views append each draw to a
 * shared log, which the tests read as text and clear between steps so that each check sees new
 * draws alone. The loop runs on a manual clock and moves when a test calls pump, so every pass is
 * a separate, visible step.
 */
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "NativeWindow.h"
#include "RecordingView.h"
#include "WindowSystem.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

using testsupport::RecordingView;
using testsupport::summary;
using testsupport::ViewLog;

// The order of the members matters: the loop takes the clock's address and `content` takes the
// log. Destruction runs backwards, so the system goes before the loop it may have been given.
struct LoopDesk {
    ManualLoopClock clock;
    MainLoop loop{&clock};
    WindowSystem system;
    std::shared_ptr<ViewLog> log = std::make_shared<ViewLog>();
    std::shared_ptr<NativeWindow> window = system.createWindow({0, 0, 256, 128});
    std::shared_ptr<RecordingView> content = std::make_shared<RecordingView>("content", NativeRect{}, log);

    LoopDesk()
    {
        loop.bindToCurrentThread();
        // The content starts with an empty frame and takes the window's size here.
        window->setContentView(content);
    }
};

TEST(WindowDisplay, WithoutALoopOnlyAnExplicitDisplayDraws)
{
    LoopDesk desk;
    desk.window->orderFront();
    // The window is visible and its content invalid, yet with no display loop set this pass has
    // nothing to draw.
    desk.loop.pump();
    EXPECT_EQ(summary(*desk.log), "");
    desk.system.displayAll();
    EXPECT_EQ(summary(*desk.log), "content:draw");
    EXPECT_EQ(desk.log->back().rect, (NativeRect{0, 0, 256, 128})) << "a new content view is drawn whole";
}

TEST(WindowDisplay, WithALoopInvalidRectanglesAreDrawnInOneLaterPass)
{
    LoopDesk desk;
    desk.system.setDisplayLoop(&desk.loop);
    desk.window->orderFront();
    desk.loop.pump();
    EXPECT_EQ(summary(*desk.log), "content:draw");
    // The first drawing covers the whole view; it is cleared so that the partial ones can be
    // counted.
    desk.log->clear();

    // Work that invalidates inside a pass: the drawing comes in the next pass, once.
    desk.loop.post([&desk] {
        desk.content->invalidate({0, 0, 128, 128});
        desk.content->invalidate({128, 0, 128, 128});
        desk.content->invalidate({0, 0, 128, 128});
    });
    desk.loop.pump();
    EXPECT_EQ(summary(*desk.log), "");
    // Three calls leave two rectangles, because the third repeats the first. The next pass draws
    // each of them once.
    EXPECT_EQ(desk.content->invalidRects().size(), 2u);
    desk.loop.pump();
    EXPECT_EQ(summary(*desk.log), "content:draw content:draw");
    desk.log->clear();
    desk.loop.pump();
    EXPECT_EQ(summary(*desk.log), "") << "nothing left";

    // A view added to the tree shows what it has waiting.
    auto child = std::make_shared<RecordingView>("child", NativeRect{10, 10, 20, 20}, desk.log);
    // Only the child is drawn: adding it does not make its parent invalid.
    desk.content->addSubview(child);
    desk.loop.pump();
    EXPECT_EQ(summary(*desk.log), "child:draw");
}

TEST(WindowDisplay, ANewFrameResizesTheContentAndDrawsAtOnceWhenAsked)
{
    LoopDesk desk;
    // Uses up the first whole drawing, which would otherwise still be waiting when the frame
    // changes.
    desk.window->display();
    desk.log->clear();
    desk.window->setFrame({10, 20, 256, 128}, true); // moved only: nothing to draw
    EXPECT_EQ(summary(*desk.log), "");
    // With false the content is resized at once, but its drawing is left waiting.
    desk.window->setFrame({10, 20, 300, 100}, false);
    EXPECT_EQ(summary(*desk.log), "");
    EXPECT_EQ(desk.content->frame(), (NativeRect{0, 0, 300, 100}));
    EXPECT_EQ(desk.content->surface().width(), 300);
    // One draw of the full 310 × 100 also covers what the previous resize left over. The window
    // was never ordered front, so being hidden does not prevent it.
    desk.window->setFrame({10, 20, 310, 100}, true);
    EXPECT_EQ(summary(*desk.log), "content:draw");
    EXPECT_EQ(desk.log->back().rect, (NativeRect{0, 0, 310, 100}));
}

TEST(WindowDisplay, APostedDisplayOutlivingItsSystemDoesNothing)
{
    ManualLoopClock clock;
    MainLoop loop{&clock};
    loop.bindToCurrentThread();
    auto log = std::make_shared<ViewLog>();
    // Held outside the block so that the view and its log survive the system; a late draw would
    // show up in the log.
    std::shared_ptr<RecordingView> view;
    {
        WindowSystem system;
        system.setDisplayLoop(&loop);
        const auto window = system.createWindow({0, 0, 10, 10});
        view = std::make_shared<RecordingView>("view", NativeRect{}, log);
        window->setContentView(view);
    }
    // The display posted earlier is still in the queue and is counted as run, but it must notice
    // that its system is gone.
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(summary(*log), "");
}

} // namespace
} // namespace lumo
