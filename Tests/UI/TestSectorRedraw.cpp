// A sector whose snapshot was dropped is drawn whole again, and must come out as it did the
// first time: translucent views blend over the same cleared raster, not over what the sector
// showed before.
#include "CSector.h"
#include "CSectorMap.h"
#include "WindowRendererFixture.h"

namespace lumo::rendertest {
namespace {

class SectorRedraw : public WindowRendererTest {
protected:
    void SetUp() override
    {
        WindowRendererTest::SetUp();
        host = std::make_shared<NativeView>(NativeRect{0.0, 0.0, 800.0, 700.0});
        ASSERT_EQ(root->setAttribute(CString("ParentWindow"), static_cast<void*>(host.get()), true), 0);
    }

    std::shared_ptr<NativeView> host;
};

TEST_F(SectorRedraw, ASectorDrawnWholeAgainEqualsItsFirstDrawing)
{
    CView* main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    // A half-opaque root, under which nothing draws: every pixel depends on what lies under it.
    ASSERT_EQ(main->setAttribute(CString("draw-opacity"), 0.5, true), 0);
    CWindowRenderer* renderer = rendererOf(main);
    main->redrawAll();
    main->redrawAllChilds();
    renderPass(renderer);
    paint(renderer);
    const std::vector<std::uint8_t> first = pixels(renderer->getContentView()->surface());

    // The static panel changes nothing of its look, yet drops the snapshots of its sectors.
    CSectorPaintView* panel = child(main, "panel");
    renderer->getSectorMap()->clearSnapshot(panel->getLayoutRect(), panel);
    ASSERT_TRUE(renderer->getSectorMap()->getSector({0, 0})->getStaticViews().isEmpty());
    renderPass(renderer);
    paint(renderer);
    EXPECT_EQ(rendered(renderer).size(), 2u);
    EXPECT_TRUE(pixels(renderer->getContentView()->surface()) == first);
}

} // namespace
} // namespace lumo::rendertest
