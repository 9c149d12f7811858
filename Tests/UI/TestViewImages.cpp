// Views' images, colours and palettes: the image an index means (the look's range over the
// default range, ranges the set lacks, indexes beyond the set), the colours prepared per layer
// (slot colours, "Disabled" for every layer, slots outside the table), images drawn and tiled
// pixel by pixel, the first layer's size, colour and shade, aligned positions, the image-set
// and palette attributes with their errors, theme changes, and the animated gradient on the
// manual clock.
#include "CPalette.h"
#include "PixelCompare.h"
#include "ViewImageSupport.h"

#include <cmath>

namespace lumo::viewtest {
namespace {

using uitest::samePixels;

// These tests draw images from a small shared set and compare the result with rectangles painted
// by hand. The fixture publishes the set and a palette of flat shades, then creates a root view
// that uses them; helper methods add a view, prepare a frame and draw one image into a fresh
// sector. Preparation turns an image's layers into a list of colours, and drawing takes that list,
// so the two steps have to agree on the image's layer count. Several tests also read the console
// log, which they empty first so that only the lines of the step under test remain.
const char* const ViewImagesSuite = "ViewImages";

// The set of these tests: images by index, each telling itself apart by its size.
void fillImageSet(CImageSet& set)
{
    // Indexes 5, 7, 9 and 10 are never created. They stay empty slots inside the set, which the
    // tests use as images that do not exist.
    addLayer(*set.createImage(0), 0, 30, 20);                            // plain
    CImage* two = set.createImage(1);                                    // two layers
    addLayer(*two, 0, 30, 20);
    addLayer(*two, 1, 10, 10);
    addLayer(*set.createImage(2), 5, 6, 6);                              // a slot beyond the table
    // Only columns 0 to 4 and 45 to 49 are opaque, the ranges being half open, so the drawn pixels
    // show where every tile begins and ends.
    addLayer(*set.createImage(3), 0, 50, 20, {{0, 5}, {45, 50}});        // marks for tiling
    addLayer(*set.createImage(4), 0, 8, 8);                              // "Active"
    addLayer(*set.createImage(6), 0, 12, 12);                            // "Pushed"
    addLayer(*set.createImage(8), 0, 21, 9);                             // for alignment
    addLayer(*set.createImage(11), 0, 4, 4);                             // the last of 12
    set.setRange(CString("Active"), 4, 5);
    set.setRange(CString("Pushed"), 6, 7);
    set.setRange(CString("Far"), 10, 11);
}

class ViewImages : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        registerCreator("imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers);
        graphics = std::make_unique<SharedGraphics>(shared);
        CImageSet set;
        fillImageSet(set);
        graphics->addImageSet("test", set);
        // The palette has to be published before the root is made, since the root looks it up by
        // name from its attribute. "Stepped" has two tables, one for each end of the gradient.
        graphics->addPalette("images", paletteBytes({{"Default", 9}, {"Panel", 10}, {"Knob", 20}, {"Disabled", 90},
                                                     {"DisabledText", 91}, {"Stepped|0", 100}, {"Stepped|1", 200}}));
        root = makeRoot("root", 256, 256, {{"palette", "images"}});
        ASSERT_NE(root, nullptr);
    }

    void TearDown() override
    {
        // The shared graphics are destroyed after the base teardown, the reverse of SetUp, so that
        // they outlive whatever that teardown still takes apart.
        ViewTest::TearDown();
        graphics.reset();
    }

    CView* imageView(const char* name, Attrs more = {})
    {
        // The slot list gives layers of slot 0 the "Panel" colour (shade 10) and layers of slot 1
        // "Knob" (shade 20). The view fills the whole root, so its own area cuts nothing off the
        // images drawn.
        Attrs attrs = {{"placement", "overlay"}, {"width", "256"}, {"height", "256"},
                       {"image-set", "shared::is.test"}, {"color-slots", ".|/Knob"}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        CView* view = makeView(root, name, attrs);
        EXPECT_NE(view, nullptr) << ::testing::PrintToString(lastError);
        drain(root);
        return view;
    }

    // The tests compare the returned pointer itself with the prepared entries, which is stricter
    // than comparing shades: both sides have to come from the same resolved colour.
    const CColor* ramp(const char* name) const { return root->getViewColors()->findColor(CString(name)); }

    // Draws the image into a fresh sector after the frame's preparation (of image 0 when the
    // look drawn is the sector's own); the picture is kept.
    std::unique_ptr<CSector> drawn(CView* view, int index, bool useRange, const CPointInt& at, bool tileX,
                                   bool tileY, int column, const char* state, const std::string& picture)
    {
        // Each call uses a new frame number, so the view is prepared afresh after any attribute a
        // test has changed.
        EXPECT_TRUE(view->getIsPrepareDraw(++frame));
        CView::CPreparedColors prepared;
        // The state name is set on the sector only, so preparation cannot know the look's range.
        // The list for image 0 fits all the same, because every image reached through a range here
        // has one layer in slot 0.
        if (useRange)
            view->prepareDrawImage(0, false, prepared);
        else
            view->prepareDrawImage(index, useRange, prepared);
        auto sector = makeSector(column, 0);
        sector->getStateName() = CString(state);
        view->drawImage(*sector, index, useRange, prepared, at, view->getFullAreaIndex(), 1.0, tileX, tileY, false);
        writeSnapshot(ViewImagesSuite, picture, sector->getDrawingRaster());
        return sector;
    }

    std::unique_ptr<SharedGraphics> graphics;
    CView* root = nullptr;
    int frame = 0;
};

TEST_F(ViewImages, TheLooksRangeBeatsTheDefaultRangeAndIndexesBeyondTheSetFindNothing)
{
    CView* view = imageView("view", {{"image-set-range", "Active"}});
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getImageSet(), nullptr);
    struct Case {
        const char* name;
        const char* state;
        const char* defaultRange;
        int index;
        int size; // the square drawn at (0, 0), 0 for nothing
        Lines logged;
    };
    // A range shifts the index by its start: "Pushed" starts at 6, so index 0 means image 6, 12
    // pixels square. "Far" starts at 10: index 0 hits the empty slot 10, index 1 the last image
    // 11, and index 3 gives 13, past the end. With an unknown range the index is used as it
    // stands.
    const std::vector<Case> cases = {
        {"the look's range", "Pushed", "Active", 0, 12, {}},
        {"the default range", "", "Active", 0, 8, {}},
        {"no range", "", "", 0, 20, {}},
        {"a range the set lacks", "", "Nope", 0, 20, {"Range not found <Nope>"}},
        {"beyond the set", "Far", "", 3, 0, {}},
        {"an empty slot of the range", "Far", "", 0, 0, {}},
        {"the last of the set", "Far", "", 1, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(view->setAttribute(CString("image-set-range"), CString(c.defaultRange), true), 0);
        console.take();
        auto sector = drawn(view, c.index, true, CPointInt{0, 0}, false, false, 0, c.state, c.name);
        auto expected = makeSector(0, 0);
        // Image 0 is 30 × 20; the others are squares.
        paint(expected->getDrawingRaster(), 0, 0, c.size == 20 ? 30 : c.size, c.size, 10);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
        Lines logged = console.take();
        // Lines about colours that were not found are dropped here, since this test is about
        // ranges only.
        logged.erase(std::remove_if(logged.begin(), logged.end(),
                                    [](const std::string& l) { return l.rfind("Color not found", 0) == 0; }),
                     logged.end());
        EXPECT_EQ(logged, c.logged);
    }
    // Outside drawing the range is the view's current look's, else the default one.
    CView* pushed = imageView("pushed", {{"image-set-range", "Pushed"}});
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->getImageNoContext(0, true), view->getImageSet()->getImage(6));
    EXPECT_EQ(view->getImageNoContext(0, false), view->getImageSet()->getImage(0));
    // The set has 12 slots, so 12 is the first index past its end. Both bounds have to give null
    // instead of reading outside the set.
    EXPECT_EQ(view->getImageNoContext(12, false), nullptr);
    EXPECT_EQ(view->getImageNoContext(-1, false), nullptr);
}

TEST_F(ViewImages, LayersTakeTheirSlotColoursOrDisabledForEveryLayer)
{
    CView* view = imageView("view");
    ASSERT_NE(view, nullptr);
    CView::CPreparedColors prepared;
    ASSERT_TRUE(view->getIsPrepareDraw(++frame));
    view->prepareDrawImage(1, false, prepared);
    ASSERT_EQ(prepared.getCount(), 2);
    EXPECT_EQ(prepared[0], ramp("Panel"));
    EXPECT_EQ(prepared[1], ramp("Knob"));

    // Two layers over each other, the second on top.
    auto sector = drawn(view, 1, false, CPointInt{5, 7}, false, false, 0, "", "two-layers");
    auto expected = makeSector(0, 0);
    paint(expected->getDrawingRaster(), 5, 7, 30, 20, 10);
    paint(expected->getDrawingRaster(), 5, 7, 10, 10, 20);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));

    console.take();
    // Slot 5 is outside the colour table. The layer still gets an entry, the default colour, so
    // the list keeps one entry per layer and the drawing can go on.
    view->prepareDrawImage(2, false, prepared);
    ASSERT_EQ(prepared.getCount(), 1);
    ASSERT_NE(prepared[0], nullptr);
    EXPECT_EQ(prepared[0]->getTable()[0], 9); // the palette's default
    EXPECT_EQ(console.take(), Lines{"WRONG SLOT INDEX 5 // ui.root.view"});

    ASSERT_EQ(view->setAttribute(CString("is-disabled"), CString("true"), true), 0);
    ASSERT_TRUE(view->getIsPrepareDraw(++frame));
    // Image 1 has two valid slots and image 2 one outside the table; when disabled, both get
    // "Disabled" without regard to the slot.
    for (int index : {1, 2}) {
        view->prepareDrawImage(index, false, prepared);
        for (int k = 0; k < prepared.getCount(); ++k)
            EXPECT_EQ(prepared[k], ramp("Disabled")) << index << " " << k;
    }
    sector = drawn(view, 1, false, CPointInt{5, 7}, false, false, 0, "", "disabled");
    expected = makeSector(0, 0);
    // One rectangle is enough for both layers: the 10 × 10 layer lies inside the 30 × 20 one and
    // now has the same shade.
    paint(expected->getDrawingRaster(), 5, 7, 30, 20, 90);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));

    // Nothing to prepare: no set, no image.
    view->prepareDrawImage(9, false, prepared);
    EXPECT_EQ(prepared.getCount(), 0);
    CView* bare = makeView(root, "bare", {});
    ASSERT_NE(bare, nullptr);
    bare->prepareDrawImage(0, false, prepared);
    EXPECT_EQ(prepared.getCount(), 0);
}

TEST_F(ViewImages, AColourListOfTheWrongLengthDrawsNothing)
{
    CView* view = imageView("view");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->getIsPrepareDraw(++frame));
    CView::CPreparedColors prepared;
    // Image 1 gives two colours, but the draw below asks for image 0, which has one layer. The
    // mismatch has to be noticed before any pixel is written.
    view->prepareDrawImage(1, false, prepared);
    auto sector = makeSector(0, 0);
    CLinearBitmap before;
    copyRaster(sector->getDrawingRaster(), before);
    console.take();
    view->drawImage(*sector, 0, false, prepared, CPointInt{0, 0}, view->getFullAreaIndex(), 1.0, false, false, false);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), before));
    EXPECT_EQ(console.take(), Lines{"PreparedColors mismatch // ui.root.view"});
}

TEST_F(ViewImages, TilesLieOnAGridThroughThePositionAndCoverTheSector)
{
    CView* view = imageView("view");
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        int x;
        int column;
        std::vector<int> tiles; // window x of every tile
    };
    // The grid has a pitch of 50, the image's width, and runs both ways from the position. From 10
    // the tiles lie at 10, 60, 110, 160 and 210; the second sector spans window x 128 to 255, so
    // 110 is the first to reach it. From 130 the grid runs back to 80, 30 and -20.
    const std::vector<Case> cases = {
        {"from 10 into the second sector", 10, 1, {110, 160, 210}},
        {"from 200 into the second sector", 200, 1, {100, 150, 200, 250}},
        {"from 0 into the first sector", 0, 0, {0, 50, 100}},
        {"from 130 back into the first sector", 130, 0, {-20, 30, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sector = drawn(view, 3, false, CPointInt{c.x, 40}, true, false, c.column, "", std::string("tiled ") + c.name);
        auto expected = makeSector(c.column, 0);
        // Each tile marks its first five and its last five columns.
        for (int tile : c.tiles)
            for (int offset : {0, 45})
                paint(expected->getDrawingRaster(), tile + offset - c.column * 128, 40, 5, 20, 10);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
    }
    // Tiling down as well: rows of tiles 20 high from y = 40 up and down over the sector.
    auto sector = drawn(view, 3, false, CPointInt{10, 40}, true, true, 1, "", "tiled both ways");
    auto expected = makeSector(1, 0);
    // The position y = 40 is a multiple of the tile height 20, so the rows of the grid start at 0.
    // The seventh row, at 120, is cut off at the sector's lower edge.
    for (int y = 0; y < 128; y += 20)
        for (int tile : {110, 160, 210})
            for (int offset : {0, 45})
                paint(expected->getDrawingRaster(), tile + offset - 128, y, 5, 20, 10);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
}

TEST_F(ViewImages, FirstLayerSizeColourShadeAndAlignedPosition)
{
    CView* view = makeView(root, "view", {{"placement", "overlay"}, {"width", "40"}, {"height", "30"},
                                          {"outer-border", "L100 T50"}, {"image-set", "shared::is.test"}});
    ASSERT_NE(view, nullptr);
    drain(root);
    double w = -1.0, h = -1.0;
    view->getFirstLayerSize(8, false, w, h);
    EXPECT_EQ(w, 21.0);
    EXPECT_EQ(h, 9.0);
    // Image 9 does not exist. Both outputs have to be written as 0, not left at the 21 and 9 of
    // the previous call.
    view->getFirstLayerSize(9, false, w, h);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(h, 0.0);

    const CColor* color = nullptr;
    int shade = -1;
    view->getFirstLayerColor(0, false, color, shade);
    EXPECT_EQ(color, ramp("Panel"));
    EXPECT_EQ(shade, 254); // an opaque white layer: mean 255
    view->getFirstLayerColor(9, false, color, shade);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(shade, 0);
    // The factor is 128 less than 2 to the power of 23, so the product falls just short of the
    // mean and the shift rounds it down: 255 becomes 254, 1 becomes 0, and 0 stays 0.
    for (int mean = 0; mean <= 255; ++mean)
        EXPECT_EQ((mean * 8388480LL) >> 23, mean == 0 ? 0 : mean - 1) << mean;

    struct Case {
        int alignX, alignY;
        CPointInt at;
    };
    // The view is 40 × 30 at (100, 50) and the image 21 × 9. Alignment 0 centres it: 100 + 19 / 2
    // = 109.5 and 50 + 21 / 2 = 60.5, rounded up to 110 and 61. Alignment 1 puts it at the far
    // edges, 100 + 40 - 21 = 119 and 50 + 30 - 9 = 71. Alignment 2 keeps the near edges, and so do
    // values outside 0 to 2.
    for (const Case& c : {Case{0, 0, {110, 61}}, Case{1, 1, {119, 71}}, Case{2, 2, {100, 50}}, Case{-1, 7, {100, 50}}}) {
        SCOPED_TRACE(c.alignX);
        CPointInt at{-5, -5};
        view->getAlignedImageCoords(8, false, c.alignX, c.alignY, view->getFullAreaIndex(), at);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
    }
    // The visible region is allowed, with a line in the log.
    console.take();
    CPointInt at{-5, -5};
    view->getAlignedImageCoords(8, false, 0, 0, 0, at);
    EXPECT_EQ(at.x, 110);
    EXPECT_EQ(console.take(), Lines{"getAlignedImageCoords CLIP 0 // ui.root.view"});
    // Without an image the position is left untouched, unlike the size and the colour above, which
    // are reset. The odd starting value makes that visible.
    at = CPointInt{-5, -5};
    view->getAlignedImageCoords(9, false, 0, 0, 1, at);
    EXPECT_EQ(at.x, -5);
}

TEST_F(ViewImages, ImageSetAndPaletteAttributesAndTheirErrors)
{
    CView* view = imageView("view");
    ASSERT_NE(view, nullptr);
    CImageSet* set = view->getImageSet();
    ASSERT_NE(set, nullptr);
    // A name that cannot be resolved is an error and must leave the set in use as it was.
    const Lines lines = errorLines(view->setAttribute(CString("image-set"), CString("shared::is.none"), true));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              "Name attribute 'image-set' refers to a non-existent object 'shared::is.none' ('is.none')");
    EXPECT_EQ(view->getImageSet(), set);
    ASSERT_EQ(view->setAttribute(CString("image-set"), CString(""), true), 0);
    EXPECT_EQ(view->getImageSet(), nullptr);

    // The root's palette object holds the palette its tables resolve in.
    EXPECT_EQ(root->getViewColors()->getPalette(),
              dynamic_cast<CPaletteObject*>(shared->findObject(CString("pal.images")))->getPalette());
    // This palette object exists but has had no palette loaded, which separates the second error
    // message from that of a name not found.
    CObject* empty = nullptr;
    ASSERT_EQ(shared->findObject(CString("pal"))->addChild(empty, CString("test:palette-object"), CString("empty"),
                                                          false), 0);
    struct Case {
        const char* palette;
        std::string message;
    };
    for (const Case& c : {Case{"missing", "Unable to find palette object 'missing'."},
                          Case{"empty", "Unable to find palette in palette object 'empty'."}}) {
        SCOPED_TRACE(c.palette);
        const Lines lines = errorLines(root->setAttribute(CString("palette"), CString(c.palette), true));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.message);
        // The same bad palette also has to make the creation of a root view fail, with the same
        // message as first line. An object left behind under that name is released so that the
        // next case can use the name again.
        EXPECT_EQ(makeView(ui, "failing", {{"is-root-view", "true"}, {"palette", c.palette}}), nullptr);
        ASSERT_FALSE(lastError.empty());
        EXPECT_EQ(lastError.front(), c.message);
        if (CObject* left = ui->findObject(CString(".failing")))
            left->release();
        // The palette in use stays.
        EXPECT_EQ(root->getViewColors()->getPalette()->getDefaultColor().getTable()[0], 9);
    }
    // Below the root the attribute does nothing.
    EXPECT_NE(makeView(root, "child", {{"palette", "missing"}}), nullptr);
    ASSERT_EQ(root->setAttribute(CString("palette"), CString("test-theme"), true), 0);
    EXPECT_EQ(root->getViewColors()->getPalette()->findColor(CString("Default"), 0)->getTable()[0], 9);
}

TEST_F(ViewImages, ThemeChangesMarkTheTablesForResolution)
{
    CView* view = imageView("view");
    ASSERT_NE(view, nullptr);
    // Asking for a colour resolves the tables and clears the dirty mark. Without this step the
    // last check could pass on a mark that was there from the start.
    view->getViewColors()->getColor(0);
    ASSERT_FALSE(view->getViewColors()->getIsDirty());
    ASSERT_EQ(view->runEvent(CString("dynamic-palette-updated")), 0);
    EXPECT_TRUE(view->getViewColors()->getIsDirty());
}

TEST_F(ViewImages, TheAnimatedGradientSwingsOnTheRenderClockAndSpreadsToDescendants)
{
    // The window is given as a path, and the renderer of that name is created only afterwards.
    // Both have to be in place before the animation starts, because the views subscribe to this
    // renderer's "render" event.
    ASSERT_EQ(root->setAttribute(CString("window"), CString("ui.root.renderer"), false), 0);
    CObject* renderer = makeObject(root, CWindowRenderer::Tag, "renderer", {});
    ASSERT_NE(renderer, nullptr);
    CView* parent = makeView(root, "parent", {{"color", "Stepped"}});
    ASSERT_NE(parent, nullptr);
    CView* child = makeView(parent, "child", {});
    ASSERT_NE(child, nullptr);
    CObject* plain = makeObject(parent, "core:object", "plain", {});
    ASSERT_NE(plain, nullptr);

    // The clock is moved before switching on, so the first step shows that the swing counts from
    // the moment of switching on: its position is 0 although the clock is not.
    advanceClock(2.0);
    ASSERT_EQ(parent->setAttribute(CString("is-gradient-animated"), CString("true"), true), 0);
    EXPECT_TRUE(child->getIsGradientAnimated());
    EXPECT_EQ(plain->findAttribute(CString("is-gradient-animated")), nullptr);
    // The two listeners are the parent and the child; the plain object, not being a view, neither
    // receives the attribute nor subscribes.
    EXPECT_EQ(listenerCount("render", renderer), 2);

    struct Step {
        double advance;
        double position;
        unsigned char grey; // the stepped colour at that position
    };
    // 0.5 + 0.5 sin(t · 20/π − π/2): 0 at the start, near 1 at 0.49 s, near 0 at 0.99 s.
    for (const Step& s : {Step{0.0, 0.0, 100}, Step{0.49, 0.99975, 200}, Step{0.5, 0.00003, 100}}) {
        SCOPED_TRACE(s.advance);
        advanceClock(s.advance);
        render(renderer);
        EXPECT_NEAR(parent->getViewColors()->getGradientPosition(), s.position, 0.0005);
        EXPECT_NEAR(child->getViewColors()->getGradientPosition(), s.position, 0.0005);
        EXPECT_EQ(parent->getViewColors()->getColor(0)->getTable()[0], s.grey);
    }
    EXPECT_DOUBLE_EQ(CView::getGradientPosition(0.0), 0.0);
    // This is a quarter of the period: t · 20/π equals π/2, the sine's argument becomes 0, and the
    // position is exactly halfway.
    EXPECT_NEAR(CView::getGradientPosition(0.25 * 3.141592653589793 * 3.141592653589793 / 10.0), 0.5, 1e-12);

    // The same value again leaves the children alone.
    ASSERT_EQ(child->setAttribute(CString("is-gradient-animated"), CString("false"), true), 0);
    ASSERT_EQ(parent->setAttribute(CString("is-gradient-animated"), CString("true"), true), 0);
    EXPECT_FALSE(child->getIsGradientAnimated());

    // Switched off, the next frame puts the position back and ends the subscription.
    ASSERT_EQ(parent->setAttribute(CString("is-gradient-animated"), CString("false"), true), 0);
    // Switching off does not unsubscribe at once: both views, the child included, wait for one
    // more frame, in which they reset their position and drop out.
    EXPECT_EQ(listenerCount("render", renderer), 2);
    advanceClock(0.2);
    render(renderer);
    EXPECT_EQ(parent->getViewColors()->getGradientPosition(), 0.0);
    EXPECT_EQ(listenerCount("render", renderer), 0);
}

} // namespace
} // namespace lumo::viewtest
