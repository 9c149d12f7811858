// The image sets made at build time, read as the bundle reads them: the ranges the editor names,
// every layer on its page, the sizes the descriptions give, and the knob's turning frames.
#include "GfxTestSupport.h"
#include "ImageSetRender.h"

#include <cmath>

namespace lumo::gfxtest {
namespace {


// Loads are checked with EXPECT because the ASSERT macros return without a value and so can't
// stand in a function that returns a spec. After a failed read or parse the caller still gets the
// spec as far as it was filled, and its own comparisons run against that.
gfx::ImageSetSpec describedSet(const std::string& name)
{
    std::vector<gfx::DescriptionLine> lines;
    gfx::ImageSetSpec spec;
    const std::string path = descriptionPath("imagesets/" + name + ".txt");
    EXPECT_EQ(firstLine(gfx::readDescription(path, lines)), "");
    EXPECT_EQ(firstLine(gfx::parseImageSet(lines, path, spec)), "");
    return spec;
}

// Runs each test below once per set name. The tests compare the built file with a spec parsed anew
// from the description the set has in the source tree.
class BuiltSet : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        loadBuilt(set, std::string("Imagesets/") + GetParam() + ".is", bytes);
    }
    // Declared before set, so destroyed after it: a set whose layers borrow from this buffer never
    // outlives it.
    Bytes bytes;
    CImageSet set;
};

TEST_P(BuiltSet, EveryImageHasItsDescribedBoxAndLiesOnItsPage)
{
    // Held as a std::string, since == on the const char* parameter would compare addresses, not
    // text.
    const std::string name = GetParam();
    const gfx::ImageSetSpec spec = describedSet(name);
    // The sets with four bytes per pixel are listed by name here. One added to SetNames has to
    // join this list, or the check expects 2.
    const bool colour = name == "colorpicker" || name == "screenshots" || name == "quenlor";
    EXPECT_EQ(spec.bytesPerPixel, colour ? 4 : 2);
    int described = 0;
    for (const gfx::ImageBlock& block : spec.blocks)
        for (int index = block.first; index <= block.last; ++index, ++described) {
            SCOPED_TRACE("image " + std::to_string(index));
            const CImage* image = set.getImage(index);
            ASSERT_NE(image, nullptr);
            // Must stop the test on a mismatch: the loop below uses the image's layer index to
            // read block.layers.
            ASSERT_EQ(image->getLayerCount(), static_cast<int>(block.layers.size()));
            double w = block.width, h = block.height;
            if (block.kind == gfx::BlockKind::NinePiece) {
                // Corners are corner square, edges edge long, the centre edge square.
                const int piece = index - block.first;
                // Despite their names, the two flags pick the corner length. Pieces 0 and 3 are
                // edge wide and corner high, 1 and 2 corner wide and edge high, 4 to 7 corner both
                // ways. Piece 8, the centre, passes piece >= 4 too and is taken out again where w
                // is set.
                const bool wideColumn = piece == 1 || piece == 2 || piece >= 4;
                const bool tallRow = piece == 0 || piece == 3 || (piece >= 4 && piece <= 7);
                w = wideColumn && piece != 8 ? block.corner : block.edge;
                h = tallRow ? block.corner : block.edge;
            }
            for (int i = 0; i < image->getLayerCount(); ++i) {
                const CImageLayer& layer = image->getLayer(i);
                const CImageLayerData& r = layer.primary;
                EXPECT_EQ(layer.colorSlot, block.layers[i].colorSlot);
                EXPECT_EQ(r.scale, 1.5);
                EXPECT_EQ(r.bytesPerPixel, spec.bytesPerPixel);
                // A cropped layer stores fewer pixels and extraWidth makes up the rest of the box,
                // so the sum is what counts: 74 units must give 111. The comparison is exact, so
                // an odd size, such as 5 units or 7.5 pixels, could never match.
                EXPECT_EQ(r.width + r.extraWidth, w * 1.5) << "layer " << i;
                EXPECT_EQ(r.height + r.extraHeight, h * 1.5) << "layer " << i;
                // A centred box starts half its size before the drawing position.
                EXPECT_GE(r.offsetX, block.centredX ? -static_cast<int>(w * 1.5) / 2 : 0);
                // Both offsets have only a lower bound, because cropping moves a layer's start
                // further into its box. The cast and the sign come before the integer division,
                // which truncates toward zero: 20 units give -30 / 2 = -15.
                EXPECT_GE(r.offsetY, block.centredY ? -static_cast<int>(h * 1.5) / 2 : 0);
                EXPECT_EQ(placementFault(set, r), "") << "layer " << i;
            }
        }
    // Counts over the whole index range, gaps included, so an image in the file that no block
    // describes makes the totals differ.
    int present = 0;
    for (int i = 0; i < set.getImageCount(); ++i)
        present += set.getImage(i) != nullptr ? 1 : 0;
    EXPECT_EQ(present, described);
    EXPECT_EQ(static_cast<size_t>(set.getRanges().getCount()), spec.ranges.size());
}

// Holds only while drawing and storing are repeatable byte for byte, and while the built file is
// as new as its description.
TEST_P(BuiltSet, DrawsAgainToTheSameBytes)
{
    const gfx::ImageSetSpec spec = describedSet(GetParam());
    CImageSet fresh;
    ASSERT_EQ(firstLine(gfx::renderImageSet(spec, GetParam(), fresh)), "");
    EXPECT_EQ(storeOf(fresh), bytes);
}

INSTANTIATE_TEST_SUITE_P(Sets, BuiltSet, ::testing::ValuesIn(SetNames));

struct NamedRange {
    const char* set;
    const char* range;
    int first;
};

// Every range the editor's views name.
const NamedRange EditorRanges[] = {
    {"knob", "", 0},           {"knob", "LabelBG", 85},       {"knob", "LabelSmallBG", 86},
    {"button", "", 1},         {"button", "Pushed", 10},      {"button", "Active", 19},
    {"button", "HR", 28},      {"button", "DynListArrow", 29}, {"button", "DynListCircle", 30},
    {"button", "ArrowRight", 31}, {"button", "ArrowLeft", 32}, {"button", "GlyphClose", 33},
    {"button", "GlyphUndo", 34}, {"button", "GlyphRedo", 35},  {"button", "IconLMB", 36},
    {"button", "IconRMB", 37}, {"button", "IconLMBD", 38},    {"button", "IconCMD", 39},
    {"button", "Color", 40},   {"buttonab", "B", 9},          {"colorpicker", "GradWhite", 0},
    {"colorpicker", "GradBlack", 1}, {"colorpicker", "GradSelector", 2}, {"colorpicker", "Spectrum", 3},
    {"colorpicker", "SpectrumSelector", 4}, {"csurface", "HSlider", 200}, {"csurface", "VSlider", 100},
    {"scroller", "HBase", 0},  {"scroller", "VBase", 5},      {"scroller", "HBar", 10},
    {"scroller", "VBar", 15},  {"listoutline", "Arrow", 9},   {"screenshots", "Dravel", 0},
    {"frame", "", 0},          {"popup", "", 0},              {"statusbar", "", 0},
};

// The capture starts after the load, so it holds only what the lookup logs. A lookup that gives
// the right index but logs a line still fails.
TEST(BuiltSets, EveryRangeTheEditorNamesResolves)
{
    for (const NamedRange& r : EditorRanges) {
        SCOPED_TRACE(std::string(r.set) + " \"" + r.range + "\"");
        const Bytes bytes = builtResource(std::string("Imagesets/") + r.set + ".is");
        CImageSet set;
        ASSERT_EQ(loadVia(set, bytes, Via::Copying), "");
        LogCapture log;
        EXPECT_EQ(set.getRangeStartIndex(CString(r.range)), r.first);
        EXPECT_EQ(log.lines, std::vector<std::string>());
        EXPECT_NE(set.getImage(r.first), nullptr);
    }
}

// Sizes are those drawn at 1.0, not the stored pixels. Image 0 of the knob has an empty arc as its
// layer 0, so its 74 by 74 has to count the extra size as well.
TEST(BuiltSets, NamedImagesHaveTheStatedSizes)
{
    const struct {
        const char* set;
        int index;
        int width, height; // view units
    } cases[] = {
        {"knob", 0, 74, 74},          {"knob", 84, 74, 74},         {"colorpicker", 0, 256, 256},
        {"colorpicker", 1, 256, 256}, {"colorpicker", 3, 32, 256},  {"colorpicker", 4, 32, 512},
        {"button", 29, 24, 24},       {"scroller", 0, 2, 22},       {"scroller", 15, 22, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " " + std::to_string(c.index));
        const Bytes bytes = builtResource(std::string("Imagesets/") + c.set + ".is");
        CImageSet set;
        ASSERT_EQ(loadVia(set, bytes, Via::Copying), "");
        const CImageLayerData& r = set.getImage(c.index)->getLayer(0).primary;
        EXPECT_EQ(r.getDrawWidth(1.0), c.width);
        EXPECT_EQ(r.getDrawHeight(1.0), c.height);
    }
}

// The coverage-weighted centre of the pixels of a 2-byte layer whose shade is at least
// minShade, in layer pixels of its image box.
bool centreOf(const CImageSet& set, const CImageLayerData& r, double& x, double& y, int minShade = 0)
{
    const Bytes pixels = decodePixels(r, &set);
    double sum = 0, sx = 0, sy = 0;
    for (int j = 0; j < r.height; ++j)
        for (int i = 0; i < r.width; ++i) {
            // Two bytes per pixel, shade first and coverage second, in rows of r.width without
            // padding.
            const size_t at = (static_cast<size_t>(j) * r.width + i) * 2;
            // A pixel darker than minShade weighs nothing, which lets a caller single out one
            // bright part of a layer.
            const double c = pixels[at] >= minShade ? pixels[at + 1] : 0;
            sum += c;
            // The offset turns a position in the cropped layer into one in the box, so differently
            // cropped frames share one centre. The half takes the pixel's middle: offset 10 and
            // column 3 give 13.5.
            sx += c * (r.offsetX + i + 0.5);
            sy += c * (r.offsetY + j + 0.5);
        }
    // With no weight there is no centre to divide out. x and y stay unset, so callers must check
    // the result before they read them.
    if (sum == 0)
        return false;
    x = sx / sum;
    y = sy / sum;
    return true;
}

TEST(BuiltSets, KnobFramesTurnInEqualStepsOverTheZone)
{
    // The set borrows its pixels from this buffer, which must stay alive and unchanged until the
    // last decode.
    const Bytes bytes = builtResource("Imagesets/knob.is");
    CImageSet set;
    ASSERT_EQ(loadVia(set, bytes, Via::Borrowing), "");
    // Half of the knob's 74 units, in layer pixels: 55.5 on both axes.
    const double centre = 37 * 1.5;
    const CImageLayerData& base0 = set.getImage(0)->getLayer(2).primary;
    for (int frame = 0; frame <= 84; ++frame) {
        SCOPED_TRACE(frame);
        const CImage* image = set.getImage(frame);
        ASSERT_EQ(image->getLayerCount(), 3);
        // The pointer (the bright part of the body layer) lies on the value's angle, clockwise
        // from straight up.
        double x, y;
        // A shade of 250 or more picks the pointer out of the layer.
        ASSERT_TRUE(centreOf(set, image->getLayer(1).primary, x, y, 250));
        // The arguments are swapped from the usual order and y is negated, as rows count downward.
        // Straight up is then 0 and straight right 90.
        const double angle = std::atan2(x - centre, centre - y) * 180 / 3.14159265358979323846;
        // Frame 0 stands at 230.4 degrees, frame 42 at 358 and frame 84 at 485.6, which is 125.6
        // after a full turn. Each step is about 3.04 degrees.
        const double expected = 230.4 + 255.2 * frame / 84;
        // atan2 stays within -180 to 180 while expected runs past 360, so whole turns are taken
        // out first. At frame 0 an angle of -129.6 less 230.4 is -360, which leaves 0.
        EXPECT_NEAR(std::remainder(angle - expected, 360.0), 0.0, 1.0);
        // The arc grows from nothing at the zone start; the body is the same in every frame.
        const CImageLayerData& arc = image->getLayer(0).primary;
        if (frame == 0)
            EXPECT_EQ(arc.width * arc.height, 0);
        else
            EXPECT_GT(arc.width * arc.height, 0);
        const CImageLayerData& base = image->getLayer(2).primary;
        EXPECT_EQ(decodePixels(base, &set), decodePixels(base0, &set));
        // Equal pixels could still sit shifted in the box, so the offset is compared too.
        EXPECT_EQ(base.offsetX, base0.offsetX);
    }
    // The arc of the last frame reaches the zone end: its centre lies below the knob's middle.
    double x, y;
    // All shades count here. The full arc sweeps 255.2 degrees over the top and leaves its gap at
    // the bottom. As y grows downward, the y below centre that is expected next means a point
    // above the knob's middle.
    ASSERT_TRUE(centreOf(set, set.getImage(84)->getLayer(0).primary, x, y));
    EXPECT_LT(y, centre);
}

// Each text goes through reading, parsing and drawing, and a later stage runs only if the earlier
// ones accepted it. The table therefore needn't say which stage refuses a case.
TEST(ImageSetDescription, RefusesWhatCannotBeDrawn)
{
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"bytes 3", "line 1: bytes per pixel is 2 or 4"},
        {"range A 4 2", "line 1: a range is a name, its first and its last image"},
        {"range A 0 0\nrange A 1 1", "line 2: range \"A\" is given twice"},
        {"image 0 5 4\nlayer 0 disc 1 1 1", "line 1: image INDEX W H"},
        {"image 0 4 4\nlayer 0 disc 1 1 1\nimage 0 4 4\nlayer 0 disc 1 1 1", "line 3: image 0 is described twice"},
        {"layer 0 disc 1 1 1", "line 1: layer before its image"},
        {"image 0 4 4\nlayer 0 star 1 1 1", "line 2: unknown recipe \"star\""},
        {"image 0 4 4\nlayer 0 disc 1 1", "line 2: disc takes 3 numbers"},
        {"image 0 4 4\nlayer 0 poly 1 1 2 2", "line 2: poly takes an even count of, at least 6, numbers"},
        {"image 0 4 4", "line 1: an image without layers"},
        {"image 0 4 4\nlayer 0 disc 1 \"x\" 1", "line 2: \"x\" is no number"},
        {"shape", "line 1: unknown word \"shape\""},
        {"range \"open 0 0", "line 1: unterminated quote"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<gfx::DescriptionLine> lines;
        gfx::ImageSetSpec spec;
        CImageSet set;
        std::string error = firstLine(gfx::parseDescription(c.text, "t", lines));
        if (error.empty())
            error = firstLine(gfx::parseImageSet(lines, "t", spec));
        if (error.empty())
            error = firstLine(gfx::renderImageSet(spec, "t", set));
        // rfind from position 0 matches only at the start, so the file name and line number must
        // be right while the message may run on after the problem.
        EXPECT_EQ(error.rfind(std::string("t, ") + c.problem, 0), 0u) << error;
    }
}

TEST(ImageSetDescription, CoverageIsExactAreaAtEdges)
{
    // A rectangle on half-pixel edges covers its border pixels by half; a ring leaves its hole.
    std::vector<gfx::DescriptionLine> lines;
    gfx::ImageSetSpec spec;
    ASSERT_EQ(gfx::parseDescription("image 0 4 4\nlayer 0 rect 1 1 2 2 shade=200\n"
                                    "image 1 8 8\nlayer 3 disc 4 4 3 line=1",
                                    "t", lines),
              0);
    ASSERT_EQ(firstLine(gfx::parseImageSet(lines, "t", spec)), "");
    CImageSet set;
    ASSERT_EQ(firstLine(gfx::renderImageSet(spec, "t", set)), "");
    ASSERT_EQ(storeOf(set).empty(), false);
    // 4 view units = 6 layer pixels; the square spans 1.5 to 4.5.
    const CImageLayerData& square = set.getImage(0)->getLayer(0).variants.begin().value();
    const Bytes pixels = decodePixels(square, &set);
    // The row length of 6 holds because the description doesn't ask for cropping, so the layer
    // fills its box. The + 1 picks coverage, the second byte.
    auto coverage = [&](int x, int y) { return pixels[(y * 6 + x) * 2 + 1]; };
    EXPECT_EQ(coverage(0, 0), 0);
    // Pixel (1, 1) is covered from 1.5 on both axes: 255 / 4 = 63.75, stored as 64. Pixel (1, 2)
    // is halved on one axis only: 127.5 becomes 128.
    EXPECT_EQ(coverage(1, 1), 64); // a quarter of the pixel, rounded half away from zero
    EXPECT_EQ(coverage(1, 2), 128);
    EXPECT_EQ(coverage(2, 2), 255);
    EXPECT_EQ(pixels[(2 * 6 + 2) * 2], 200);
    // The number after "layer" is the colour slot, not the position: the image's only layer is at
    // index 0 and has slot 3.
    const CImageLayer& ring = set.getImage(1)->getLayer(0);
    EXPECT_EQ(ring.colorSlot, 3);
    const Bytes ringPixels = decodePixels(ring.variants.begin().value(), &set);
    EXPECT_EQ(ringPixels[(6 * 12 + 6) * 2 + 1], 0);   // the middle is open
    EXPECT_EQ(ringPixels[(6 * 12 + 2) * 2 + 1], 255); // the band, 2.5 layer pixels from the edge
}

} // namespace
} // namespace lumo::gfxtest
