// The window-drag handle driven by injected input: a press on it, moves of the pointer and the
// release move the window on the screen by the pointer's travel, through the content view,
// the renderer's dispatch and the drag tracker, and the release keeps the window on its
// screen.
#include "CWinDrag.h"
#include "InputTestSupport.h"

namespace lumo::inputtest {
namespace {

class WinDragInjected : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        CObject::Creators[CString(CWinDrag::Tag)] =
            CObject::CObjectCreator{&CWinDrag::create, &handlers("win-drag", &CView::registerHandlers)};
    }

    void TearDown() override
    {
        CObject::Creators.erase(CString(CWinDrag::Tag));
        InputTest::TearDown();
    }

    // The window's content origin, top-down, as the window system has it.
    CPoint placed(CWindowRenderer* renderer)
    {
        const NativeRect frame = renderer->getOwnWindow()->frame();
        return CPoint(frame.x, system.flipY(frame.y + frame.height));
    }

    // The dialog with its handle, or null after a failed expectation.
    CWinDrag* openDialog(CWindowRenderer*& renderer)
    {
        CView* root = open(ui, "test:drag-window", "dialog");
        EXPECT_NE(root, nullptr) << ::testing::PrintToString(lastError);
        if (root == nullptr)
            return nullptr;
        renderer = rendererOf(root);
        auto* handle = dynamic_cast<CWinDrag*>(root->findObject(CString(".handle")));
        EXPECT_NE(handle, nullptr);
        return handle;
    }
};

TEST_F(WinDragInjected, TheWindowFollowsThePointerAndStaysOnTheScreen)
{
    CWindowRenderer* renderer = nullptr;
    CWinDrag* handle = openDialog(renderer);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(placed(renderer).x, 300.0);
    ASSERT_EQ(placed(renderer).y, 200.0);

    inject.moveTo(310.0, 210.0);
    inject.press(0);
    EXPECT_TRUE(handle->getIsDragging());
    const std::vector<std::pair<CPoint, CPoint>> steps = {
        {{340.0, 220.0}, {330.0, 210.0}}, {{290.0, 190.0}, {280.0, 180.0}}, {{300.0, 195.0}, {290.0, 185.0}}};
    for (const auto& [pointer, window] : steps) {
        SCOPED_TRACE(pointer.x);
        inject.moveTo(pointer.x, pointer.y);
        EXPECT_EQ(placed(renderer).x, window.x);
        EXPECT_EQ(placed(renderer).y, window.y);
    }
    // Dragged past the top of the screen, the release puts it back on it.
    inject.moveTo(300.0, 5.0);
    EXPECT_EQ(placed(renderer).y, -5.0);
    inject.release(0);
    EXPECT_FALSE(handle->getIsDragging());
    EXPECT_EQ(placed(renderer).x, 290.0);
    EXPECT_EQ(placed(renderer).y, 0.0);
    // The pointer state followed the injected moves.
    EXPECT_EQ(manager->getHIDInfo().lastX, 300.0);
    EXPECT_EQ(manager->getHIDInfo().lastY, 5.0);
}

// The release ends the drag tracker's listening to the pointer: nothing stays registered with the
// window manager, so closing the window right after a drag leaves no tracker behind, and the
// pointer moving on afterwards reaches nothing of the closed window.
TEST_F(WinDragInjected, TheReleaseStopsTheTrackerAndTheWindowClosesWithoutOne)
{
    CWindowRenderer* renderer = nullptr;
    CWinDrag* handle = openDialog(renderer);
    ASSERT_NE(handle, nullptr);
    const int before = manager->getHIDInfoUpdateHandlers().getCount();

    inject.moveTo(310.0, 210.0);
    inject.press(0);
    EXPECT_TRUE(handle->getDragInfo().getIsStarted());
    EXPECT_EQ(manager->getHIDInfoUpdateHandlers().getCount(), before + 1);
    inject.moveTo(330.0, 220.0);
    inject.release(0);
    EXPECT_FALSE(handle->getDragInfo().getIsStarted());
    EXPECT_EQ(manager->getHIDInfoUpdateHandlers().getCount(), before);

    // The close itself, as the window closer performs it once every window inside agreed.
    ASSERT_EQ(renderer->runEvent(CString("perform-close-window")), 0);
    tick();
    EXPECT_EQ(manager->getHIDInfoUpdateHandlers().getCount(), before);
    inject.moveTo(350.0, 240.0);
    EXPECT_EQ(manager->getHIDInfoUpdateHandlers().getCount(), before);
}

} // namespace
} // namespace lumo::inputtest
