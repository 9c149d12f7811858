// Images whose box is centred on the drawing position: the equalizer surface draws its markers
// and rings at the point itself, so their visible middle must fall on that position.
#include "GfxTestSupport.h"
#include "ImageSetRender.h"

namespace lumo::gfxtest {
namespace {

long centredSetParse(const std::string& text, gfx::ImageSetSpec& spec)
{
    std::vector<gfx::DescriptionLine> lines;
    if (const long error = gfx::parseDescription(text, "centred.txt", lines))
        return error;
    return gfx::parseImageSet(lines, "centred.txt", spec);
}

TEST(ImageSetCentred, ACentredBoxStartsHalfItsSizeBeforeThePosition)
{
    // A 20 x 12 box is 30 x 18 layer pixels; cropped, the disc's first pixels follow the box's.
    // One axis only: a bar piece runs on from its position along the bar, centred across it.
    struct Case {
        const char* word;
        bool alongX, alongY;
    };
    const Case cases[] = {{"centred", true, true}, {"centred-x", true, false}, {"centred-y", false, true}};
    for (const Case& c : cases)
        for (const bool crop : {false, true}) {
            SCOPED_TRACE(std::string(c.word) + (crop ? " cropped" : " whole"));
            gfx::ImageSetSpec spec;
            const std::string text = std::string("bytes 2\n") + (crop ? "crop\n" : "") + "image 0 20 12 " + c.word +
                                     "\nlayer 0 disc 10 6 4 shade=255\n"
                                     "image 1 20 12\nlayer 0 disc 10 6 4 shade=255\n";
            ASSERT_EQ(firstLine(centredSetParse(text, spec)), "");
            ASSERT_EQ(spec.blocks.size(), 2u);
            EXPECT_EQ(spec.blocks[0].centredX, c.alongX);
            EXPECT_EQ(spec.blocks[0].centredY, c.alongY);
            EXPECT_FALSE(spec.blocks[1].centredX || spec.blocks[1].centredY);
            CImageSet drawn;
            ASSERT_EQ(firstLine(gfx::renderImageSet(spec, "centred.txt", drawn)), "");
            // Read back as the bundle reads it: the layers as stored.
            CImageSet set;
            ASSERT_EQ(loadVia(set, storeOf(drawn), Via::Copying), "");
            const CImageLayerData& centred = set.getImage(0)->getLayer(0).primary;
            const CImageLayerData& plain = set.getImage(1)->getLayer(0).primary;
            EXPECT_EQ(centred.offsetX, plain.offsetX - (c.alongX ? 15 : 0));
            EXPECT_EQ(centred.offsetY, plain.offsetY - (c.alongY ? 9 : 0));
            EXPECT_EQ(centred.width, plain.width);
            EXPECT_EQ(centred.extraWidth, plain.extraWidth);
            // The disc's middle (10, 6 units = 15, 9 layer pixels) lands on the drawing position
            // along each centred axis.
            if (c.alongX) {
                EXPECT_EQ(2 * centred.offsetX + centred.width, 0);
            }
            if (c.alongY) {
                EXPECT_EQ(2 * centred.offsetY + centred.height, 0);
            }
        }
}

TEST(ImageSetCentred, AnUnknownWordAfterTheBoxIsRefused)
{
    for (const char* line : {"image 0 20 20 centered", "image 0 20 20 centred x", "frames 0 2 20 20 centred",
                             "image 0 20 20 centred-z", "image 0 20 20 centred-x centred-y"}) {
        SCOPED_TRACE(line);
        gfx::ImageSetSpec spec;
        const std::string text = std::string("bytes 2\n") + line + "\nlayer 0 disc 10 10 5\n";
        EXPECT_NE(firstLine(centredSetParse(text, spec)), "");
    }
}

TEST(ImageSetCentred, TheSurfaceMarkersAndRingsAreCentredInTheBuiltSet)
{
    Bytes bytes;
    CImageSet set;
    loadBuilt(set, "Imagesets/csurface.is", bytes);
    for (int index : {0, 10, 20, 30, 40, 70, 300, 310, 320}) {
        SCOPED_TRACE(index);
        const CImage* image = set.getImage(index);
        ASSERT_NE(image, nullptr);
        const CImageLayerData& r = image->getLayer(0).primary;
        // The 20-unit box (30 layer pixels) runs from -15 to 15 around the position.
        EXPECT_EQ(r.offsetX * 2 + r.width + r.extraWidth, 0);
        EXPECT_EQ(r.offsetY * 2 + r.height + r.extraHeight, 0);
    }
    // The sliders' handles, shadows and bar ends are drawn at the handle's and the ends' middles;
    // the middle piece runs on from the bar's start, centred across the bar.
    for (int index : {100, 101, 102, 104, 105, 200, 201, 202, 204, 205}) {
        SCOPED_TRACE(index);
        const CImageLayerData& r = set.getImage(index)->getLayer(0).primary;
        EXPECT_EQ(r.offsetX * 2 + r.width + r.extraWidth, 0);
        EXPECT_EQ(r.offsetY * 2 + r.height + r.extraHeight, 0);
    }
    for (int index : {103, 203}) {
        SCOPED_TRACE(index);
        const CImageLayerData& r = set.getImage(index)->getLayer(0).primary;
        const bool vertical = index == 103;
        EXPECT_EQ(vertical ? r.offsetX * 2 + r.width + r.extraWidth : r.offsetY * 2 + r.height + r.extraHeight, 0);
        EXPECT_GE(vertical ? r.offsetY : r.offsetX, 0);
    }
    // The selection outline's edges are tiled from their anchor: not centred.
    for (int index : {50, 60}) {
        const CImageLayerData& r = set.getImage(index)->getLayer(0).primary;
        EXPECT_GE(r.offsetX, 0) << index;
        EXPECT_GE(r.offsetY, 0) << index;
    }
}

} // namespace
} // namespace lumo::gfxtest
