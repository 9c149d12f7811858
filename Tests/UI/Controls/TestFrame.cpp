// The bordered frame: corner sizes sharing a narrow frame, the pieces' regions and positions,
// the fill and every piece drawn pixel by pixel with the edges tiled along their length, a
// frame without corners drawing nothing, the borderless fill, and the second layer's colour.
#include "CFrame.h"
#include "CGradientBase.h"
#include "CSpotlightBase.h"
#include "CWindowRenderer.h"
#include "PixelCompare.h"
#include "ViewImageSupport.h"

#include <functional>
#include <tuple>

namespace lumo::viewtest {
namespace {

using uitest::samePixels;

const char* const FrameSuite = "Frame";

// A frame set: 8 × 8 corners on slot 1, edges 4 long marking their first pixel across, an
// opaque 4 × 4 centre; the bottom-right corner's first layer is on slot 0 for the fill.
void fillFrameSet(CImageSet& set, int corner)
{
    addLayer(*set.createImage(0), 1, 4, corner, {{0, 1}});       // bottom edge
    addLayer(*set.createImage(1), 1, corner, 4, {{0, 1}}, true); // left edge
    addLayer(*set.createImage(2), 1, corner, 4, {{0, 1}}, true); // right edge
    addLayer(*set.createImage(3), 1, 4, corner, {{0, 1}});       // top edge
    addLayer(*set.createImage(4), 1, corner, corner);
    addLayer(*set.createImage(5), 0, corner, corner);
    addLayer(*set.createImage(6), 1, corner, corner);
    addLayer(*set.createImage(7), 1, corner, corner);
    addLayer(*set.createImage(8), 1, 4, 4);
}

class Frame : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        registerCreator("imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers);
        registerCreator(CFrame::Tag, &CFrame::create, &CView::registerHandlers);
        graphics = std::make_unique<SharedGraphics>(shared);
        CImageSet frameSet, emptySet;
        fillFrameSet(frameSet, 8);
        graphics->addImageSet("frame", frameSet);
        addLayer(*emptySet.createImage(0), 0, 4, 4);
        graphics->addImageSet("bare", emptySet);
        graphics->addPalette("frames", paletteBytes({{"Default", 9}, {"Panel", 10}, {"Edge", 20}, {"Second", 30}}));
        root = makeRoot("root", 256, 256, {{"palette", "frames"}});
        ASSERT_NE(root, nullptr);
    }

    void TearDown() override
    {
        ViewTest::TearDown();
        graphics.reset();
    }

    CFrame* frame(int x, int y, int w, int h, Attrs more)
    {
        const std::string width = std::to_string(w), height = std::to_string(h);
        const std::string border = "L" + std::to_string(x) + " T" + std::to_string(y);
        Attrs attrs = {{"placement", "overlay"}, {"width", width.c_str()}, {"height", height.c_str()},
                       {"outer-border", border.c_str()}, {"has-borders", "true"}, {"image-set", "shared::is.frame"},
                       {"color-slots", ".|/Edge"}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        auto* view = dynamic_cast<CFrame*>(makeObject(root, CFrame::Tag, "frame", attrs));
        EXPECT_NE(view, nullptr) << ::testing::PrintToString(lastError);
        drain(root);
        return view;
    }

    std::unique_ptr<SharedGraphics> graphics;
    CView* root = nullptr;
    int frameNumber = 0;
};

TEST_F(Frame, CornersShareANarrowFrameAndPiecesTakeTheirRegions)
{
    struct Case {
        const char* name;
        int width;
        double left, middle, right;
    };
    for (const Case& c : {Case{"10 wide", 10, 5, 0, 5}, Case{"16 wide", 16, 8, 0, 8}, Case{"50 wide", 50, 8, 34, 8}}) {
        SCOPED_TRACE(c.name);
        CFrame* view = frame(20, 30, c.width, 40, {});
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->getIsPrepareDraw(++frameNumber));
        EXPECT_TRUE(view->getIsFrameVisible());
        const double widths[3] = {c.left, c.middle, c.right};
        for (int column = 0; column < 3; ++column) {
            const CViewClipRegion* region = view->getClipRegion(view->getPieceClipRegion(CFrame::pieceOf(column, 0)));
            ASSERT_NE(region, nullptr);
            EXPECT_EQ(region->requestedArea.width, widths[column]) << column;
        }
        // Regions sit at the frame's window position; the right column ends at the frame's edge.
        const CViewClipRegion* right = view->getClipRegion(view->getPieceClipRegion(CFrame::pieceOf(2, 2)));
        EXPECT_EQ(right->requestedArea.x + right->requestedArea.width, 20 + c.width);
        EXPECT_EQ(right->requestedArea.y, 30 + 40 - 8);
        // Corners align to their outer edges.
        EXPECT_EQ(view->getPiecePosition(CFrame::pieceOf(0, 0)).x, 20);
        EXPECT_EQ(view->getPiecePosition(CFrame::pieceOf(2, 2)).x, 20 + c.width - 8);
        EXPECT_EQ(view->getPiecePosition(CFrame::pieceOf(2, 2)).y, 30 + 40 - 8);
        view->release();
    }
}

TEST_F(Frame, TheFillAndEveryPieceArePaintedWithTheEdgesTiled)
{
    CFrame* view = frame(20, 30, 50, 40, {});
    ASSERT_NE(view, nullptr);
    auto sector = makeSector(0, 0);
    ASSERT_TRUE(view->getIsPrepareDraw(++frameNumber));
    EXPECT_EQ(view->getFillColor(), root->getViewColors()->findColor(CString("Panel")));
    EXPECT_EQ(view->getFillShade(), 254);
    view->drawAll(*sector);
    writeSnapshot(FrameSuite, "framed", sector->getDrawingRaster());

    auto expected = makeSector(0, 0);
    CLinearBitmap& e = expected->getDrawingRaster();
    paint(e, 28, 38, 34, 24, 10); // the fill of the middle
    for (int x : {20, 62})        // corners, in the top-left's colours
        for (int y : {30, 62})
            paint(e, x, y, 8, 8, 20);
    for (int x = 28; x < 62; x += 4) { // top and bottom edges: a line at every tile's start
        paint(e, x, 30, 1, 8, 20);
        paint(e, x, 62, 1, 8, 20);
    }
    for (int y = 38; y < 62; y += 4) { // left and right edges
        paint(e, 20, y, 8, 1, 20);
        paint(e, 62, y, 8, 1, 20);
    }
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), e));
}

TEST_F(Frame, WithoutCornersOrBordersOrColour)
{
    // No corner images: nothing at all, not even the fill.
    CFrame* bare = frame(0, 0, 40, 40, {{"image-set", "shared::is.bare"}});
    ASSERT_NE(bare, nullptr);
    auto sector = makeSector(0, 0);
    CLinearBitmap before;
    copyRaster(sector->getDrawingRaster(), before);
    ASSERT_TRUE(bare->getIsPrepareDraw(++frameNumber));
    EXPECT_FALSE(bare->getIsFrameVisible());
    bare->drawAll(*sector);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), before));
    bare->release();

    // Borderless: the full area in the fill colour, or nothing to draw without one.
    CFrame* flat = frame(10, 10, 30, 20, {{"has-borders", "false"}});
    ASSERT_NE(flat, nullptr);
    EXPECT_FALSE(flat->getHasBorders());
    ASSERT_TRUE(flat->getIsPrepareDraw(++frameNumber));
    flat->drawAll(*sector);
    auto expected = makeSector(0, 0);
    paint(expected->getDrawingRaster(), 10, 10, 30, 20, 10);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
    flat->release();
    CFrame* colourless = frame(10, 10, 30, 20, {{"has-borders", "false"}, {"image-set", "shared::is.bare"}});
    ASSERT_NE(colourless, nullptr);
    EXPECT_FALSE(colourless->getIsPrepareDraw(++frameNumber));
    colourless->release();

    // Narrower than a tenth of a pixel: nothing until it is wider again.
    CFrame* thin = frame(0, 0, 40, 40, {});
    ASSERT_NE(thin, nullptr);
    ASSERT_EQ(thin->setAttribute(CString("width"), CString("0.05"), true), 0);
    drain(root);
    ASSERT_TRUE(thin->getIsPrepareDraw(++frameNumber));
    EXPECT_FALSE(thin->getIsFrameVisible());
    ASSERT_EQ(thin->setAttribute(CString("width"), CString("40"), true), 0);
    drain(root);
    ASSERT_TRUE(thin->getIsPrepareDraw(++frameNumber));
    EXPECT_TRUE(thin->getIsFrameVisible());
}

TEST_F(Frame, TheSecondLayerColourTakesSlotOne)
{
    CFrame* view = frame(0, 0, 40, 40, {{"second-layer-color", "Second"}});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->getIsPrepareDraw(++frameNumber));
    EXPECT_EQ(view->getViewColors()->getSlotColor(1), root->getViewColors()->findColor(CString("Second")));
    EXPECT_EQ(view->getViewColors()->composeName(CString(""), CString()), "Panel");
}

// The frame's options, each against the same frame without it: a fixed frame lays its pieces
// out in its clip rectangle, a textured background draws the centre piece instead of the fill,
// the texture's offset moves the middle column, and ignoring the colour's opacity draws a
// translucent colour at full strength.
TEST_F(Frame, TheFrameOptionsTable)
{
    gfxtest::Writer half;
    half.i32(1).i32(3);
    for (const auto& [name, grey, opacity] :
         std::vector<std::tuple<std::string, unsigned char, double>>{{"Default", 9, 1.0}, {"Panel", 10, 1.0}, {"Edge", 20, 0.5}})
        half.str(name).f64(opacity).raw(Bytes(CColor::TableBytes, grey));
    half.i32(0);
    graphics->addPalette("half", half.bytes);

    struct Case {
        const char* attribute;
        const char* value;
        const char* palette;
        int x, y, width; // the frame at (x, y), width × 40
        // What the frame shows with the option (true) and without it (false).
        std::function<void(CFrame& view, const CLinearBitmap& drawn, bool on)> check;
    };
    const Case cases[] = {
        {"is-fixed-frame", "true", "frames", 240, 30, 40,
         [](CFrame& view, const CLinearBitmap&, bool on) {
             const CViewClipRegion* right = view.getClipRegion(view.getPieceClipRegion(CFrame::pieceOf(2, 0)));
             ASSERT_NE(right, nullptr);
             // The root is 256 wide: the clip ends there, the frame at 280.
             EXPECT_EQ(right->requestedArea.x + right->requestedArea.width, on ? 256 : 280);
         }},
        {"is-textured-background", "true", "frames", 20, 30, 50,
         [](CFrame& view, const CLinearBitmap& drawn, bool on) {
             // The centre piece's image (slot 1, "Edge") in place of the fill ("Panel").
             EXPECT_EQ(drawn.pixelAt(40, 45)[0], on ? 20 : 10);
             EXPECT_EQ(view.getPiecePosition(CFrame::pieceOf(1, 1)).x, on ? 28 : 0);
         }},
        {"textured-background-offset-x", "3", "frames", 20, 30, 50,
         [](CFrame& view, const CLinearBitmap&, bool on) {
             for (int row : {0, 2})
                 EXPECT_EQ(view.getPiecePosition(CFrame::pieceOf(1, row)).x, on ? 31 : 28) << row;
             EXPECT_EQ(view.getPiecePosition(CFrame::pieceOf(0, 0)).x, 20);
         }},
        {"is-ignore-color-opacity", "true", "half", 20, 30, 50,
         [](CFrame&, const CLinearBitmap& drawn, bool on) {
             // A corner in "Edge" (20) at half opacity over the sector's 40, or at full strength.
             const int corner = drawn.pixelAt(22, 32)[0];
             if (on)
                 EXPECT_EQ(corner, 20);
             else
                 EXPECT_TRUE(corner > 20 && corner < 40) << corner;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        ASSERT_EQ(root->setAttribute(CString("palette"), CString(c.palette), true), 0);
        for (const bool on : {true, false}) {
            SCOPED_TRACE(on ? "with" : "without");
            Attrs attrs;
            if (on)
                attrs.push_back({c.attribute, c.value});
            CFrame* view = frame(c.x, c.y, c.width, 40, attrs);
            ASSERT_NE(view, nullptr);
            auto sector = makeSector(0, 0);
            ASSERT_TRUE(view->getIsPrepareDraw(++frameNumber));
            view->drawAll(*sector);
            c.check(*view, sector->getDrawingRaster(), on);
            view->release();
        }
    }
}

// A picture for people: a framed panel under a gradient and the global light, drawn sector by
// sector and put together.
TEST_F(Frame, AFramedPanelUnderAGradientAndTheLight)
{
    registerCreator(CGradientBase::Tag, &CGradientBase::create, &CView::registerHandlers);
    registerCreator(CSpotlightBase::Tag, &CSpotlightBase::create, &CView::registerHandlers);
    graphics->addPalette("lit", paletteBytes({{"Default", 9}, {"Panel", 70}, {"Edge", 150}, {"Light", 255}}));
    ASSERT_EQ(root->setAttribute(CString("palette"), CString("lit"), true), 0);
    std::vector<CView*> views;
    views.push_back(frame(16, 16, 224, 224, {}));
    views.push_back(dynamic_cast<CView*>(
        makeObject(root, CGradientBase::Tag, "gradient",
                   {{"placement", "overlay"}, {"width", "256"}, {"height", "256"}, {"mult-top", "1.0"},
                    {"mult-center", "1.2"}, {"mult-bottom", "0.8"}})));
    views.push_back(dynamic_cast<CView*>(
        makeObject(root, CSpotlightBase::Tag, "light",
                   {{"placement", "overlay"}, {"width", "256"}, {"height", "256"}, {"color", "Light"},
                    {"brightness", "0.6"}, {"center-x", "30%"}, {"center-y", "20%"}, {"radius", "150"}})));
    for (CView* v : views)
        ASSERT_NE(v, nullptr);
    drain(root);
    CLinearBitmap window;
    window.resize(256, 256);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            auto sector = makeSector(column, row, 30);
            ++frameNumber;
            for (CView* v : views)
                if (v->getIsPrepareDraw(frameNumber))
                    v->drawAll(*sector);
            for (int y = 0; y < 128; ++y)
                std::copy_n(sector->getDrawingRaster().pixelAt(0, y), 128 * 4, window.pixelAt(column * 128, row * 128 + y));
        }
    writeSnapshot(FrameSuite, "lit-panel", window);
    // The light is brightest near its centre; the gradient darkens the bottom.
    EXPECT_GT(window.pixelAt(77, 51)[0], window.pixelAt(200, 128)[0]);
    EXPECT_LT(window.pixelAt(128, 230)[0], window.pixelAt(128, 128)[0]);
}


// What a frame drawn later paints whole (its fill, at full strength, drawn straight into the
// raster), the gradient and the light under it leave alone: the sector comes out as when every
// view draws everything, in each of the four sectors the frame crosses. A frame that blends its
// fill, or is blended itself, or may change without a redraw of the sector covers nothing.
TEST_F(Frame, OverlaysLeaveAloneWhatAnOpaqueFrameDrawnAfterThemPaints)
{
    registerCreator(CGradientBase::Tag, &CGradientBase::create, &CView::registerHandlers);
    registerCreator(CSpotlightBase::Tag, &CSpotlightBase::create, &CView::registerHandlers);
    graphics->addPalette("lit", paletteBytes({{"Default", 9}, {"Panel", 70}, {"Edge", 150}, {"Light", 255}}));
    ASSERT_EQ(root->setAttribute(CString("palette"), CString("lit"), true), 0);
    auto* gradient = dynamic_cast<CView*>(
        makeObject(root, CGradientBase::Tag, "gradient",
                   {{"placement", "overlay"}, {"width", "256"}, {"height", "256"}, {"mult-top", "1.0"},
                    {"mult-center", "1.2"}, {"mult-bottom", "0.8"}}));
    auto* light = dynamic_cast<CView*>(
        makeObject(root, CSpotlightBase::Tag, "light",
                   {{"placement", "overlay"}, {"width", "256"}, {"height", "256"}, {"color", "Light"},
                    {"brightness", "0.6"}, {"center-x", "30%"}, {"center-y", "20%"}, {"radius", "150"}}));
    ASSERT_NE(gradient, nullptr);
    ASSERT_NE(light, nullptr);
    struct Case {
        const char* name;
        Attrs attrs;
        bool covers;
    };
    const std::vector<Case> cases = {
        {"opaque frame", {}, true},
        {"borderless fill", {{"has-borders", "false"}}, true},
        {"fill drawn at half strength", {{"draw-opacity", "0.5"}}, false},
        {"translucent frame", {{"opacity", "0.5"}}, false},
        {"dynamic frame", {{"is-dynamic", "true"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFrame* panel = frame(20, 30, 150, 120, c.attrs);
        ASSERT_NE(panel, nullptr);
        const std::vector<CView*> views = {gradient, light, panel};
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) {
                SCOPED_TRACE(::testing::Message() << "sector " << column << ", " << row);
                ++frameNumber;
                for (CView* v : views)
                    ASSERT_TRUE(v->getIsPrepareDraw(frameNumber));
                auto everything = makeSector(column, row);
                fillPattern(everything->getDrawingRaster(), column + 2 * row);
                for (CView* v : views)
                    v->drawAll(*everything);

                auto covered = makeSector(column, row);
                fillPattern(covered->getDrawingRaster(), column + 2 * row);
                CLinearBitmap pattern;
                copyRaster(covered->getDrawingRaster(), pattern);
                for (CView* v : views)
                    covered->getDrawList().add(v);
                CWindowRenderer::findCovers(*covered, false);
                CRectangleInt later[CSector::MaxCovers];
                covered->setDrawPosition(0);
                const int count = covered->getLaterCovers(later);
                ASSERT_EQ(count, c.covers ? 1 : 0);
                for (int i = 0; i < static_cast<int>(views.size()); ++i) {
                    covered->setDrawPosition(i);
                    views[static_cast<size_t>(i)]->drawAll(*covered);
                    // Under the frame the overlays changed nothing.
                    if (i == 1 && count == 1) {
                        const CRectangleInt& area = later[0];
                        CLinearBitmap under, before;
                        under.resize(area.width, area.height);
                        before.resize(area.width, area.height);
                        for (int y = 0; y < area.height; ++y) {
                            std::copy_n(covered->getDrawingRaster().pixelAt(area.x, area.y + y), 4 * area.width,
                                        under.pixelAt(0, y));
                            std::copy_n(pattern.pixelAt(area.x, area.y + y), 4 * area.width, before.pixelAt(0, y));
                        }
                        EXPECT_TRUE(samePixels(under, before, {.withFourthByte = true}));
                    }
                }
                EXPECT_TRUE(samePixels(covered->getDrawingRaster(), everything->getDrawingRaster(),
                                       {.withFourthByte = true}));
            }
        panel->release();
    }
}

} // namespace
} // namespace lumo::viewtest
