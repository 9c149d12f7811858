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

// A tiled draw leaves out the bands along its area's edges that a later cover paints across the
// whole area, one cut letting the next cover reach an edge; covers that only cross it, or stop
// short of an edge, leave the area as it is.
TEST(SectorCovers, TheEdgesACoverPaintsAcrossTheWholeAreaAreTrimmed)
{
    const CRectangleInt area{10, 20, 100, 50};
    struct Case {
        const char* name;
        std::vector<CRectangleInt> covers;
        bool left;
        CRectangleInt expected;
    };
    const std::vector<Case> cases = {
        {"no cover", {}, true, area},
        {"top band", {{0, 0, 128, 30}}, true, {10, 30, 100, 40}},
        {"bottom band", {{10, 60, 100, 68}}, true, {10, 20, 100, 40}},
        {"left band", {{0, 20, 40, 50}}, true, {40, 20, 70, 50}},
        {"right band", {{90, 0, 38, 128}}, true, {10, 20, 80, 50}},
        {"a band across the middle", {{0, 40, 128, 10}}, true, area},
        {"a top band short of the right edge", {{10, 0, 99, 30}}, true, area},
        {"a cover inside", {{30, 30, 20, 20}}, true, area},
        {"one cut lets the next cover reach the edge",
         {{0, 30, 128, 10}, {0, 0, 128, 30}},
         true,
         {10, 40, 100, 30}},
        {"top and left", {{0, 0, 128, 25}, {0, 0, 20, 128}}, true, {20, 25, 90, 45}},
        {"the whole area", {{0, 0, 128, 128}}, false, {}},
        {"top and bottom meet", {{0, 0, 128, 45}, {0, 45, 128, 83}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRectangleInt trimmed = area;
        const bool left =
            CSector::trimCoveredEdges(c.covers.data(), static_cast<int>(c.covers.size()), trimmed);
        EXPECT_EQ(left, c.left);
        if (c.left) {
            EXPECT_EQ(trimmed.x, c.expected.x);
            EXPECT_EQ(trimmed.y, c.expected.y);
            EXPECT_EQ(trimmed.width, c.expected.width);
            EXPECT_EQ(trimmed.height, c.expected.height);
        }
    }
}

} // namespace
} // namespace lumo::rendertest
