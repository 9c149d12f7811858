// Drawing views into sectors, pixel by pixel against values computed here from the services'
// rules and the raster's merge: clipping by regions and the dirty area, the inverted rectangle,
// simple lines, the translucency threshold, morphs at both ends and in the middle, the debug
// area of a translucent view, regions ending on a sector boundary, region positions rounded
// through a tenth, the disabled colour resolved for the frame, and the brush choice. Every
// case leaves a picture; one composed window of nested, translucent and morphing views is
// drawn sector by sector for people to look at.
#include "BrushTestSupport.h"
#include "CBrush.h"
#include "CBrushSet.h"
#include "CPalette.h"
#include "GraphicSetHelpers.h"
#include "PixelCompare.h"
#include "ViewTestSupport.h"

#include <algorithm>

namespace lumo::viewtest {
namespace {

using uitest::samePixels;

// Snapshots from all tests here are filed under this one name.
const char* const ViewDrawSuite = "ViewDraw";

// The usual path is to place a paint view below the root, make a sector, copy its raster before
// drawing, and apply the expected change to the copy with plain loops. The view then draws into
// the sector and the two rasters are compared. Sectors are 128 pixels square, so a window position
// becomes sector-local by taking off 128 times the column and the row.
class ViewDraw : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The test tag pairs CPaintView's creator with the ordinary view's attribute handlers. It
        // must be registered before paintView asks for the tag.
        registerCreator("test:paint-view", &CPaintView::create, &CView::registerHandlers);
        // 256 pixels each way makes two sectors by two, so a view can cross a sector edge within
        // the root.
        root = makeRoot("root", 256, 256);
        ASSERT_NE(root, nullptr);
    }

    // A paint view at (x, y) of the size, in window pixels.
    CPaintView* paintView(const char* name, int x, int y, int w, int h, Attrs more = {})
    {
        // The texts are kept in named strings because the attribute list is filled from c_str(),
        // and those pointers must stay valid until makeObject has returned.
        const std::string size = std::to_string(w), height = std::to_string(h);
        // The position is given as left and top border: x 100 and y 20 become "L100 T20".
        const std::string border = "L" + std::to_string(x) + " T" + std::to_string(y);
        Attrs attrs = {{"placement", "overlay"}, {"width", size.c_str()}, {"height", height.c_str()},
                       {"outer-border", border.c_str()}};
        // The caller's attributes follow the placement ones, so a test adds only what it is about.
        attrs.insert(attrs.end(), more.begin(), more.end());
        auto* view = dynamic_cast<CPaintView*>(makeObject(root, "test:paint-view", name, attrs));
        EXPECT_NE(view, nullptr) << ::testing::PrintToString(lastError);
        // Lets pending layout work finish, since the callers draw or read regions straight after
        // this returns.
        drain(root);
        return view;
    }

    // The colour comes from the ramp itself, so expectations share the ramp's table with the view
    // but not its drawing code.
    static void rgbOf(const CColor& ramp, int shade, unsigned char rgb[3])
    {
        ramp.getRGB(rgb[0], rgb[1], rgb[2], shade);
    }

    // Sets pixels of a rectangle to the ramp's shade.
    static void fill(CLinearBitmap& raster, int x, int y, int w, int h, const CColor& ramp, int shade)
    {
        unsigned char rgb[3];
        rgbOf(ramp, shade, rgb);
        forPixels(raster, x, y, w, h, [&](unsigned char* p) { std::copy(rgb, rgb + 3, p); });
    }

    // Changes the three colour bytes and leaves the fourth as it was.
    static void merge(CLinearBitmap& raster, int x, int y, int w, int h, const unsigned char rgb[3], double weight)
    {
        forPixels(raster, x, y, w, h, [&](unsigned char* p) {
            for (int k = 0; k < 3; ++k)
                p[k] = mergedByte(p[k], rgb[k], weight);
        });
    }

    CView* root = nullptr;
    // Raised before each new frame. A number that does not increase prepares nothing again, so a
    // repeated one would draw with the previous frame's values.
    int frame = 0;

    // Preparing has to come before drawAll, as it settles the values used for the frame. A failed
    // assertion here leaves only this helper, and the calling test goes on.
    void drawFrame(CPaintView* view, CSector& sector)
    {
        ASSERT_TRUE(view->getIsPrepareDraw(++frame));
        view->drawAll(sector);
    }
};

TEST_F(ViewDraw, AFilledRectangleKeepsToItsRegionAndTheDirtyArea)
{
    // The box covers columns 100 to 159 and so crosses the sector edge at 128: 28 columns fall
    // into the first sector and 32 into the second.
    CPaintView* view = paintView("box", 100, 20, 60, 40);
    ASSERT_NE(view, nullptr);
    const int inner = view->addClipRegion();
    // Region coordinates count from the view's corner: (5, 5) in a view at (100, 20) is (105, 25)
    // in the window.
    view->changeClipRegion(inner, CRectangle(5, 5, 10, 10));
    struct Case {
        const char* name;
        int column;
        int clipIndex;
        CRectangleInt dirty;
        CRectangleInt painted; // sector-local; width 0 for nothing
    };
    // With a dirty width of 110 only columns 100 to 109 remain, which gives the 10. An index that
    // is too high or negative must draw nothing and must not reach outside the region list.
    const std::vector<Case> cases = {
        {"full area, first sector", 0, 1, {0, 0, 128, 128}, {100, 20, 28, 40}},
        {"full area, second sector", 1, 1, {0, 0, 128, 128}, {0, 20, 32, 40}},
        {"full area, dirty up to 110", 0, 1, {0, 0, 110, 128}, {100, 20, 10, 40}},
        {"own region", 0, inner, {0, 0, 128, 128}, {105, 25, 10, 10}},
        {"own region, other sector", 1, inner, {0, 0, 128, 128}, {0, 0, 0, 0}},
        {"no such region", 0, 7, {0, 0, 128, 128}, {0, 0, 0, 0}},
        {"negative index", 0, -1, {0, 0, 128, 128}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sector = makeSector(c.column, 0);
        // The accessor hands out a reference, so the assignment changes the sector's own dirty
        // area.
        sector->getLocalDirtyArea() = c.dirty;
        CLinearBitmap expected;
        copyRaster(sector->getDrawingRaster(), expected);
        fill(expected, c.painted.x, c.painted.y, c.painted.width, c.painted.height, view->looks[0], 200);
        ASSERT_TRUE(view->getIsPrepareDraw(++frame));
        view->drawFilledRect(*sector, c.clipIndex, &view->looks[0], 200);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected));
        CRectangleInt area;
        // The query must agree with the drawing: it says false exactly where no pixel is expected
        // to change.
        EXPECT_EQ(view->getSectorDrawArea(*sector, c.clipIndex, area), c.painted.width > 0);
        writeSnapshot(ViewDrawSuite, std::string("filled-") + c.name, sector->getDrawingRaster());
    }
    // Only later regions move; the visible and full-area regions follow the layout alone.
    view->changeClipRegion(1, CRectangle(0, 0, 1, 1));
    view->clearClipRegion(0);
    // The full area still has the view's width of 60, not the 1 requested above, and region 0 has
    // survived the clear.
    EXPECT_EQ(view->getClipRegion(1)->effectiveArea.width, 60);
    EXPECT_EQ(view->getClipRegion(0)->effectiveArea.width, 60);
    view->clearClipRegion(inner);
    // A cleared region has no columns and therefore belongs to no sector.
    EXPECT_EQ(view->getClipRegion(inner)->columnCount, 0);
}

TEST_F(ViewDraw, TheInvertedRectangleFlipsAllFourBytes)
{
    CPaintView* view = paintView("inverted", 10, 10, 30, 20);
    ASSERT_NE(view, nullptr);
    auto sector = makeSector(0, 0);
    CLinearBitmap& raster = sector->getDrawingRaster();
    // A pattern in every byte, the fourth included.
    for (int i = 0; i < raster.getStride() * raster.getHeight(); ++i)
        raster.getPixels()[i] = static_cast<unsigned char>(i * 7);
    // Copied after the pattern is written, so that bytes outside the rectangle are checked for
    // staying as they were.
    CLinearBitmap expected;
    copyRaster(raster, expected);
    // The third byte has only the bit worth 64 flipped, the others all eight. A pixel of four tens
    // becomes 245, 245, 74, 245. As this is an exclusive or, drawing the same rectangle twice
    // would restore the picture.
    forPixels(expected, 10, 10, 30, 20, [](unsigned char* p) {
        p[0] ^= 255;
        p[1] ^= 255;
        p[2] ^= 64;
        p[3] ^= 255;
    });
    view->drawInvertedRect(*sector, view->getFullAreaIndex());
    // The option brings the fourth byte into the comparison, without which a missing flip there
    // would go unnoticed.
    EXPECT_TRUE(samePixels(raster, expected, {.withFourthByte = true}));
    writeSnapshot(ViewDrawSuite, "inverted", raster);
}

TEST_F(ViewDraw, SimpleLinesIncludeBothEnds)
{
    CPaintView* view = paintView("lines", 0, 0, 128, 128);
    ASSERT_NE(view, nullptr);
    CColor ramp;
    ramp.assignLinear(250, 120, 30);
    struct Case {
        const char* name;
        CPointInt from, to;
        CRectangleInt painted;
    };
    // Both ends count: columns 5 to 20 are 16 pixels and rows 3 to 9 are 7. When the ends differ
    // in both directions, as in the first case, the line runs level at the row of its starting
    // point. From column 120 only 8 columns are left before the edge at 128.
    const std::vector<Case> cases = {
        {"horizontal", {5, 3}, {20, 9}, {5, 3, 16, 1}},
        {"vertical", {5, 3}, {5, 9}, {5, 3, 1, 7}},
        {"vertical, reversed", {5, 9}, {5, 3}, {5, 3, 1, 7}},
        {"horizontal, cut at the edge", {120, 3}, {140, 3}, {120, 3, 8, 1}},
        {"outside", {130, 3}, {140, 3}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sector = makeSector(0, 0);
        CLinearBitmap expected;
        copyRaster(sector->getDrawingRaster(), expected);
        fill(expected, c.painted.x, c.painted.y, c.painted.width, c.painted.height, ramp, 180);
        // The view starts at the window's corner and the sector is the first one, so the points
        // and the expected pixels use the same numbers without any shift.
        view->drawSimpleLine(*sector, c.from, c.to, 1.0, &ramp, 180);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected));
        writeSnapshot(ViewDrawSuite, std::string("line-") + c.name, sector->getDrawingRaster());
    }
    // A weight that rounds to 0 draws nothing; the draw opacity plays no part.
    auto sector = makeSector(0, 0);
    CLinearBitmap expected;
    copyRaster(sector->getDrawingRaster(), expected);
    // The view is fully opaque here and the ramp is the one used above, so the tiny weight alone
    // keeps the line away.
    view->drawSimpleLine(*sector, {5, 3}, {20, 3}, 0.000007, &ramp, 180);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected));
}

TEST_F(ViewDraw, TranslucencyStartsBelowTheOpaqueThreshold)
{
    struct Case {
        const char* opacity;
        double weight; // 1: drawn straight into the sector
        bool drawn;
    };
    // 0.999 already counts as opaque and is expected at full weight, while 0.998 is merged with
    // its own value. At 0.0009 the view is not drawn at all.
    for (const Case& c : {Case{"0.999", 1.0, true}, Case{"0.998", 0.998, true}, Case{"0.5", 0.5, true},
                          Case{"0.0009", 0.0, false}}) {
        SCOPED_TRACE(c.opacity);
        CPaintView* view = paintView("faded", 8, 8, 40, 30, {{"opacity", c.opacity}});
        ASSERT_NE(view, nullptr);
        auto sector = makeSector(0, 0);
        CLinearBitmap expected;
        copyRaster(sector->getDrawingRaster(), expected);
        if (c.drawn) {
            unsigned char rgb[3];
            rgbOf(view->looks[0], 255, rgb);
            merge(expected, 8, 8, 40, 30, rgb, c.weight);
        }
        drawFrame(view, *sector);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected));
        // The counter tells a skipped view from one that was drawn and then merged with no visible
        // effect, which the pixels alone could not show.
        EXPECT_EQ(view->draws.load(), c.drawn ? 1 : 0);
        writeSnapshot(ViewDrawSuite, std::string("opacity-") + c.opacity, sector->getDrawingRaster());
        // The next case puts a view of the same name in the same place, so this one must go first.
        view->release();
    }
    // A view 0.1 pixels wide draws nothing.
    CPaintView* thin = paintView("thin", 8, 8, 1, 30);
    ASSERT_NE(thin, nullptr);
    // paintView takes whole pixels only, so the width of 0.1 is handed to the view directly.
    ASSERT_EQ(thin->handleViewAreaUpdate(CRectangle(8, 8, 0.1, 30), CRectangle(8, 8, 0.1, 30)), 0);
    auto sector = makeSector(0, 0);
    drawFrame(thin, *sector);
    EXPECT_EQ(thin->draws.load(), 0);
}

TEST_F(ViewDraw, AMorphBlendsTheTwoLooksByTheBlendFactor)
{
    struct Case {
        const char* name;
        double blend;
        // The expected number of times the view draws itself, one for each look that carries
        // enough weight.
        int draws;
        const char* opacity;
    };
    // At 0.005 the new look has too little weight to be drawn. At 0.995 the same holds for the old
    // one, whose weight is 1 - 0.995 = 0.005. Between these ends both looks are drawn.
    const std::vector<Case> cases = {
        {"blend 0.005", 0.005, 1, "1"},
        {"blend 0.995", 0.995, 1, "1"},
        {"blend 0.4", 0.4, 2, "1"},
        {"blend 0.4, translucent", 0.4, 2, "0.6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPaintView* view = paintView("morphing", 20, 30, 50, 40,
                                     {{"color-state", "Base"}, {"opacity", c.opacity}, {"morph-duration", "1"}});
        ASSERT_NE(view, nullptr);
        ASSERT_NE(makeObject(view, CViewState::Tag, "hover",
                             {{"state-name", "hover"}, {"state-attrs", "color-state image-set-range"},
                              {"color-state", "Hover"}, {"image-set-range", "hovered"}, {"morph-duration", "1"}}),
                  nullptr);
        ASSERT_EQ(view->setState(CString("hover"), false), 0);
        ASSERT_TRUE(view->getIsMorphRunning());
        // Sets the factor by hand so that the expected pixels do not depend on the clock. This
        // comes after setState, which starts the morph.
        view->getStateData()->morphTransition.blendFactor = c.blend;

        auto sector = makeSector(0, 0);
        CLinearBitmap expected;
        copyRaster(sector->getDrawingRaster(), expected);
        // The translucency raster holds what lay below; each look is merged into it by its
        // weight when that is above 0.01; the result is merged into the sector.
        CLinearBitmap working;
        // Starts from the background and not from black, because the looks are merged over what
        // lies below the view.
        copyRaster(expected, working);
        unsigned char current[3], next[3];
        rgbOf(view->looks[0], 255, current);
        rgbOf(view->looks[1], 255, next);
        // The second merge works on the result of the first, so some background stays even in an
        // opaque view. Taking a merge as a linear mix, a blend of 0.4 leaves 0.4 of the background
        // after the first look and 0.6 × 0.4 = 0.24 after the second, next to 0.36 of the old look
        // and 0.4 of the new.
        if (1.0 - c.blend > 0.01)
            merge(working, 20, 30, 50, 40, current, 1.0 - c.blend);
        if (c.blend > 0.01)
            merge(working, 20, 30, 50, 40, next, c.blend);
        const double opacity = std::stod(c.opacity);
        // The same limit as for a view that does not morph: from 0.999 on the result replaces the
        // sector's pixels without another merge.
        if (opacity < 0.999) {
            forPixels(expected, 0, 0, 128, 128, [&](unsigned char* p) {
                // Finds the same pixel in the other raster by its byte offset, which is right only
                // while both rasters have the same stride.
                const unsigned char* w = working.pixelAt(0, 0) + (p - expected.pixelAt(0, 0));
                for (int k = 0; k < 3; ++k)
                    p[k] = mergedByte(p[k], w[k], opacity);
            });
        } else
            copyRaster(working, expected);

        drawFrame(view, *sector);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected));
        // In the translucent case the count stays at 2: opacity is applied once to the finished
        // blend and costs no further drawing.
        EXPECT_EQ(view->draws.load(), c.draws);
        // The sector ends up with the new look's state name in every case, even at 0.005 where
        // that look is not drawn.
        EXPECT_EQ(str(sector->getStateName()), "hovered");
        // Drawing must hand the sector back with its own raster as target, or the next view would
        // draw into the temporary one.
        EXPECT_EQ(sector->getTargetRaster(), &sector->getDrawingRaster());
        writeSnapshot(ViewDrawSuite, std::string("morph-") + c.name, sector->getDrawingRaster());
        view->release();
    }
}

TEST_F(ViewDraw, TheDebugAreaOfATranslucentViewShowsThroughItsDrawing)
{
    CPaintView* view = paintView("debug", 16, 16, 40, 40, {{"opacity", "0.75"}, {"debug-area", "true"}});
    ASSERT_NE(view, nullptr);
    auto sector = makeSector(0, 0);
    CLinearBitmap expected;
    copyRaster(sector->getDrawingRaster(), expected);
    unsigned char rgb[3];
    rgbOf(view->looks[0], 255, rgb);
    // The inversion goes into the sector first; the drawing is merged over it.
    forPixels(expected, 16, 16, 40, 40, [&](unsigned char* p) {
        // The inversion is applied at full strength and only the drawing over it is weighted, so a
        // quarter of the inverted background shows through at 0.75. The fourth byte is left out
        // because the comparison below does not ask for it.
        p[0] ^= 255;
        p[1] ^= 255;
        p[2] ^= 64;
        for (int k = 0; k < 3; ++k)
            p[k] = mergedByte(p[k], rgb[k], 0.75);
    });
    drawFrame(view, *sector);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected));
    writeSnapshot(ViewDrawSuite, "debug-area", sector->getDrawingRaster());
}

TEST_F(ViewDraw, RegionsAreCutPerSectorAndAnEndOnABoundaryCountsTheNextSector)
{
    // One sector to ask about. The area is sector-local and matters only when the piece is
    // drawable.
    struct Piece {
        int column, row;
        bool drawable;
        CRectangleInt area;
    };
    struct Case {
        const char* name;
        CRectangleShort requested;
        int columns, rows;
        std::vector<Piece> pieces;
    };
    // The last column is the one containing the end position: 256 / 128 = 2, so columns 0 to 2
    // make three although the third has nothing to draw. At (130, 140) the region lies in sector
    // (1, 1) at local (2, 12). Starting at -20 with a width of 30, only 10 columns remain inside
    // the window.
    const std::vector<Case> cases = {
        {"ends on 256", {0, 0, 256, 10}, 3, 1,
         {{0, 0, true, {0, 0, 128, 10}}, {1, 0, true, {0, 0, 128, 10}}, {2, 0, false, {}}}},
        {"inside one sector", {130, 140, 20, 10}, 1, 1, {{1, 1, true, {2, 12, 20, 10}}, {0, 0, false, {}}}},
        {"across four", {100, 120, 60, 20}, 2, 2,
         {{0, 0, true, {100, 120, 28, 8}}, {1, 1, true, {0, 0, 32, 12}}, {2, 2, false, {}}}},
        {"empty", {10, 10, 0, 5}, 0, 0, {{0, 0, false, {}}}},
        {"left of the window", {-20, 0, 30, 5}, 1, 1, {{0, 0, true, {0, 0, 10, 5}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CViewClipRegion region;
        region.requestedArea = c.requested;
        // Setting the requested area changes nothing by itself; the effective area and the sector
        // pieces are computed here.
        region.doUpdate();
        EXPECT_EQ(region.columnCount, c.columns);
        // For an empty region only the column count of 0 is promised, so the rows and the pieces
        // are not looked at.
        if (c.columns > 0) {
            EXPECT_EQ(region.rowCount, c.rows);
            EXPECT_EQ(region.sectorAreas.getCount(), c.columns * c.rows);
        }
        for (const Piece& p : c.pieces) {
            CRectangleInt area;
            EXPECT_EQ(region.getSectorDrawArea(p.column, p.row, {0, 0, 128, 128}, area), p.drawable)
                << p.column << "," << p.row;
            // The rectangle is read only after a true result, as its content is not relied on
            // otherwise.
            if (p.drawable) {
                EXPECT_EQ(area.x, p.area.x);
                EXPECT_EQ(area.y, p.area.y);
                EXPECT_EQ(area.width, p.area.width);
                EXPECT_EQ(area.height, p.area.height);
            }
        }
        CRectangleInt area;
        // A dirty area without width is refused outright, whatever the region covers.
        EXPECT_FALSE(region.getSectorDrawArea(0, 0, {0, 0, 0, 128}, area));
    }
    // A region under a parent keeps within it; the clamping to the dirty area may leave an
    // empty area that still counts.
    CViewClipRegion parent, child;
    parent.requestedArea = {0, 0, 50, 50};
    // The parent is updated before the child, because the child is cut by the parent's effective
    // area and would otherwise meet one not yet computed.
    parent.doUpdate();
    child.parentRegion = &parent;
    child.requestedArea = {40, 40, 30, 30};
    child.doUpdate();
    // The child asks for columns 40 to 69, and the parent ends at 50, so 10 are left.
    EXPECT_EQ(child.effectiveArea.width, 10);
    CRectangleInt area;
    // The child starts at 40 and the dirty area ends at 20, so they do not meet, yet the answer is
    // true with a width of 0. Code that draws from this area must accept an empty one.
    EXPECT_TRUE(child.getSectorDrawArea(0, 0, {0, 0, 20, 20}, area));
    EXPECT_EQ(area.width, 0);
}

TEST_F(ViewDraw, RegionPositionsAreRoundedThroughATenth)
{
    CPaintView* view = paintView("placed", 10, 0, 50, 50);
    ASSERT_NE(view, nullptr);
    const int index = view->addClipRegion();
    struct Case {
        double x;
        int left;
    };
    // 10.46 first becomes 10.5 and then 11, where rounding once would give 10. 10.44 becomes 10.4
    // and then 10. For -10.46 the step over -10.5 leads to -11, so halves go away from zero.
    for (const Case& c : {Case{10.46, 11}, Case{10.44, 10}, Case{-10.46, -11}, Case{20.0, 20}}) {
        SCOPED_TRACE(c.x);
        ASSERT_EQ(view->handleViewAreaUpdate(CRectangle(c.x, 0, 50, 50), CRectangle(0, 0, 256, 256)), 0);
        // The region sits at the view's own corner, so its requested x is the rounded position of
        // the view itself. It is set again after each move to take up the new position.
        view->changeClipRegion(index, CRectangle(0, 0, 5, 5));
        EXPECT_EQ(view->getClipRegion(index)->requestedArea.x, c.left);
    }
}

TEST_F(ViewDraw, ADisabledViewFillsWithTheDisabledColourResolvedForTheFrame)
{
    using namespace gfxtest;
    Writer w;
    const std::vector<std::pair<std::string, unsigned char>> names = {
        {"Disabled", 90}, {"DisabledText", 91}, {"Panel", 10}, {"Panel_Hover", 20}};
    w.i32(1).i32(static_cast<int>(names.size()));
    // Each table holds a single value throughout, so the pixel read back tells which name was
    // resolved, whatever shade was asked for.
    for (const auto& [name, shade] : names)
        w.str(name).f64(1.0).raw(Bytes(CColor::TableBytes, shade));
    w.i32(0);
    const Bytes bytes = w.bytes;
    CPalette palette;
    ASSERT_EQ(loadVia(palette, bytes, Via::Copying), "");
    // The root only borrows this local palette, which is why it is taken away again at the end of
    // the test.
    root->getViewColors()->setPalette(&palette);

    CPaintView* view = paintView("grey", 0, 0, 30, 30, {{"is-disabled", "true"}});
    ASSERT_NE(view, nullptr);
    view->getViewColors()->setColor(0, CString(""));
    auto sector = makeSector(0, 0);
    ASSERT_TRUE(view->getIsPrepareDraw(++frame));
    // The view's own ramp and a shade of 3 are passed in, but a disabled view must ignore them and
    // give the 90 of "Disabled".
    view->drawFilledRect(*sector, 1, &view->looks[0], 3);
    EXPECT_EQ(sector->getDrawingRaster().pixelAt(5, 5)[0], 90);
    // Enabled again, the next frame draws the given ramp, and the frame's first colour is the
    // base name's.
    ASSERT_EQ(view->setAttribute(CString("is-disabled"), CString("false"), true), 0);
    // Makes the paint view draw with the colour resolved for the frame, so that the pixel shows
    // the result of that lookup.
    view->useDrawColor = true;
    // The change to enabled takes effect only with a new frame number, since the colours are
    // resolved while the frame is prepared.
    ASSERT_TRUE(view->getIsPrepareDraw(++frame));
    view->drawAll(*sector);
    EXPECT_EQ(sector->getDrawingRaster().pixelAt(5, 5)[0], 10);
    // A frame number that does not increase prepares nothing again.
    EXPECT_TRUE(view->getIsPrepareDraw(frame));
    // The palette is a local and ends with this function while the root lives on, so the pointer
    // is cleared first.
    root->getViewColors()->setPalette(nullptr);
}

TEST_F(ViewDraw, TheNearestBrushWinsAndTiesGoToTheFirst)
{
    CPaintView* view = paintView("brushes", 0, 0, 10, 10);
    ASSERT_NE(view, nullptr);
    // No set has been given to the view yet, which must yield null and not a crash.
    EXPECT_EQ(view->getBrush(2.0), nullptr);
    CBrushSet set;
    auto* thin = new CBrush;
    thin->width = 1.0;
    auto* thick = new CBrush;
    thick->width = 3.0;
    // The set receives the brushes as plain pointers and nothing here deletes them. They are added
    // thin first, which decides the tie below.
    set.addBrush(thin);
    set.addBrush(thick);
    view->setBrushSetForTest(&set);
    // 2.0 is exactly 1 away from both widths, so the brush added first wins. 2.1 is 1.1 from the
    // thin and 0.9 from the thick one. A negative width is measured the same way: -5 is 6 from 1
    // and 8 from 3.
    EXPECT_EQ(view->getBrush(2.0), thin);
    EXPECT_EQ(view->getBrush(2.1), thick);
    EXPECT_EQ(view->getBrush(-5.0), thin);
    CBrushSet empty;
    view->setBrushSetForTest(&empty);
    EXPECT_EQ(view->getBrush(1.0), nullptr);
    // Both sets are locals, so the view must let go of them before they are destroyed.
    view->setBrushSetForTest(nullptr);
}

// A curve of one point per column that starts far left of the sector and ends far right of it:
// the points the view passes on are only those near the sector, and the pixels equal those of
// the whole curve drawn with the same clip.
TEST_F(ViewDraw, CurvesOfOnePointPerColumnPassOnOnlyThePointsNearTheSector)
{
    // The view covers window columns 128 to 255, which is exactly the sector in column 1.
    CPaintView* view = paintView("curve", 128, 0, 128, 128);
    ASSERT_NE(view, nullptr);
    std::unique_ptr<CBrush> brush = uitest::makeBrush(2.5, 4);
    ASSERT_NE(brush, nullptr);
    CColor ramp;
    ramp.assignLinear(240, 200, 40);
    struct Case {
        const char* name;
        double firstX;
        int count;
        bool drawsSomething;
    };
    // With one point per column the first curve spans -200 to 499 and passes right through the
    // sector. The second stays within 150 to 189. The third ends at 99 and the fourth starts at
    // 270, both far enough away that even the width of the brush does not reach the sector.
    const std::vector<Case> cases = {
        {"across the sector", -200.0, 700, true},
        {"starting inside", 150.0, 40, true},
        {"ending left of it", -200.0, 300, false},
        {"starting right of it", 270.0, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBuffer<CPoint, 48> points;
        points.allocinit(c.count);
        // The curve swings 40 pixels around row 64, from 24 to 104, so it stays within the
        // sector's height and only the columns decide what is cut.
        for (int i = 0; i < c.count; ++i)
            points[i] = CPoint(c.firstX + i, 64.0 + 40.0 * std::sin(i / 9.0));
        for (bool fast : {false, true}) {
            SCOPED_TRACE(fast ? "one-pixel line" : "brush line");
            auto sector = makeSector(1, 0);
            CLinearBitmap expected;
            copyRaster(sector->getDrawingRaster(), expected);
            const CRectangleInt clip{0, 0, 128, 128};
            if (fast) {
                // The reference gets all points, shifted by -128 from window to sector columns,
                // under the same clip. Any difference must then come from the points the view left
                // out.
                expected.drawPolyLineFastPerPixel(points.getPtr(), c.count, -128, 0, clip, &ramp, 255, 1.0);
                view->drawPolyLineFast(*sector, points, 1.0, &ramp, 255, true, false, 0, 0, false, 0);
            } else {
                // With a brush, a point just outside the sector can still colour pixels inside it,
                // so the view may not cut the points exactly at the edge.
                expected.drawPolyLine(points.getPtr(), c.count, -128, 0, brush.get(), clip, &ramp, 255, 1.0);
                view->drawPolyLine(*sector, points, brush.get(), 1.0, &ramp, 255, true);
            }
            EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected));
            CLinearBitmap untouched;
            copyRaster(makeSector(1, 0)->getDrawingRaster(), untouched);
            // Guards against an empty success: two rasters that both lack the curve would also be
            // equal, so the picture is compared with a sector nobody has drawn on.
            EXPECT_EQ(!samePixels(sector->getDrawingRaster(), untouched), c.drawsSomething);
            writeSnapshot(ViewDrawSuite, std::string("curve-") + c.name + (fast ? "-fast" : "-brush"), sector->getDrawingRaster());
        }
    }
}

// One window of nested, translucent and morphing views, drawn sector by sector in z-order as
// the renderer will, for people to look at.
TEST_F(ViewDraw, AComposedWindowForPeople)
{
    // Puts the paint view behind the ordinary view tag, so that the loaded window consists of
    // views that can draw. It has to happen before the window is loaded.
    registerCreator(CView::Tag, &CPaintView::create, &CView::registerHandlers);
    ASSERT_EQ(loadWindow(), "");
    CView* win = find("ui.win");
    ASSERT_NE(win, nullptr);
    ASSERT_EQ(find<CPaintView>("ui.win.button")->setState(CString("hover"), false), 0);
    // Holds the button halfway through its morph so that the picture is the same on each run.
    find<CPaintView>("ui.win.button")->getStateData()->morphTransition.blendFactor = 0.5;
    drain(win);
    CSectorMap* map = win->getSectorMap();
    ASSERT_NE(map, nullptr);
    const int width = 300, height = 200;
    std::vector<unsigned char> picture(static_cast<size_t>(width) * height * 4, 0);
    // One number serves the whole picture. A view lying in several sectors is prepared at the
    // first and passes the check unchanged at the others.
    ++frame;
    for (int row = 0; row < map->getRowCount(); ++row)
        for (int column = 0; column < map->getColumnCount(); ++column) {
            auto sector = makeSector(column, row, 0);
            // The window's own sector only tells which views lie here and in what order. The
            // drawing goes into the separate sector made above.
            const CSector* filed = map->getSector(CPointInt{column, row});
            ASSERT_NE(filed, nullptr);
            // Levels are walked from first to last, so views of later levels are drawn over those
            // of earlier ones.
            for (auto level = filed->getViewsByZ().begin(); level != filed->getViewsByZ().end(); ++level)
                for (CViewInterface* entry : level.value()) {
                    auto* view = dynamic_cast<CView*>(entry->getViewObject());
                    // Visibility is asked first, so a hidden view is not even prepared.
                    if (view->getIsCumulativeVisible() && view->getIsPrepareDraw(frame))
                        view->drawAll(*sector);
                }
            // Sectors at the right and bottom reach past the window: 300 columns are two full
            // sectors and 44 more, 200 rows one and 72 more. The extra conditions stop the copy
            // there, as it would otherwise run into the next row or past the end of the picture.
            for (int y = 0; y < 128 && row * 128 + y < height; ++y)
                for (int x = 0; x < 128 && column * 128 + x < width; ++x)
                    std::copy_n(sector->getDrawingRaster().pixelAt(x, y), 4,
                                &picture[(static_cast<size_t>(row * 128 + y) * width + column * 128 + x) * 4]);
        }
    std::string error;
    EXPECT_TRUE(writePng(testsupport::snapshotPath(ViewDrawSuite, "composed-window.png"), picture.data(), width, height,
                         width * 4, PngPixels::Rgbx, &error))
        << error;
    // The header's colour lies where only the header is.
    auto* header = find<CPaintView>("ui.win.header");
    unsigned char rgb[3];
    header->looks[0].getRGB(rgb[0], rgb[1], rgb[2], 255);
    // The pixel at column 200 and row 20 of the window, four bytes to each pixel.
    const unsigned char* at = &picture[(static_cast<size_t>(20) * width + 200) * 4];
    // Only the three colour bytes are compared.
    EXPECT_EQ(std::vector<unsigned char>(at, at + 3), std::vector<unsigned char>(rgb, rgb + 3));
}

} // namespace
} // namespace lumo::viewtest
