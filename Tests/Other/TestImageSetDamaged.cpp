// Damaged image sets, each a few bytes off a valid one: every fault that would let drawing read
// outside the data is refused on load with its own message, from every kind of source, and no
// damaged record stays in the set.
#include "GraphicSetHelpers.h"

#include <algorithm>
#include <cmath>

namespace lumo::gfxtest {
namespace {

// A set with one 20 x 20 page of one channel and one image of one layer with this record.
Bytes withRecord(const Record& record, bool withPage = true)
{
    // Without a page, both the page flag and the page list are empty, so a record naming page 0
    // points at nothing. The image has index 0 and its one layer colour slot 0.
    return setBytes({}, withPage, withPage ? std::vector<Page>{blankPage(20, 20, 1)} : std::vector<Page>{},
                    {{0, imageBytes({layerBytes(0, {record})})}});
}

// A 5 x 5 record that takes its pixels from a page and carries none itself. Drawing needs 2 pixels
// before the layer and 3 after it, so on the 20 x 20 page of withRecord both x and y may run from
// 2 to 12: 12 + 5 + 3 = 20.
Record onPage(int x, int y, int page = 0, int bytesPerPixel = 1)
{
    Record r;
    r.width = 5;
    r.height = 5;
    r.page = page;
    r.pageX = x;
    r.pageY = y;
    r.bytesPerPixel = bytesPerPixel;
    return r;
}

// The data goes in as given, without a check against width or height, so a case can make them
// contradict each other.
Record runLength(int width, int height, const Bytes& data, int bytesPerPixel = 1)
{
    Record r;
    r.width = width;
    r.height = height;
    r.pixels = data;
    r.bytesPerPixel = bytesPerPixel;
    return r;
}

// Takes the record by value and changes one int through a member pointer. The caller's record
// stays valid for the next case, and a refusal can only come from the changed field.
Record withField(Record r, int Record::*field, int value)
{
    r.*field = value;
    return r;
}

// The scale is a double, which the int member pointer of withField cannot name. The record around
// it is a valid single opaque pixel.
Record withScale(double scale)
{
    Record r = runLength(1, 1, runLengthRows({{0x0A}}));
    r.scale = scale;
    return r;
}

// The image has no layers, which leaves its index as the only thing to refuse.
Bytes withIndex(int index)
{
    return setBytes({}, false, {}, {{index, imageBytes({})}});
}

Bytes withPage(const Page& page)
{
    return setBytes({}, true, {page}, {});
}

struct DamageCase {
    const char* name;
    Bytes stream;
    std::string error;       // from sources that know their size
    std::string streamError = {}; // from a source without positions, when it differs
};

void expectRefused(const DamageCase& c)
{
    for (Via via : AllVias) {
        // An empty streamError means that the streaming source must give the same message as the
        // others.
        const std::string& expected = via == Via::Streaming && !c.streamError.empty() ? c.streamError : c.error;
        // A new set for each source, so records loaded through the previous one cannot affect the
        // checks below.
        CImageSet set;
        EXPECT_EQ(loadVia(set, c.stream, via), expected) << c.name << " / " << nameOf(via);
        // What was read before the fault may stay, but never the damaged record.
        for (int i = 0; i < set.getImageCount(); ++i)
            if (const CImage* image = set.getImage(i))
                for (int l = 0; l < image->getLayerCount(); ++l) {
                    // Page -1 and no pixel bytes are what a primary record holds before anything
                    // is read into it, so both checks fail if a refused record was stored. Gaps
                    // between images are null and are skipped above.
                    const CImageLayerData& record = image->getLayer(l).primary;
                    EXPECT_EQ(record.page, -1) << c.name;
                    EXPECT_EQ(record.getPixelBytes(), 0) << c.name;
                }
    }
}

TEST(ImageSetDamaged, ImageIndicesOutsideTheCodePointsAreRefused)
{
    // The last code point is 0x10FFFF, or 1114111, so 0x110000 is the first index too high.
    // Together with -1 this tests just outside both ends.
    const DamageCase cases[] = {
        {"index below 0", withIndex(-1), "Image index -1 lies outside 0 to 1114111."},
        {"index above the last code point", withIndex(0x110000), "Image index 1114112 lies outside 0 to 1114111."},
    };
    for (const DamageCase& c : cases)
        expectRefused(c);
}

TEST(ImageSetDamaged, RangeNamesReadBackAsTheyAreStored)
{
    // A surrogate or a code above U+10FFFF reads as U+FFFD, which the writer can store: "a" plus
    // either stays a range of its own instead of coming back as a second "a".
    CImageSet set;
    // ED A0 80 encodes the surrogate U+D800, and F5 80 80 80 would be 0x140000. Each whole
    // sequence becomes a single U+FFFD, not one for each byte.
    EXPECT_EQ(loadVia(set, setBytes({{"a", 1, 1}, {"a\xED\xA0\x80", 2, 2}, {"\xF5\x80\x80\x80", 3, 3}}, false,
                                    {}, {}), Via::Copying), "");
    EXPECT_EQ(storeOf(set), setBytes({{"a", 1, 1}, {"a\xEF\xBF\xBD", 2, 2}, {"\xEF\xBF\xBD", 3, 3}}, false, {}, {}));

    // Valid sequences of two, three and four bytes must come back unchanged, so the replacement
    // above may not touch them.
    CImageSet plain;
    EXPECT_EQ(loadVia(plain, setBytes({{"\xC3\xA9\xE2\x88\x86\xF0\x9F\x98\x80", 2, 2}}, false, {}, {}), Via::Copying), "");
    EXPECT_EQ(storeOf(plain), setBytes({{"\xC3\xA9\xE2\x88\x86\xF0\x9F\x98\x80", 2, 2}}, false, {}, {}));
}

TEST(ImageSetDamaged, PagesMustHoldExactlyTheirPixels)
{
    // 2 x 2 pixels of one channel take 4 bytes; dropping one leaves the 3 that the message
    // reports.
    Page shortPage = blankPage(2, 2, 1);
    shortPage.pixels.pop_back();
    const DamageCase cases[] = {
        {"3 channels", withPage(blankPage(2, 2, 3)), "Page has 3 channels (1, 2 or 4 expected)."},
        {"0 channels", withPage(blankPage(0, 0, 0)), "Page has 0 channels (1, 2 or 4 expected)."},
        {"wider than 8192", withPage(blankPage(8193, 1, 1)), "Page size 8193 x 1 lies outside 0 to 8192."},
        {"negative height", withPage(Page{1.5, 4, -1, 1, {}}), "Page size 4 x -1 lies outside 0 to 8192."},
        {"a byte short of its size", withPage(shortPage), "Page of 2 x 2 with 1 channels holds 3 bytes."},
    };
    for (const DamageCase& c : cases)
        expectRefused(c);
}

TEST(ImageSetDamaged, LayersOnPagesMustFitWithTheMarginsDrawingSamples)
{
    // The margin cases each miss by one pixel: 1 is less than the 2 needed at the left or top, and
    // 13 + 5 + 3 = 21 exceeds the page's 20 at the right or bottom. The other coordinate stays at
    // 2, which fits, so only one side is at fault.
    const DamageCase cases[] = {
        {"page of other channels", withRecord(onPage(2, 2, 0, 2)),
         "Layer of 2 bytes per pixel lies on page 0 of 1 channels."},
        {"page the set lacks", withRecord(onPage(2, 2, 1)), "Layer names page 1, which the set does not have."},
        {"page in a set without pages", withRecord(onPage(2, 2), false),
         "Layer names page 0, which the set does not have."},
        {"left margin of 1", withRecord(onPage(1, 2)), "Layer of 5 x 5 at (1, 2) does not fit page 0 with its margins."},
        {"top margin of 1", withRecord(onPage(2, 1)), "Layer of 5 x 5 at (2, 1) does not fit page 0 with its margins."},
        {"right margin of 2", withRecord(onPage(13, 2)),
         "Layer of 5 x 5 at (13, 2) does not fit page 0 with its margins."},
        {"bottom margin of 2", withRecord(onPage(2, 13)),
         "Layer of 5 x 5 at (2, 13) does not fit page 0 with its margins."},
        {"far outside", withRecord(onPage(32767, 2)),
         "Layer of 5 x 5 at (32767, 2) does not fit page 0 with its margins."},
    };
    for (const DamageCase& c : cases)
        expectRefused(c);
}

TEST(ImageSetDamaged, RunLengthPixelsMustCoverEachRowExactlyWithinTheData)
{
    const std::string damaged = "Damaged run-length pixels: ";
    // Data starts with a two-byte row count and a four-byte offset for each row, counted from the
    // start of the data; with one row the runs begin at byte 6, so offsets 2 and 99 both miss
    // them. A one-byte run header holds the kind in its low two bits and the length from bit 3 up:
    // 0x0A is one pixel of kind 2, 0x12 two, 0x1A three. Bit 2 announces a second header byte,
    // which 0x06 lacks. Partial pixels need a coverage byte each, and opaque ones a shade each at
    // 2 bytes per pixel.
    const DamageCase cases[] = {
        {"row count not the height", withRecord(runLength(1, 1, runLengthRows({{0x0A}, {0x0A}}))),
         damaged + "row count 2 for a height of 1."},
        {"no row count", withRecord(runLength(1, 1, {1})), damaged + "no row count."},
        {"offsets beyond the data", withRecord(runLength(1, 3, {3, 0, 6, 0, 0, 0})),
         damaged + "row offsets run past the data."},
        {"offset beyond the data", withRecord(runLength(1, 1, {1, 0, 99, 0, 0, 0, 0x0A})),
         damaged + "row 0 starts outside the runs."},
        {"offset into the header", withRecord(runLength(1, 1, {1, 0, 2, 0, 0, 0, 0x0A})),
         damaged + "row 0 starts outside the runs."},
        {"run of kind 3", withRecord(runLength(1, 1, runLengthRows({{0x0B}}))), damaged + "row 0 has a run of kind 3."},
        {"empty run", withRecord(runLength(1, 1, runLengthRows({{0x00, 0x0A}}))), damaged + "row 0 has an empty run."},
        {"runs short of the width", withRecord(runLength(2, 1, runLengthRows({{0x0A}}))),
         damaged + "row 0 runs past the data."},
        {"runs beyond the width", withRecord(runLength(2, 1, runLengthRows({{0x1A}}))),
         damaged + "row 0 covers more than 2 pixels."},
        {"second row beyond the width", withRecord(runLength(2, 2, runLengthRows({{0x12}, {0x0A, 0x12}}))),
         damaged + "row 1 covers more than 2 pixels."},
        {"partial pixels past the data", withRecord(runLength(2, 1, runLengthRows({{0x11, 7}}))),
         damaged + "row 0 runs past the data."},
        {"opaque shades past the data", withRecord(runLength(2, 1, runLengthRows({{0x12, 7}}), 2)),
         damaged + "row 0 runs past the data."},
        {"two-byte header cut", withRecord(runLength(40, 1, runLengthRows({{0x06}}))), damaged + "row 0 runs past the data."},
    };
    for (const DamageCase& c : cases)
        expectRefused(c);
}

TEST(ImageSetDamaged, RecordFieldsOutsideTheFormatAreRefused)
{
    const Record one = runLength(1, 1, runLengthRows({{0x0A}}));
    // NaN needs its own case because every ordered comparison with it is false: a check for scale
    // <= 0 alone would let it through. The negative byte count replaces the size that would be
    // written for the pixels.
    const DamageCase cases[] = {
        {"3 bytes per pixel", withRecord(withField(one, &Record::bytesPerPixel, 3)),
         "Layer has 3 bytes per pixel (1, 2 or 4 expected)."},
        {"negative width", withRecord(withField(one, &Record::width, -1)), "Layer size -1 x 1 is negative."},
        {"mean shade 256", withRecord(withField(one, &Record::meanShade, 256)),
         "Layer mean shade 256 lies outside 0 to 255."},
        {"scale 0", withRecord(withScale(0)), "Layer scale is not a positive number."},
        {"scale not a number", withRecord(withScale(std::nan(""))), "Layer scale is not a positive number."},
        {"negative byte count", withRecord(withField(one, &Record::pixelCount, -1)), "Negative byte count -1."},
    };
    for (const DamageCase& c : cases)
        expectRefused(c);
}

TEST(ImageSetDamaged, CountsBeyondTheDataAreRefusedBeforeAnythingIsAllocated)
{
    // An empty set without pages takes 14 bytes: version at 0, range count at 4, page flag at 8
    // and image count at 10. After the range count 14 - 8 = 6 bytes remain.
    Bytes manyRanges = setBytes({}, false, {}, {});
    manyRanges[4] = 0xFF; // 255 ranges in 10 bytes
    Bytes manyImages = setBytes({}, false, {}, {});
    // Bytes 10 to 13 are little-endian, giving 0x7F0000FF, or 2130706687: huge but still positive,
    // so the check for negative counts does not catch it.
    manyImages[10] = 0xFF;
    manyImages[13] = 0x7F;
    // With the page flag set, a two-byte page count sits at 10 and the image count moves to 12,
    // leaving 4 bytes after the page count.
    Bytes manyPages = setBytes({}, true, {}, {});
    manyPages[10] = 0xFF;
    const Bytes manyLayers = setBytes({}, false, {}, {{0, Writer().i16(30000).bytes}});
    // One layer, colour slot 0, then 2000 variants with nothing behind them.
    const Bytes manyVariants = setBytes({}, false, {}, {{0, Writer().i16(1).i16(0).i16(2000).bytes}});
    const Bytes manyBytes = withRecord(withField(runLength(1, 1, {}), &Record::pixelCount, 1000000000), false);
    // A streaming source cannot compare a count with what remains, so it fails at the first read
    // past the end. The variant scales are read together, 2000 x 8 = 16000 bytes, while pixel
    // bytes are asked for in pieces of 65536, so a count of 1000000000 does not claim that much
    // memory at once.
    const DamageCase cases[] = {
        {"ranges", manyRanges, "Range count 255 cannot come from the 6 bytes that remain.",
         "Premature end of memory resource while reading (pos 12, count 4, size 14)."},
        {"images", manyImages, "Image count 2130706687 cannot come from the 0 bytes that remain.",
         "Premature end of memory resource while reading (pos 14, count 4, size 14)."},
        {"pages", manyPages, "Page count 255 cannot come from the 4 bytes that remain.",
         "Premature end of memory resource while reading (pos 12, count 8, size 16)."},
        {"layers", manyLayers, "Layer count 30000 cannot come from the 0 bytes that remain.",
         "Premature end of memory resource while reading (pos 20, count 2, size 20)."},
        {"variants", manyVariants, "Variant count 2000 cannot come from the 0 bytes that remain.",
         "Premature end of memory resource while reading (pos 24, count 16000, size 24)."},
        {"pixel bytes", manyBytes, "Byte count 1000000000 cannot come from the 0 bytes that remain.",
         "Premature end of memory resource while reading (pos 70, count 65536, size 70)."},
    };
    for (const DamageCase& c : cases)
        expectRefused(c);
}

TEST(ImageSetDamaged, NegativeCountsAreRefused)
{
    Bytes ranges = setBytes({}, false, {}, {});
    std::fill(ranges.begin() + 4, ranges.begin() + 8, 0xFF); // -1 ranges
    Bytes images = setBytes({}, false, {}, {});
    std::fill(images.begin() + 10, images.begin() + 14, 0xFF);
    images[10] = 0xF6; // -10 images
    // The page count has only two bytes, so FE FF is already -2; the range and image counts need
    // all four bytes set.
    Bytes pages = setBytes({}, true, {}, {});
    pages[10] = 0xFE; // -2 pages
    pages[11] = 0xFF;
    const Bytes layers = setBytes({}, false, {}, {{0, Writer().i16(-1).bytes}});
    const Bytes variants = setBytes({}, false, {}, {{0, Writer().i16(1).i16(0).i16(-5).bytes}});
    // No case has a streamError: a negative count can be refused without knowing the size of the
    // source.
    const DamageCase cases[] = {
        {"ranges", ranges, "Range count -1 is negative."},
        {"images", images, "Image count -10 is negative."},
        {"pages", pages, "Page count -2 is negative."},
        {"layers", layers, "Layer count -1 is negative."},
        {"variants", variants, "Variant count -5 is negative."},
    };
    for (const DamageCase& c : cases)
        expectRefused(c);
}

TEST(ImageSetDamaged, EveryTruncationOfAValidSetIsRefused)
{
    Record packed = onPage(2, 2);
    // The set has a range, a page, a packed layer and a run-length layer, so the cuts fall in each
    // kind of content. In the run-length rows 0x11 announces two partial pixels and 9 and 0x08 are
    // their coverage; the empty second row is clear.
    const Bytes valid = setBytes({{"r", 0, 1}}, true, {blankPage(20, 20, 1)},
        {{0, imageBytes({layerBytes(1, {packed}), layerBytes(2, {runLength(2, 2, runLengthRows({{0x11, 9, 0x08}, {}}))})})}});
    for (Via via : AllVias) {
        CImageSet set;
        // The whole stream has to load first, or the refusals below would prove nothing about the
        // cuts.
        ASSERT_EQ(loadVia(set, valid, via), "") << nameOf(via);
        // The cuts run from an empty stream to one that lacks only its last byte. The set is
        // reused, so each load also starts from what the one before left behind.
        for (size_t cut = 0; cut < valid.size(); ++cut) {
            const Bytes shorter(valid.begin(), valid.begin() + static_cast<long>(cut));
            // Only the failure is checked, since the message depends on where the cut falls and on
            // the source.
            EXPECT_NE(loadVia(set, shorter, via), "") << nameOf(via) << " cut at " << cut;
        }
    }
}

TEST(ImageSetDamaged, EdgesOfTheChecksStillLoad)
{
    // Counterparts to the refusals above, to show that the checks are not too strict. With height
    // 0 the row count may be missing. 0xFC 0xFF is 0xFFFC, and shifted right by 3 gives 8191, the
    // longest run two bytes can hold; 0x1E 0x00 gives 3, which would also fit in one byte.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty glyph without data", withRecord(runLength(4, 0, {}))},
        {"empty glyph with a row count", withRecord(runLength(4, 0, {0, 0}))},
        {"clear rows of a zero-width layer", withRecord(runLength(0, 2, runLengthRows({{}, {}})))},
        {"margins of exactly 2 and 3", withRecord(onPage(12, 12))},
        {"a run of 8191 in two bytes", withRecord(runLength(8191, 1, runLengthRows({{0xFC, 0xFF}})))},
        {"a short run in the two-byte form", withRecord(runLength(3, 1, runLengthRows({{0x1E, 0x00}})))},
    };
    for (const auto& [name, stream] : cases)
        for (Via via : AllVias) {
            CImageSet set;
            EXPECT_EQ(loadVia(set, stream, via), "") << name << " / " << nameOf(via);
        }
}

} // namespace
} // namespace lumo::gfxtest
