// The window-drag handle: a drag of its window by the pointer's travel from where the window
// was at the press, "x" set quietly and "y" moving the window once, "constrain-window" on the
// release; no move commands without a press; a window that may not be dragged still runs the
// press and release commands.
#include "CWinDrag.h"
#include "ViewTestSupport.h"

namespace lumo::viewtest {
namespace {

using evtest::journal;

class WinDrag : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        registerCreator(CWinDrag::Tag, &CWinDrag::create, &CView::registerHandlers);
        probe = listener(ui, "probe");
    }

    // A dialog whose root view is the handle, with its renderer at (300, 200) and commands that
    // journal the press, move and release.
    CWinDrag* dialog(const char* draggable, const char* name = "dialog")
    {
        const std::string window = std::string("ui.") + name + ".renderer";
        auto* handle = dynamic_cast<CWinDrag*>(
            makeObject(ui, CWinDrag::Tag, name,
                       {{"is-root-view", "true"}, {"palette", "test-theme"}, {"width", "200"}, {"height", "100"},
                        {"window", window.c_str()}, {"is-window-draggable", draggable}}));
        EXPECT_NE(handle, nullptr) << ::testing::PrintToString(lastError);
        if (handle == nullptr)
            return nullptr;
        CObject* renderer = makeObject(handle, CWindowRenderer::Tag, "renderer", {});
        EXPECT_NE(renderer, nullptr);
        renderer->setAttribute(CString("actual-x"), 300.0, false);
        renderer->setAttribute(CString("actual-y"), 200.0, false);
        for (const char* event : {"mouse-press", "mouse-move", "mouse-release"})
            makeObject(handle, CViewCommand::Tag, event,
                       {{"on-event", event}, {"run-event", "on-event"}, {"run-event-target", "ui.probe"}});
        journal().take();
        return handle;
    }

    long mouse(CWinDrag* handle, const char* event, double x, double y)
    {
        CHIDInfo& hid = manager->getHIDInfo();
        hid.x = hid.lastX = x;
        hid.y = hid.lastY = y;
        CObject::CAttributeMap params;
        params[CString("x")] = x;
        params[CString("y")] = y;
        return handle->runEvent(CString(event), params);
    }

    evtest::CListener* probe = nullptr;
};

TEST_F(WinDrag, ADragMovesTheWindowByThePointersTravel)
{
    CWinDrag* handle = dialog("true");
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->getIsDraggable());

    // A move without a press runs nothing.
    ASSERT_EQ(mouse(handle, "mouse-move", 500.0, 300.0), 0);
    EXPECT_TRUE(journal().take().empty());

    ASSERT_EQ(mouse(handle, "mouse-press", 400.0, 250.0), 0);
    EXPECT_TRUE(handle->getIsDragging());
    ASSERT_EQ(mouse(handle, "mouse-move", 430.0, 260.0), 0);
    EXPECT_EQ(journal().take(), (Lines{"ui.probe:on-event", "ui.probe:on-event", "ui.dialog.renderer:move-window 330 210"}));
    CObject* renderer = handle->findObject(CString(".renderer"));
    EXPECT_EQ(renderer->getDoubleAttribute(CString("x")), 330.0);
    EXPECT_EQ(renderer->getDoubleAttribute(CString("y")), 210.0);
    ASSERT_EQ(mouse(handle, "mouse-move", 380.0, 240.0), 0);
    EXPECT_EQ(journal().take(), (Lines{"ui.probe:on-event", "ui.dialog.renderer:move-window 280 190"}));

    ASSERT_EQ(mouse(handle, "mouse-release", 380.0, 240.0), 0);
    EXPECT_FALSE(handle->getIsDragging());
    EXPECT_EQ(journal().take(), (Lines{"ui.probe:on-event", "ui.dialog.renderer:constrain-window"}));
}

TEST_F(WinDrag, AWindowThatMayNotBeDraggedStillRunsItsCommands)
{
    CWinDrag* handle = dialog("false");
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(mouse(handle, "mouse-press", 400.0, 250.0), 0);
    ASSERT_EQ(mouse(handle, "mouse-move", 430.0, 260.0), 0);
    ASSERT_EQ(mouse(handle, "mouse-release", 430.0, 260.0), 0);
    EXPECT_EQ(journal().take(), (Lines{"ui.probe:on-event", "ui.probe:on-event"}));
    EXPECT_FALSE(handle->getIsDragging());

    // Without its renderer a draggable handle only runs its commands.
    CWinDrag* orphan = dialog("true", "orphan");
    ASSERT_NE(orphan, nullptr);
    orphan->findObject(CString(".renderer"))->release();
    console.take();
    ASSERT_EQ(mouse(orphan, "mouse-press", 400.0, 250.0), 0);
    EXPECT_FALSE(orphan->getIsDragging());
    ASSERT_EQ(mouse(orphan, "mouse-release", 400.0, 250.0), 0);
    EXPECT_EQ(journal().take(), (Lines{"ui.probe:on-event", "ui.probe:on-event"}));
    // The reference names what it did not find.
    EXPECT_FALSE(console.take().empty());
}

} // namespace
} // namespace lumo::viewtest
