// The status line: each entry of the pointer sends it to the other edge ("bottom" exactly to
// "top", anything else to "bottom"), seen on its laid-out frame in a headless window driven by
// injected input, with pictures of both places for a person to look at.
#include "EditorHelpersFixture.h"
#include "ViewSnapshot.h"

namespace lumo::helperstest {
namespace {

class StatusLineTest : public EditorHelpersTest {
protected:
    void SetUp() override
    {
        EditorHelpersTest::SetUp();
        window = open(ui, "test:status-window", "status");
        ASSERT_NE(window, nullptr) << ::testing::PrintToString(lastError);
        givePalette(window);
        line = dynamic_cast<CStatusLineController*>(window->findObject(CString(".window-status.frame")));
        ASSERT_NE(line, nullptr);
        tick();
        events();
    }

    void snapshot(const char* file)
    {
        CWindowRenderer* renderer = rendererOf(window);
        renderPass(renderer);
        paint(renderer);
        std::string error;
        EXPECT_TRUE(writeViewSnapshot(*renderer->getContentView(), testsupport::snapshotPath("StatusLine", file), &error))
            << error;
    }

    CView* window = nullptr;
    CStatusLineController* line = nullptr;
};

TEST_F(StatusLineTest, EachEntryMovesTheLaidOutLineToTheOtherEdge)
{
    const CRectangle start = line->getLayoutRect();
    EXPECT_EQ(start.x, 0.0);
    EXPECT_EQ(start.y, 170.0);
    EXPECT_EQ(start.width, 300.0);
    EXPECT_EQ(start.height, 30.0);
    snapshot("status-line-bottom.png");

    // Moving elsewhere in the window leaves it where it is.
    inject.moveTo(150.0, 100.0);
    tick();
    EXPECT_EQ(attr(line, "placement"), "bottom");

    // Entering it at the bottom sends it to the top; entering it there sends it back.
    inject.moveTo(150.0, 185.0);
    tick();
    EXPECT_EQ(attr(line, "placement"), "top");
    EXPECT_EQ(line->getLayoutRect().y, 0.0);
    EXPECT_EQ(line->getLayoutRect().height, 30.0);
    snapshot("status-line-top.png");

    // The pointer, no longer over it, leaves it at the next move; entering it at the top sends it
    // back to the bottom.
    inject.moveTo(150.0, 180.0);
    tick();
    EXPECT_EQ(attr(line, "placement"), "top");
    inject.moveTo(150.0, 15.0);
    tick();
    EXPECT_EQ(attr(line, "placement"), "bottom");
    EXPECT_EQ(line->getLayoutRect().y, 170.0);

    // Moving on inside the window elsewhere leaves it there.
    inject.moveTo(150.0, 100.0);
    tick();
    EXPECT_EQ(attr(line, "placement"), "bottom");
}

TEST_F(StatusLineTest, OnlyExactlyBottomBecomesTopAndEverythingElseBottom)
{
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"bottom", "top"}, {"top", "bottom"}, {"overlay", "bottom"}, {"", "bottom"}, {"Bottom", "bottom"},
        {"bottom ", "bottom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Stored as a description would give it; the layout does not know every one of these.
        ASSERT_EQ(line->setAttribute(CString("placement"), CString(c.before), false), 0);
        EXPECT_EQ(line->onMouseEnter(), 0);
        EXPECT_EQ(attr(line, "placement"), c.after);
    }
    // Two entries in a row bring it back.
    ASSERT_EQ(line->setAttribute(CString("placement"), CString("bottom"), true), 0);
    EXPECT_EQ(line->runEvent(CString("mouse-enter")), 0);
    EXPECT_EQ(line->runEvent(CString("mouse-enter")), 0);
    EXPECT_EQ(attr(line, "placement"), "bottom");
}

} // namespace
} // namespace lumo::helperstest
