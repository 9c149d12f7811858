// One morphing view drawn into two sectors on two threads at once, as the render workers do:
// everything the drawing reads was resolved when the frame was prepared, so the pixels equal
// those of drawing the sectors one after the other, every time. Part of the ThreadSanitizer run.
#include "CPalette.h"
#include "GraphicSetHelpers.h"
#include "PixelCompare.h"
#include "ViewTestSupport.h"

#include <barrier>
#include <cstring>
#include <thread>

namespace lumo::viewtest {
namespace {

// The fixture loads a palette of flat colour tables from bytes built in memory and attaches it to
// a root view two sectors wide. The test stops a view midway in its morph, prepares one frame, and
// draws each sector on the main thread to get reference pixels. Two threads then repeat the same
// drawings for many rounds, each into its own sector, while sharing the view and the prepared
// state.
class ViewDrawThreads : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        registerCreator("test:paint-view", &CPaintView::create, &CView::registerHandlers);
        using namespace gfxtest;
        Writer w;
        const std::vector<std::pair<std::string, unsigned char>> names = {
            {"Default", 5}, {"Disabled", 90}, {"DisabledText", 91}, {"Panel", 7}, {"Panel_Base", 30}, {"Panel_BaseHover", 200}};
        w.i32(1).i32(static_cast<int>(names.size()));
        // A table holds one byte throughout, so a pixel's value tells which named colour painted
        // it, whichever entry the drawing picks.
        for (const auto& [name, shade] : names)
            w.str(name).f64(1.0).raw(Bytes(CColor::TableBytes, shade));
        w.i32(0);
        bytes = w.bytes;
        ASSERT_EQ(loadVia(palette, bytes, Via::Copying), "");
        root = makeRoot("root", 256, 128);
        ASSERT_NE(root, nullptr);
        root->getViewColors()->setPalette(&palette);
    }

    void TearDown() override
    {
        // The root holds a plain pointer to the fixture's palette, so it is detached before the
        // base teardown. The root is null when SetUp stopped early.
        if (root != nullptr)
            root->getViewColors()->setPalette(nullptr);
        ViewTest::TearDown();
    }

    gfxtest::Bytes bytes;
    CPalette palette;
    CView* root = nullptr;
};

TEST_F(ViewDrawThreads, TwoSectorsOfAMorphingViewDrawnAtOnceMatchTheSingleThreadedPixels)
{
    auto* view = dynamic_cast<CPaintView*>(makeObject(root, "test:paint-view", "morphing",
                                                      {{"placement", "overlay"}, {"width", "120"}, {"height", "60"},
                                                       {"outer-border", "L70 T20"}, {"opacity", "0.8"},
                                                       {"color-state", "Base"}, {"debug-area", "true"}}));
    ASSERT_NE(view, nullptr) << ::testing::PrintToString(lastError);
    ASSERT_NE(makeObject(view, CViewState::Tag, "hover",
                         {{"state-name", "hover"}, {"state-attrs", "color-state"}, {"color-state", "Hover"},
                          {"morph-duration", "1"}}),
              nullptr);
    drain(root);
    view->getViewColors()->setColor(0, CString(""));
    view->useDrawColor = true;
    ASSERT_EQ(view->setState(CString("hover"), false), 0);
    // Writing the factor by hand fixes the morph at 35 % without a clock. It has to precede
    // getIsPrepareDraw, because every draw below uses that single preparation.
    view->getStateData()->morphTransition.blendFactor = 0.35;
    ASSERT_TRUE(view->getIsPrepareDraw(1));

    std::unique_ptr<CSector> sectors[2] = {makeSector(0, 0), makeSector(1, 0)};
    CLinearBitmap background;
    copyRaster(sectors[0]->getDrawingRaster(), background);
    CLinearBitmap reference[2];
    for (int i = 0; i < 2; ++i) {
        view->drawAll(*sectors[i]);
        copyRaster(sectors[i]->getDrawingRaster(), reference[i]);
    }
    // Both looks were drawn in their own colours (shades 30 and 200), blended by 0.65 and 0.35
    // over the background, then merged at 0.8 over the inverted debug area.
    const unsigned char working = mergedByte(mergedByte(40, 30, 0.65), 200, 0.35);
    // The view covers window x 70 to 189, so it crosses the sector border at 128. Column 100 of
    // the first sector and column 10 of the second (window x 138) both lie inside it.
    EXPECT_EQ(reference[0].getPixels()[(30 * 128 + 100) * 4], mergedByte(40 ^ 255, working, 0.8));
    EXPECT_EQ(reference[1].getPixels()[(30 * 128 + 10) * 4], mergedByte(40 ^ 255, working, 0.8));
    writeSnapshot("ViewDraw", "threads-left", reference[0]);
    writeSnapshot("ViewDraw", "threads-right", reference[1]);

    constexpr int Rounds = 1000;
    std::atomic<int> mismatches{0};
    std::barrier<> start(2);
    auto worker = [&](int i) {
        CSector& sector = *sectors[i];
        const size_t size = static_cast<size_t>(background.getStride()) * background.getHeight();
        for (int round = 0; round < Rounds; ++round) {
            // Drawing blends with what the raster already holds, so each round starts from the
            // background again. The reset comes before the barrier so that both threads enter
            // drawAll together; equal round counts keep either from waiting forever.
            sector.getDrawingRaster().copyFrom(background);
            start.arrive_and_wait();
            view->drawAll(sector);
            if (std::memcmp(sector.getDrawingRaster().getPixels(), reference[i].getPixels(), size) != 0)
                ++mismatches;
        }
    };
    std::thread left(worker, 0);
    std::thread right(worker, 1);
    left.join();
    right.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Each drawAll paints two looks: 2 sectors × 2 looks for the references, then 2 threads × 2
    // looks × 1000 rounds, 4004 in all.
    EXPECT_EQ(view->draws.load(), 2 * 2 + 2 * 2 * Rounds);
}

} // namespace
} // namespace lumo::viewtest
