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
};

TEST_F(WinDragInjected, TheWindowFollowsThePointerAndStaysOnTheScreen)
{
    CView* root = open(ui, "test:drag-window", "dialog");
    ASSERT_NE(root, nullptr) << ::testing::PrintToString(lastError);
    CWindowRenderer* renderer = rendererOf(root);
    auto* handle = dynamic_cast<CWinDrag*>(root->findObject(CString(".handle")));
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

} // namespace
} // namespace lumo::inputtest
