// Fonts (an image set of glyphs by code point with three metrics) and brush sets (disc stamps
// per sub-pixel position, the nearest width found by findBrush): versions, round trips,
// borrowed stamps and the brushes refused on load.
#include "CBrushSet.h"
#include "CFont.h"
#include "GraphicSetHelpers.h"

#include <cmath>
#include <memory>

namespace lumo::gfxtest {
namespace {

// The data-set ids spell their names in file order.
std::string idText(int id)
{
    // Byte i is shifted to the bottom and the cast to char keeps its eight bits, so the lowest
    // byte becomes the first letter. The unsigned cast makes the shift fill with zeros.
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += static_cast<char>(static_cast<uint32_t>(id) >> (8 * i));
    return text;
}

TEST(GraphicSetIds, SpellTheirNames)
{
    CImageSet images;
    CFont font;
    CBrushSet brushes;
    EXPECT_EQ(idText(images.getDataSetId()), "imgs");
    EXPECT_EQ(idText(font.getDataSetId()), "font");
    EXPECT_EQ(idText(brushes.getDataSetId()), "brsh");
}

// ---- Fonts ----

Bytes fontBytes(const Bytes& imageSet, int ascent, int descent, int topGap, int version = 1)
{
    // The three metrics follow directly after the image set data, so a font loader finds them only
    // once it has read the image set to its exact end.
    return Writer().i32(version).raw(imageSet).i32(ascent).i32(descent).i32(topGap).bytes;
}

// A font of another version loads without an error and changes nothing. This differs from file
// sets, which are emptied in that case. Version 0 is tried on a fresh font and version 2 on a
// loaded one, whose glyph and metrics must survive.
TEST(Font, AnotherVersionLeavesTheFontAsItWas)
{
    Record glyph;
    glyph.width = 1;
    glyph.height = 1;
    glyph.pixels = runLengthRows({{0x0A}});
    const Bytes loaded = fontBytes(setBytes({}, false, {}, {{65, imageBytes({layerBytes(0, {glyph})})}}), 14, 3, 2);
    for (Via via : AllVias) {
        SCOPED_TRACE(nameOf(via));
        CFont fresh;
        EXPECT_EQ(loadVia(fresh, fontBytes({}, 1, 1, 1, 0), via), "");
        EXPECT_EQ(fresh.getImageCount(), 0);
        EXPECT_EQ(fresh.ascent, 0);

        CFont font;
        ASSERT_EQ(loadVia(font, loaded, via), "");
        EXPECT_EQ(loadVia(font, fontBytes({}, 1, 1, 1, 2), via), "");
        EXPECT_NE(font.getGlyph(65), nullptr);
        EXPECT_EQ(font.ascent, 14);
        EXPECT_EQ(font.topGap, 2);
    }
}

TEST(Font, GlyphsAreImagesByCodePoint)
{
    // Glyphs compiled onto a page as the font tool makes them: coverage only, offsetY the top
    // of the glyph relative to the baseline.
    CFont font;
    // The fixed seed gives the same glyph pixels on each run, so a failure can be repeated.
    std::mt19937 random(3);
    for (int codePoint : {0x20, 0x41, 0x2206}) {
        const Bytes source = randomSource(7, 9, random);
        CImageLayer& layer = font.createImage(codePoint)->addLayer();
        ASSERT_EQ(layer.compile(0, source.data(), 7, 9, 32, 1, -12, 2, 8, 8.25, 1, 1.5, true, 0), 0);
    }
    font.ascent = 14;
    font.descent = 3;
    font.topGap = 3;
    const Bytes stored = storeOf(font);
    for (Via via : AllVias) {
        SCOPED_TRACE(nameOf(via));
        CFont loaded;
        ASSERT_EQ(loadVia(loaded, stored, via), "");
        EXPECT_EQ(loaded.ascent, 14);
        EXPECT_EQ(loaded.descent, 3);
        EXPECT_EQ(loaded.topGap, 3);
        const CImage* delta = loaded.getGlyph(0x2206);
        ASSERT_NE(delta, nullptr);
        // The glyphs were compiled with scale 1.5, which fills a variant, yet after the round trip
        // the advance and offset are expected in the primary record.
        EXPECT_EQ(delta->getFirstLayer()->primary.advance, 8.25);
        EXPECT_EQ(delta->getFirstLayer()->primary.offsetY, -12);
        // A code point without an image and numbers outside the code point range all give null, so
        // callers can pass a number without checking its range first.
        EXPECT_EQ(loaded.getGlyph(300), nullptr);
        EXPECT_EQ(loaded.getGlyph(-1), nullptr);
        EXPECT_EQ(loaded.getGlyph(0x110000), nullptr);
        EXPECT_EQ(storeOf(loaded), storeOf(loaded));
    }
}

TEST(Font, DamagedFontsAreRefused)
{
    // 0x110000 is 1114112, one past the last code point 0x10FFFF, so it is the smallest index
    // above the range.
    const Bytes beyondCodePoints = fontBytes(setBytes({}, false, {}, {{0x110000, imageBytes({})}}), 14, 3, 3);
    Bytes noMetrics = fontBytes(setBytes({}, false, {}, {}), 14, 3, 3);
    // Two of the four bytes of the top gap are cut off, so the stream ends inside the last metric.
    noMetrics.erase(noMetrics.end() - 2, noMetrics.end());
    for (Via via : AllVias) {
        CFont font;
        EXPECT_EQ(loadVia(font, beyondCodePoints, via), "Image index 1114112 lies outside 0 to 1114111.");
        EXPECT_NE(loadVia(font, noMetrics, via), "");
    }
}

// ---- Brush sets ----

// A brush whose stamp k holds the byte k (mod 256) everywhere.
CBrush* numberedBrush(double width, int stampSize, int subPixelBits)
{
    // The brush is allocated here and handed out as a raw pointer, so the caller has to pass it on
    // to an owner. Size and sub-pixel bits are set before setStamps, which checks the byte count
    // against them.
    auto* brush = new CBrush;
    brush->halfWidth = width / 2;
    brush->width = width;
    brush->stampSize = stampSize;
    brush->subPixelBits = subPixelBits;
    CBuffer<unsigned char, 48> stamps;
    const int stampBytes = stampSize * stampSize;
    // There are 2^bits positions in each direction, hence the shift by twice the bits. Size 4 with
    // 4 bits gives 16 << 8 = 4096 bytes, which is 256 stamps of 16 bytes.
    stamps.allocinit(stampBytes << (2 * subPixelBits));
    for (int i = 0; i < stamps.getCapacity(); ++i)
        stamps[i] = static_cast<unsigned char>(i / stampBytes);
    EXPECT_EQ(brush->setStamps(stamps), 0);
    return brush;
}

// The widths and stamp sizes of the product's brushes, all with 4 sub-pixel bits.
const std::pair<double, int> ProductBrushes[] = {{1.2, 3},  {1.5, 3}, {1.6, 3},  {1.8, 3},  {1.9, 3}, {2.0, 3},
                                                 {2.25, 4}, {2.5, 4}, {2.8, 4}, {3.15, 5}, {3.5, 5}, {4.4, 6}};

void fillProductBrushes(CBrushSet& set)
{
    // The brushes are added in table order, and that order matters to findBrush, which settles
    // equal distances by position in the set.
    for (const auto& [width, size] : ProductBrushes)
        set.addBrush(numberedBrush(width, size, 4));
}

TEST(BrushSet, FindBrushTakesTheNearestAndTheEarlierOfEquals)
{
    CBrushSet set;
    fillProductBrushes(set);
    // For 2.6 the distances are 0.1 to 2.5 and 0.2 to 2.8, so 2.5 wins. Widths below the smallest
    // brush, even negative ones, still get 1.2.
    const std::pair<double, double> cases[] = {
        {1.55, 1.5}, // 1.5 and 1.6 lie equally near: the earlier wins
        {100.0, 4.4}, {1.2, 1.2}, {0.0, 1.2}, {-3.0, 1.2}, {2.6, 2.5}, {3.4, 3.5},
    };
    for (const auto& [asked, found] : cases) {
        const CBrush* brush = set.findBrush(asked);
        ASSERT_NE(brush, nullptr) << asked;
        EXPECT_EQ(brush->width, found) << asked;
    }
    // The nearest brush is 4.4, and 200000 - 4.4 is above the limit of 99999. A width that is not
    // a number is near to nothing, so it finds no brush either.
    EXPECT_EQ(set.findBrush(200000.0), nullptr);
    EXPECT_EQ(set.findBrush(std::nan("")), nullptr);

    CBrushSet empty;
    EXPECT_EQ(empty.findBrush(1.5), nullptr);

    // Ties are kept by order, not by width; a distance of exactly 99999 is too far.
    CBrushSet ties;
    ties.addBrush(numberedBrush(2.0, 1, 0));
    ties.addBrush(numberedBrush(1.0, 1, 0));
    EXPECT_EQ(ties.findBrush(1.5)->width, 2.0);
    EXPECT_EQ(ties.findBrush(100001.0), nullptr);
    // The distance to 2.0 is 99998.5, just inside the limit, while 1.0 is 99999.5 away. In the
    // line before, 2.0 was exactly 99999 away and was refused.
    EXPECT_EQ(ties.findBrush(100000.5)->width, 2.0);
}

TEST(BrushSet, StampsAreAddressedBySubPixelPosition)
{
    std::unique_ptr<CBrush> brush(numberedBrush(2.25, 4, 4));
    EXPECT_EQ(brush->getStampBytes(), 4 * 4 * 256);
    // With 4 bits the stamp number is x + 16 * y: (3, 0) is stamp 3, (0, 1) is 16 and (15, 15) is
    // 255. Index 15 is the last byte of a 4 x 4 stamp, so reading it also checks where the stamp
    // ends.
    EXPECT_EQ(brush->getStamp(0, 0)[0], 0);
    EXPECT_EQ(brush->getStamp(3, 0)[15], 3);
    EXPECT_EQ(brush->getStamp(0, 1)[0], 16);
    EXPECT_EQ(brush->getStamp(15, 15)[15], 255);
}

TEST(BrushSet, StoredStampsAreBorrowedFromMemoryThatStays)
{
    CBrushSet set;
    fillProductBrushes(set);
    const Bytes stored = storeOf(set);
    // Version, count, then the first brush: 0.6, 1.2, N 3, B 4, 2304 bytes.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 36),
              Writer().i32(1).i32(12).f64(0.6).f64(1.2).i32(3).i32(4).i32(2304).bytes);
    for (Via via : AllVias) {
        SCOPED_TRACE(nameOf(via));
        CBrushSet loaded;
        ASSERT_EQ(loadVia(loaded, stored, via), "");
        ASSERT_EQ(loaded.getBrushCount(), 12);
        const CBrush& last = *loaded.getBrush(11);
        EXPECT_EQ(last.width, 4.4);
        EXPECT_EQ(last.halfWidth, 2.2);
        EXPECT_EQ(last.stampSize, 6);
        // Only Via::Borrowing leaves the stamps in the source bytes, so those bytes must outlive
        // the set. Here stored is declared outside the loop and does.
        EXPECT_EQ(last.isBorrowed(), via == Via::Borrowing);
        // Position (5, 2) is stamp 2 * 16 + 5 = 37, and 35 is the last index of its 36 bytes.
        EXPECT_EQ(last.getStamp(5, 2)[35], 37);
        // The writer of borrowed stamps works their count out.
        EXPECT_EQ(storeOf(loaded), stored);
    }
    Bytes otherVersion = stored;
    // The version is stored low byte first, so this turns 1 into 2. The load then succeeds with an
    // empty set.
    otherVersion[0] = 2;
    CBrushSet loaded;
    EXPECT_EQ(loadVia(loaded, otherVersion, Via::Copying), "");
    EXPECT_EQ(loaded.getBrushCount(), 0);
}

// The stated count and the number of bytes that follow are separate arguments, so a case can
// promise more stamps than the stream holds.
Bytes brushBytes(double halfWidth, double width, int size, int bits, long long count, int stampBytes)
{
    return Writer().f64(halfWidth).f64(width).i32(size).i32(bits).i32(count).raw(Bytes(static_cast<size_t>(stampBytes), 9)).bytes;
}

// streamError replaces error for Via::Streaming; left empty, the same text is expected from each
// source.
struct BrushCase {
    const char* name;
    Bytes brush;
    std::string error;
    std::string streamError = {};
};

TEST(BrushSet, BrushesWhoseStampsCannotBeAddressedAreRefused)
{
    // Size 2 with 1 bit needs 4 << 2 = 16 bytes. With the 28 bytes before the stamps the brush
    // takes 44.
    const Bytes good = brushBytes(0.5, 1.0, 2, 1, 16, 16);
    // Size 65 and 9 bits come with the counts that would fit them (4225 and 262144), so only the
    // range check can refuse them. In the last case the stamps start at 4 + 4 + 44 + 28 = 80, the
    // position in the streaming message.
    const BrushCase cases[] = {
        {"stamp size 0", brushBytes(0.5, 1.0, 0, 1, 0, 0), "Brush stamp size 0 or sub-pixel bits 1 out of range (1 to 64, 0 to 8)."},
        {"stamp size 65", brushBytes(0.5, 1.0, 65, 0, 4225, 0),
         "Brush stamp size 65 or sub-pixel bits 0 out of range (1 to 64, 0 to 8)."},
        {"negative sub-pixel bits", brushBytes(0.5, 1.0, 2, -1, 4, 4),
         "Brush stamp size 2 or sub-pixel bits -1 out of range (1 to 64, 0 to 8)."},
        {"9 sub-pixel bits", brushBytes(0.5, 1.0, 1, 9, 262144, 0),
         "Brush stamp size 1 or sub-pixel bits 9 out of range (1 to 64, 0 to 8)."},
        {"a byte short", brushBytes(0.5, 1.0, 2, 1, 15, 15), "Brush stamps of 15 bytes where 16 are expected."},
        {"a byte over", brushBytes(0.5, 1.0, 2, 1, 17, 17), "Brush stamps of 17 bytes where 16 are expected."},
        {"width 0", brushBytes(0.5, 0.0, 2, 1, 16, 16), "Brush widths must be positive numbers."},
        {"negative half width", brushBytes(-0.5, 1.0, 2, 1, 16, 16), "Brush widths must be positive numbers."},
        {"width not a number", brushBytes(0.5, std::nan(""), 2, 1, 16, 16), "Brush widths must be positive numbers."},
        {"infinite half width", brushBytes(HUGE_VAL, 1.0, 2, 1, 16, 16), "Brush widths must be positive numbers."},
        {"stamps beyond the data", brushBytes(0.5, 1.0, 64, 8, 268435456, 10),
         "Byte count 268435456 cannot come from the 10 bytes that remain.",
         "Premature end of memory resource while reading (pos 80, count 65536, size 90)."},
    };
    for (const BrushCase& c : cases)
        for (Via via : AllVias) {
            // The good brush before the damaged one stays; the damaged one is not kept.
            const Bytes stream = Writer().i32(1).i32(2).raw(good).raw(c.brush).bytes;
            CBrushSet set;
            const std::string& expected = via == Via::Streaming && !c.streamError.empty() ? c.streamError : c.error;
            EXPECT_EQ(loadVia(set, stream, via), expected) << c.name << " / " << nameOf(via);
            EXPECT_EQ(set.getBrushCount(), 1) << c.name;
        }

    const Bytes manyBrushes = Writer().i32(1).i32(1000).raw(good).bytes;
    CBrushSet set;
    EXPECT_EQ(loadVia(set, manyBrushes, Via::Copying), "Brush count 1000 cannot come from the 44 bytes that remain.");
    // The count is refused before any brush is read, so even the good one is missing here, unlike
    // in the cases above.
    EXPECT_EQ(set.getBrushCount(), 0);

    // A brush built in memory is held to the same rule.
    CBrush brush;
    brush.halfWidth = 1;
    brush.width = 2;
    brush.stampSize = 3;
    brush.subPixelBits = 1;
    CBuffer<unsigned char, 48> stamps;
    // Size 3 with 1 bit needs 9 << 2 = 36 bytes; 35 is one short, and the refused buffer must not
    // become the brush's stamps.
    stamps.allocinit(35);
    EXPECT_EQ(firstLine(brush.setStamps(stamps)), "Brush stamps of 35 bytes where 36 are expected.");
    EXPECT_EQ(brush.getStamps(), nullptr);
}

} // namespace
} // namespace lumo::gfxtest
