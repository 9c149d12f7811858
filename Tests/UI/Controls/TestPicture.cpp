// The picture: image 0 of its range aligned in the view, or in the rectangle its "crop" insets
// leave, drawn once or tiled over that rectangle and clipped to it; its compact size is the
// image's as drawn over the layout's scale; a range without an image draws and measures nothing.
#include "CPicture.h"
#include "CViewClipRegion.h"
#include "PixelCompare.h"
#include "ViewImageSupport.h"

#include <string>

namespace lumo::viewtest {
namespace {

using uitest::samePixels;

const char* const PictureSuite = "Picture";

// The grey of the picture's colour; the sector's background is 40.
constexpr unsigned char Grey = 10;

class PictureTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        registerCreator("imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers);
        registerCreator(CPicture::Tag, &CPicture::create, &CView::registerHandlers);
        graphics = std::make_unique<SharedGraphics>(shared);
        // Default range: a full 10 × 10 square, then a 20 × 12 one. "Stripes": 8 × 6 whose first
        // two columns are opaque; "Bands": 5 × 8 whose first two rows are; "Solid": 4 × 4 full;
        // "Empty" starts where the set has no image.
        CImageSet set;
        addLayer(*set.createImage(0), 0, 10, 10);
        addLayer(*set.createImage(1), 0, 20, 12);
        addLayer(*set.createImage(2), 0, 8, 6, {{0, 2}});
        addLayer(*set.createImage(3), 0, 5, 8, {{0, 2}}, true);
        addLayer(*set.createImage(4), 0, 4, 4);
        set.setRange(CString("Large"), 1, 1);
        set.setRange(CString("Stripes"), 2, 2);
        set.setRange(CString("Bands"), 3, 3);
        set.setRange(CString("Solid"), 4, 4);
        set.setRange(CString("Empty"), 9, 9);
        graphics->addImageSet("pic", set);
        graphics->addPalette("pictures", paletteBytes({{"Default", 5}, {"Panel", 7}, {"Pic", Grey}}));
        root = makeRoot("root", 128, 128, {{"palette", "pictures"}});
        ASSERT_NE(root, nullptr);
    }

    void TearDown() override
    {
        ViewTest::TearDown();
        graphics.reset();
    }

    // A picture at (10, 10) of the size, with the image set and colour, laid out.
    CPicture* picture(const char* name, const char* width, const char* height, Attrs more = {})
    {
        Attrs attrs = {{"placement", "overlay"}, {"width", width}, {"height", height}, {"outer-border", "L10 T10"},
                       {"image-set", "shared::is.pic"}, {"color", "Pic"}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        auto* made = dynamic_cast<CPicture*>(makeObject(root, CPicture::Tag, name, attrs));
        EXPECT_NE(made, nullptr) << ::testing::PrintToString(lastError);
        if (made != nullptr)
            drain(root);
        return made;
    }

    // The picture drawn into a fresh sector after the frame's preparation.
    std::unique_ptr<CSector> drawn(CPicture* p, const std::string& snapshot)
    {
        auto sector = makeSector(0, 0);
        EXPECT_TRUE(p->getIsPrepareDraw(++frame));
        p->drawAll(*sector);
        writeSnapshot(PictureSuite, snapshot, sector->getDrawingRaster());
        return sector;
    }

    std::unique_ptr<SharedGraphics> graphics;
    CView* root = nullptr;
    int frame = 0;
};

// Image 0 of the default range, once, where the two alignments put it in a 40 × 30 view; tiling
// and crop set after init change nothing.
TEST_F(PictureTest, ThePlainImageSitsWhereItsAlignmentsPutIt)
{
    const struct {
        const char* h;
        const char* v;
        int x, y;
    } cases[] = {{"left", "top", 10, 10},   {"center", "center", 25, 20}, {"right", "bottom", 40, 30},
                 {"middle", "top", 10, 10}, {"right", "center", 40, 20},  {"bottom", "right", 10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.h) + " " + c.v);
        CPicture* p = picture("pic", "40", "30", {{"pic-alignment-h", c.h}, {"pic-alignment-v", c.v}});
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->getIsCropped());
        EXPECT_EQ(p->getImageClipRegion(), p->getFullAreaIndex());
        ASSERT_EQ(p->setAttribute(CString("is-tiling-x"), CString("true"), true), 0);
        ASSERT_EQ(p->setAttribute(CString("crop"), CString("L5"), true), 0);
        auto sector = drawn(p, std::string("plain ") + c.h + " " + c.v);
        auto expected = makeSector(0, 0);
        paint(expected->getDrawingRaster(), c.x, c.y, 10, 10, Grey);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
        p->release();
    }
}

// The crop's insets make a region of the picture's own, which the image is aligned in, tiled
// over and clipped to; it follows the view's size.
TEST_F(PictureTest, CropInsetsBoundTheImage)
{
    struct Case {
        const char* name;
        const char* range;
        const char* crop;
        const char* width;
        const char* height;
        bool tiled;
        Attrs align;
        int x, y, w, h; // the painted rectangle in the window
    };
    const Case cases[] = {
        {"no crop fills the view", "Solid", "0", "100", "22", true, {}, 10, 10, 100, 22},
        {"LR2 on 100 x 22", "Solid", "LR2", "100", "22", true, {}, 12, 10, 96, 22},
        {"all sides by 3", "Solid", "3", "40", "30", true, {}, 13, 13, 34, 24},
        {"right and bottom aligned inside", "", "R5 B3", "40", "30", false,
         {{"pic-alignment-h", "right"}, {"pic-alignment-v", "bottom"}}, 35, 27, 10, 10},
        {"centred inside left and top insets", "", "L10 T4", "40", "30", false,
         {{"pic-alignment-h", "center"}, {"pic-alignment-v", "center"}}, 30, 22, 10, 10},
        {"the image clipped by the region", "", "R35", "40", "30", false, {}, 10, 10, 5, 10},
        {"insets wider than the view", "Solid", "L30 R30", "40", "30", true, {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attrs attrs = {{"crop", c.crop}, {"image-set-range", c.range}, {"is-tiling-x", c.tiled ? "true" : "false"},
                       {"is-tiling-y", c.tiled ? "true" : "false"}};
        attrs.insert(attrs.end(), c.align.begin(), c.align.end());
        CPicture* p = picture("pic", c.width, c.height, attrs);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getIsCropped(), std::string(c.crop) != "0");
        auto sector = drawn(p, std::string("crop ") + c.name);
        auto expected = makeSector(0, 0);
        paint(expected->getDrawingRaster(), c.x, c.y, c.w, c.h, Grey);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
        p->release();
    }

    // A wider view widens the region: its right inset stays 2.
    CPicture* p = picture("pic", "100", "22", {{"crop", "LR2"}, {"image-set-range", "Solid"},
                                               {"is-tiling-x", "true"}, {"is-tiling-y", "true"}});
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->getImageClipRegion(), p->getFullAreaIndex());
    ASSERT_EQ(p->setAttribute(CString("width"), CString("60"), true), 0);
    drain(root);
    const CRectangleShort& region = p->getClipRegion(p->getImageClipRegion())->requestedArea;
    EXPECT_EQ(region.x, 12);
    EXPECT_EQ(region.width, 56);
    auto sector = drawn(p, "crop follows the width");
    auto expected = makeSector(0, 0);
    paint(expected->getDrawingRaster(), 12, 10, 56, 22, Grey);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
}

// Tiling repeats the image along the chosen axes from its aligned position, over the region only.
TEST_F(PictureTest, TilingRepeatsAlongTheChosenAxes)
{
    // In a 40 × 30 view at (10, 10): stripes 8 apart, bands 8 apart.
    CPicture* along = picture("along-x", "40", "30",
                              {{"image-set-range", "Stripes"}, {"is-tiling-x", "true"}, {"pic-alignment-v", "center"}});
    ASSERT_NE(along, nullptr);
    auto sector = drawn(along, "tiled along x");
    auto expected = makeSector(0, 0);
    for (int x = 10; x < 50; x += 8)
        paint(expected->getDrawingRaster(), x, 22, 2, 6, Grey); // (30 - 6) / 2 below the top
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
    along->release();

    CPicture* both = picture("both", "40", "30",
                             {{"image-set-range", "Stripes"}, {"is-tiling-x", "true"}, {"is-tiling-y", "true"}});
    ASSERT_NE(both, nullptr);
    sector = drawn(both, "stripes tiled both ways");
    expected = makeSector(0, 0);
    for (int x = 10; x < 50; x += 8)
        paint(expected->getDrawingRaster(), x, 10, 2, 30, Grey);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
    both->release();

    CPicture* down = picture("down", "40", "30",
                             {{"image-set-range", "Bands"}, {"is-tiling-y", "true"}, {"pic-alignment-h", "right"}});
    ASSERT_NE(down, nullptr);
    sector = drawn(down, "bands tiled along y");
    expected = makeSector(0, 0);
    for (int y = 10; y < 40; y += 8)
        paint(expected->getDrawingRaster(), 45, y, 5, 2, Grey);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
    down->release();
}

// The compact size is the first layer as drawn over the layout's scale: the same at two scales,
// and a "compact" layout wraps the drawn image.
TEST_F(PictureTest, CompactSizeIsTheImageOverTheLayoutScale)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        useScale(scale);
        root = makeRoot(scale == 1.0 ? "root-1" : "root-2", 128, 128, {{"palette", "pictures"}});
        ASSERT_NE(root, nullptr);
        CPicture* p = picture("pic", "compact", "compact", {{"image-set-range", "Large"}});
        ASSERT_NE(p, nullptr);
        double w = 0.0, h = 0.0;
        p->getFirstLayerSize(0, true, w, h);
        EXPECT_EQ(w, 20.0 * scale);
        EXPECT_EQ(h, 12.0 * scale);
        EXPECT_EQ(p->getDoubleAttribute(CString("compact-width")), 20.0);
        EXPECT_EQ(p->getDoubleAttribute(CString("compact-height")), 12.0);
        EXPECT_EQ(p->getLayoutRect().width, 20.0 * scale);
        EXPECT_EQ(p->getLayoutRect().height, 12.0 * scale);

        CPicture* stripes = picture("stripes", "compact", "compact", {{"image-set-range", "Stripes"}});
        ASSERT_NE(stripes, nullptr);
        EXPECT_EQ(stripes->getDoubleAttribute(CString("compact-width")), 8.0);
        EXPECT_EQ(stripes->getDoubleAttribute(CString("compact-height")), 6.0);
        EXPECT_EQ(stripes->getLayoutRect().width, 8.0 * scale);
    }
}

// Without an image (a range past the set's images, or no image set at all) the picture draws
// nothing, still takes part in the frame and measures 0 × 0.
TEST_F(PictureTest, NoImageDrawsNothingAndMeasuresNothing)
{
    const struct {
        const char* name;
        Attrs attrs;
    } cases[] = {
        {"empty range", {{"image-set-range", "Empty"}, {"is-tiling-x", "true"}, {"is-tiling-y", "true"}}},
        {"no image set", {{"image-set", ""}, {"crop", "LR2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPicture* p = picture("pic", "40", "30", c.attrs);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getDoubleAttribute(CString("compact-width")), 0.0);
        EXPECT_EQ(p->getDoubleAttribute(CString("compact-height")), 0.0);
        auto sector = drawn(p, std::string("nothing ") + c.name);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), makeSector(0, 0)->getDrawingRaster()));
        p->release();
    }
}

} // namespace
} // namespace lumo::viewtest
