// Building layers from raw pixels: the run-length encoding byte for byte, the coverage
// thresholds, the mean shade, the variant or primary record a scale selects, plain pixels for
// packing, and the arguments compile refuses.
#include "CImage.h"
#include "GraphicSetHelpers.h"

namespace lumo::gfxtest {
namespace {

// Pixels of four bytes with the given coverages; the colour bytes are 10, 20, 30 plus the index.
Bytes coverageRow(const std::vector<int>& coverages)
{
    // Pixels follow one another with no padding between rows, so the result also serves as an
    // image of several rows. Coverage is the fourth byte of a pixel.
    Bytes pixels;
    for (size_t i = 0; i < coverages.size(); ++i) {
        const auto c = static_cast<unsigned char>(i);
        pixels.insert(pixels.end(), {static_cast<unsigned char>(10 + c), static_cast<unsigned char>(20 + c),
                                     static_cast<unsigned char>(30 + c), static_cast<unsigned char>(coverages[i])});
    }
    return pixels;
}

// Expands pairs of count and coverage in order: {3, 0}, {2, 100} gives 0, 0, 0, 100, 100.
std::vector<int> repeated(std::initializer_list<std::pair<int, int>> stretches)
{
    std::vector<int> out;
    for (const auto& [count, coverage] : stretches)
        out.insert(out.end(), static_cast<size_t>(count), coverage);
    return out;
}

Bytes encodedBytes(const CImageLayerData& record)
{
    return Bytes(record.getPixels(), record.getPixels() + record.getPixelBytes());
}

// A one-row layer's data: the header with the row at offset 6, then the row's bytes.
Bytes oneRow(const Bytes& row)
{
    // The row count takes two bytes and each row offset four, both low byte first. Offsets count
    // from the start of the data, so a single row begins at 2 + 4 = 6.
    return Bytes{1, 0, 6, 0, 0, 0} + row;
}

struct EncodingCase {
    const char* name;
    Bytes source;
    int width;
    int height;
    int bitsPerPixel;
    int bytesPerPixel;
    Bytes expected;
};

// A run header holds the kind in its low two bits (0 clear, 1 partial, 2 opaque) and the length
// from bit 3 up. Bit 2 marks a second header byte. One byte reaches 31 pixels, two reach 8191, and
// longer stretches are split into several runs.
TEST(ImageLayerCompile, EncodesRunsByteForByte)
{
    // Kept in a variable because the expected bytes quote it: indices 12 and 16 are the first
    // bytes of pixels 3 and 4, the two partial ones.
    const Bytes partials = coverageRow(repeated({{3, 0}, {2, 100}, {40, 0}}));
    // The run of 8191 opaque pixels is 8191 * 8 + 6 = 0xFFFE, stored as FE FF; 1809 gives 0x388E,
    // stored as 8E 38. Forty clear pixels give 40 * 8 + 4 = 0x0144. With three rows the header
    // takes 2 + 3 * 4 = 14 bytes, so the first row starts at 14 and the third at 15, while the
    // clear row keeps offset 0.
    const EncodingCase cases[] = {
        {"clear everywhere: every row offset 0, no runs", coverageRow(repeated({{6, 0}})), 3, 2, 32, 1,
         Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"10000 opaque: runs of 8191 and 1809 with two-byte headers", Bytes(10000 * 3, 7), 10000, 1, 24, 1,
         oneRow({0xFE, 0xFF, 0x8E, 0x38})},
        {"3 clear, 2 partial, 40 clear with shade and coverage", partials, 45, 1, 32, 2,
         oneRow({0x18, 0x11, partials[12], 100, partials[16], 100, 0x44, 0x01})},
        {"coverage 5 is clear, 6 and 249 partial, 250 opaque", coverageRow({5, 6, 249, 250}), 4, 1, 32, 1,
         oneRow({0x08, 0x11, 6, 249, 0x0A})},
        {"opaque colour pixels keep blue, green and red", Bytes{1, 2, 3, 4, 5, 6}, 2, 1, 24, 4,
         oneRow({0x12, 1, 2, 3, 4, 5, 6})},
        {"31 pixels take one header byte, 32 take two", coverageRow(repeated({{31, 0}, {32, 255}})), 63, 1, 32, 1,
         oneRow({0xF8, 0x06, 0x01})},
        {"a clear row between two rows with runs", coverageRow({255, 0, 255}), 1, 3, 32, 1,
         Bytes{3, 0, 14, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0, 0x0A, 0x0A}},
        {"no rows at all", Bytes(), 5, 0, 32, 1, Bytes{0, 0}},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImageLayer layer;
        ASSERT_EQ(firstLine(layer.compile(0, c.source.data(), c.width, c.height, c.bitsPerPixel, 0, 0, 0, 0, 0,
                                          c.bytesPerPixel, -1.5, false, 0)),
                  "");
        EXPECT_EQ(encodedBytes(layer.primary), c.expected);
        EXPECT_EQ(layer.primary.page, -1);
        EXPECT_FALSE(layer.primary.holdsPlainPixels());
        CString problem;
        // The encoder's output must also pass the checker for run-length data, so the two have to
        // agree on the format; a change to one needs the other changed as well.
        EXPECT_TRUE(CImageLayerData::checkRunLength(layer.primary.getPixels(), layer.primary.getPixelBytes(), c.width,
                                                    c.height, c.bytesPerPixel, problem));
    }
}

TEST(ImageLayerCompile, EncodedPixelsDecodeToTheSource)
{
    std::mt19937 random(5);
    // A width of 9000 is more than the 8191 pixels a single run can hold.
    const std::pair<int, int> sizes[] = {{1, 1}, {17, 9}, {64, 3}, {9000, 2}};
    for (const auto& [width, height] : sizes)
        for (int bytesPerPixel : {1, 2, 4}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", " + std::to_string(bytesPerPixel));
            const Bytes source = randomSource(width, height, random);
            CImageLayer layer;
            ASSERT_EQ(layer.compile(0, source.data(), width, height, 32, 0, 0, 0, 0, 0, bytesPerPixel, 1.5, false, 0), 0);
            const CImageLayerData& record = layer.variants[1.5];
            CString problem;
            ASSERT_TRUE(CImageLayerData::checkRunLength(record.getPixels(), record.getPixelBytes(), width, height,
                                                        bytesPerPixel, problem));
            // The comparison is with expectedRunLength and not with the source itself, because
            // clear and opaque runs store no coverage: a source coverage of 5 or 250 does not come
            // back as it was.
            EXPECT_TRUE(decodePixels(record, nullptr) == expectedRunLength(source, bytesPerPixel));
        }
}

struct ShadeCase {
    const char* name;
    int width;
    int height;
    int bitsPerPixel;
    int expected;
};

TEST(ImageLayerCompile, MeanShadeReadsTheInnerWindowOfTheFirstByte)
{
    // First byte 100 inside rows and columns 1 to 6, 250 outside: the window alone decides.
    const auto windowed = [](int width, int height, int bitsPerPixel) {
        const int source = bitsPerPixel / 8;
        // Filling with 255 first leaves the coverage of 32-bit pixels at full; the loop below then
        // changes only the first byte of each pixel.
        Bytes pixels(static_cast<size_t>(width * height * source), 255);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>((y * width + x) * source)] =
                    x >= 1 && x <= 6 && y >= 1 && y <= 6 ? 100 : 250;
        return pixels;
    };
    // Sources of 32 bits are averaged over the window and give 255 where it is empty. Sources of
    // 24 bits take the first byte of pixel (0, 0), which lies outside the window and so gives 250.
    const ShadeCase cases[] = {
        {"10 x 10: rows and columns 1 to 6", 10, 10, 32, 100},
        {"one column has no window", 1, 5, 32, 255},
        {"one row has no window", 5, 1, 32, 255},
        {"24-bit: the first byte of the first pixel", 10, 10, 24, 250},
        {"24-bit without pixels", 0, 4, 24, 255},
    };
    for (const ShadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes pixels = windowed(c.width, c.height, c.bitsPerPixel);
        CImageLayer layer;
        ASSERT_EQ(layer.compile(0, pixels.data(), c.width, c.height, c.bitsPerPixel, 0, 0, 0, 0, 0, 1, -1, false, 0), 0);
        EXPECT_EQ(layer.primary.meanShade, c.expected);
    }

    // 3 x 3: the window is (1, 1) to (2, 2); 10, 11, 10, 11 average 10.5, rounded away from zero.
    Bytes pixels = coverageRow(repeated({{9, 255}}));
    // These are the indices of (1, 1), (2, 1), (1, 2) and (2, 2) in a 3 x 3 image. The other five
    // pixels keep 10, 11, 12, 13 and 16, so a mean over all nine would be 104 / 9, rounded to 12,
    // and the test would notice it.
    const int window[] = {4, 5, 7, 8};
    for (int i = 0; i < 4; ++i)
        pixels[static_cast<size_t>(window[i] * 4)] = static_cast<unsigned char>(10 + i % 2);
    CImageLayer layer;
    ASSERT_EQ(layer.compile(0, pixels.data(), 3, 3, 32, 0, 0, 0, 0, 0, 1, -1, false, 0), 0);
    EXPECT_EQ(layer.primary.meanShade, 11);
}

TEST(ImageLayerCompile, ScaleSelectsTheVariantOrThePrimaryRecord)
{
    const Bytes pixels = coverageRow(repeated({{4, 255}}));
    CImageLayer layer;
    // A negative scale fills the primary record with its magnitude and makes no variant.
    ASSERT_EQ(layer.compile(3, pixels.data(), 2, 2, 32, -1, 4, 2, 3, 7.5, 2, -2.0, false, 0), 0);
    EXPECT_EQ(layer.colorSlot, 3);
    EXPECT_EQ(layer.primary.scale, 2.0);
    EXPECT_EQ(layer.primary.offsetX, -1);
    EXPECT_EQ(layer.primary.offsetY, 4);
    EXPECT_EQ(layer.primary.extraWidth, 2);
    EXPECT_EQ(layer.primary.extraHeight, 3);
    EXPECT_EQ(layer.primary.advance, 7.5);
    EXPECT_EQ(layer.primary.bytesPerPixel, 2);
    EXPECT_TRUE(layer.variants.isEmpty());

    // A positive scale fills its variant and leaves the primary record as it was; compiling the
    // same scale again refills that variant.
    ASSERT_EQ(layer.compile(3, pixels.data(), 2, 2, 32, 0, 0, 0, 0, 0, 1, 1.5, false, 0), 0);
    // The second call has width 1 where the first had 2, so the width read below shows that the
    // variant was refilled and not left alone or added twice.
    ASSERT_EQ(layer.compile(3, pixels.data(), 1, 2, 32, 0, 0, 0, 0, 0, 1, 1.5, false, 0), 0);
    ASSERT_EQ(layer.variants.getCount(), 1);
    EXPECT_EQ(layer.variants[1.5].width, 1);
    EXPECT_EQ(layer.variants[1.5].scale, 1.5);
    EXPECT_EQ(layer.primary.scale, 2.0);
    EXPECT_EQ(layer.primary.width, 2);
}

TEST(ImageLayerCompile, ColourNamesTheSlotInBrackets)
{
    // Slot 0 has no name and gives an empty text; the other slots give their number.
    CImageLayer layer;
    EXPECT_EQ(str(layer.getColor()), "");
    layer.colorSlot = 1;
    EXPECT_EQ(str(layer.getColor()), "[1]");
    layer.colorSlot = 12;
    EXPECT_EQ(str(layer.getColor()), "[12]");
}

struct PlainCase {
    int bitsPerPixel;
    int bytesPerPixel;
    Bytes expected; // for the source pixel 1, 2, 3 (and coverage 4)
};

TEST(ImageLayerCompile, PackedLayersGetPlainPixelsAndARegistration)
{
    // One byte per pixel takes the coverage of a 32-bit source but the first byte of a 24-bit one,
    // which has no coverage. Where the target has room for coverage, a 24-bit source gets 255.
    const PlainCase cases[] = {
        {24, 1, {1}}, {24, 2, {1, 255}}, {24, 4, {1, 2, 3, 255}},
        {32, 1, {4}}, {32, 2, {1, 4}},   {32, 4, {1, 2, 3, 4}},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.bitsPerPixel) + " bits to " + std::to_string(c.bytesPerPixel) + " bytes");
        const Bytes pixel = {1, 2, 3, 4};
        CImageSet set;
        // The layer has to be made through the set, because the set supplies the texture array in
        // which it registers. A layer standing alone has no such provider and is encoded.
        CImageLayer& layer = set.createImage(0)->addLayer();
        ASSERT_EQ(layer.compile(0, pixel.data(), 1, 1, c.bitsPerPixel, 0, 0, 0, 0, 0, c.bytesPerPixel, 1.5, true, 0), 0);
        const CImageLayerData& record = layer.variants[1.5];
        EXPECT_TRUE(record.holdsPlainPixels());
        // Compiling only registers the layer: its page stays -1 and the array counts it as pending
        // until it is placed.
        EXPECT_EQ(record.page, -1);
        EXPECT_EQ(Bytes(record.getPixels(), record.getPixels() + record.getPixelBytes()), c.expected);
        ASSERT_NE(set.getTextureArray(), nullptr);
        EXPECT_EQ(set.getTextureArray()->getPendingCount(), 1);
    }

    // Without a provider, or with nothing to place, the layer is encoded instead.
    const Bytes pixel = {1, 2, 3, 255};
    CImageLayer alone;
    ASSERT_EQ(alone.compile(0, pixel.data(), 1, 1, 32, 0, 0, 0, 0, 0, 1, 1.5, true, 0), 0);
    EXPECT_FALSE(alone.variants[1.5].holdsPlainPixels());
    CImageSet set;
    CImageLayer& empty = set.createImage(0)->addLayer();
    ASSERT_EQ(empty.compile(0, pixel.data(), 0, 1, 32, 0, 0, 0, 0, 0, 1, 1.5, true, 0), 0);
    EXPECT_FALSE(empty.variants[1.5].holdsPlainPixels());
    // The texture array appears only once a layer registers, so a layer of width 0 leaves the set
    // without one.
    EXPECT_EQ(set.getTextureArray(), nullptr);
}

struct RefusedCase {
    const char* name;
    int width;
    int height;
    int bitsPerPixel;
    int bytesPerPixel;
    double scale;
    int flags;
    std::string error;
};

TEST(ImageLayerCompile, UnusableArgumentsChangeNothing)
{
    // The refusals share one message, which names neither scale nor flags, so the last case reads
    // like a complaint about the pixels. A width of 40000 is above 32767, the largest signed
    // 16-bit number.
    const RefusedCase cases[] = {
        {"colour target from an 8-bit source", 2, 2, 8, 4, 1.5, 0,
         "Pixels of 8 bits cannot make a layer of 2 x 2 with 4 bytes per pixel."},
        {"3 bytes per pixel", 2, 2, 32, 3, 1.5, 0, "Pixels of 32 bits cannot make a layer of 2 x 2 with 3 bytes per pixel."},
        {"padding lines wider than the layer", 1, 1, 32, 1, 1.5, 15,
         "Pixels of 32 bits cannot make a layer of 1 x 1 with 1 bytes per pixel."},
        {"beyond 16 bits", 40000, 1, 32, 1, 1.5, 0,
         "Pixels of 32 bits cannot make a layer of 40000 x 1 with 1 bytes per pixel."},
        {"scale not finite", 2, 2, 32, 1, HUGE_VAL, 0,
         "Pixels of 32 bits cannot make a layer of 2 x 2 with 1 bytes per pixel."},
    };
    // Large enough for the widest case, 40000 pixels of four bytes, so no case passes a buffer
    // shorter than its stated size.
    const Bytes pixels(40000 * 4, 200);
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImageLayer layer;
        EXPECT_EQ(firstLine(layer.compile(5, pixels.data(), c.width, c.height, c.bitsPerPixel, 0, 0, 0, 0, 0,
                                          c.bytesPerPixel, c.scale, false, c.flags)),
                  c.error);
        // Slot 5 was passed in, so a slot still at 0 shows that the arguments are checked before
        // anything is written to the layer.
        EXPECT_EQ(layer.colorSlot, 0);
        EXPECT_TRUE(layer.variants.isEmpty());
        EXPECT_EQ(layer.primary.getPixelBytes(), 0);
    }
}

} // namespace
} // namespace lumo::gfxtest
