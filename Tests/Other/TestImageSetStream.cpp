// The image-set stream form: versions, repeated entries, ranges, variant counts, the padding a
// record on a page loses when stored, and pixels borrowed from or copied out of the stream.
#include "GraphicSetHelpers.h"

namespace lumo::gfxtest {
namespace {

Record runLengthRecord(int colour)
{
    // 2 x 1, one opaque run of shade `colour`.
    Record r;
    r.width = 2;
    r.height = 1;
    r.bytesPerPixel = 2;
    r.pixels = runLengthRows({{0x12, static_cast<unsigned char>(colour), static_cast<unsigned char>(colour)}});
    return r;
}

TEST(ImageSetStream, AnotherVersionLoadsAnEmptySetAndSucceeds)
{
    const Bytes one = setBytes({{"a", 1, 1}}, false, {}, {{0, imageBytes({layerBytes(0, {runLengthRecord(9)})})}});
    Bytes two = one;
    two[0] = 2;
    two.push_back(0xEE); // whatever follows is not read
    for (Via via : AllVias) {
        SCOPED_TRACE(nameOf(via));
        CImageSet set;
        ASSERT_EQ(loadVia(set, one, via), "");
        ASSERT_EQ(set.getImageCount(), 1);
        EXPECT_EQ(loadVia(set, two, via), "");
        EXPECT_EQ(set.getImageCount(), 0);
        EXPECT_EQ(set.getRanges().getCount(), 0);
        EXPECT_EQ(set.getTextureArray(), nullptr);
    }
}

TEST(ImageSetStream, RepeatedIndicesAndRangesKeepTheLaterOne)
{
    const Bytes stream = setBytes({{"b", 7, 8}, {"a", 1, 2}, {"a", 5, 6}}, false, {},
        {{3, imageBytes({layerBytes(1, {runLengthRecord(10)})})},
         {1, imageBytes({layerBytes(2, {runLengthRecord(20)})})},
         {3, imageBytes({layerBytes(4, {runLengthRecord(40)})})}});
    CImageSet set;
    ASSERT_EQ(loadVia(set, stream, Via::Copying), "");
    ASSERT_EQ(set.getImageCount(), 4);
    EXPECT_EQ(set.getImage(0), nullptr);
    EXPECT_EQ(set.getImage(2), nullptr);
    ASSERT_NE(set.getImage(3), nullptr);
    EXPECT_EQ(set.getImage(3)->getFirstLayer()->colorSlot, 4);
    EXPECT_EQ(set.getImage(1)->getFirstLayer()->colorSlot, 2);
    ASSERT_EQ(set.getRanges().getCount(), 2);
    EXPECT_EQ(set.getRangeStartIndex(CString("a")), 5);
    EXPECT_EQ(set.getRanges().findNode(CString("a"))->value.last, 6);

    // Written back: ranges in name order, only the images present, in ascending index. A loaded
    // layer keeps no variants, so it is stored without records.
    const Bytes expected = setBytes({{"a", 5, 6}, {"b", 7, 8}}, false, {},
        {{1, imageBytes({layerBytes(2, {})})}, {3, imageBytes({layerBytes(4, {})})}});
    EXPECT_EQ(storeOf(set), expected);
}

TEST(ImageSetStream, RangeLookupLogsOnlyNamedRangesThatAreMissing)
{
    LogCapture log;
    CImageSet set;
    EXPECT_EQ(set.getRangeStartIndex(CString()), 0);
    EXPECT_EQ(set.getRangeStartIndex(CString("GlyphClose")), 0);
    set.setRange(CString(), 1, 3);
    set.setRange(CString("GlyphClose"), 12, 12);
    EXPECT_EQ(set.getRangeStartIndex(CString()), 1);
    EXPECT_EQ(set.getRangeStartIndex(CString("GlyphClose")), 12);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Range not found <GlyphClose>"});
}

TEST(ImageSetStream, OnlyTheFirstVariantIsReadAndTheOthersAreSkipped)
{
    Record first = runLengthRecord(11);
    first.offsetX = -3;
    Record onPage;
    onPage.page = 4; // skipped, so never checked against the pages
    Record last = runLengthRecord(33);
    const Bytes stream = setBytes({}, false, {},
        {{0, imageBytes({layerBytes(6, {}), layerBytes(7, {first, onPage, last})})},
         {1, imageBytes({layerBytes(8, {runLengthRecord(44)})})}});
    for (Via via : AllVias) {
        SCOPED_TRACE(nameOf(via));
        CImageSet set;
        ASSERT_EQ(loadVia(set, stream, via), "");
        const CImage& image = *set.getImage(0);
        ASSERT_EQ(image.getLayerCount(), 2);

        // No variant: the primary record keeps its defaults.
        const CImageLayerData& none = image.getLayer(0).primary;
        EXPECT_EQ(image.getLayer(0).colorSlot, 6);
        EXPECT_EQ(none.scale, 1.0);
        EXPECT_EQ(none.page, -1);
        EXPECT_EQ(none.getPixelBytes(), 0);
        EXPECT_EQ(none.meanShade, 128);

        const CImageLayer& three = image.getLayer(1);
        EXPECT_TRUE(three.variants.isEmpty());
        EXPECT_EQ(three.primary.offsetX, -3);
        EXPECT_EQ(decodePixels(three.primary, nullptr), (Bytes{11, 255, 11, 255}));
        // The stream went on after the third record.
        EXPECT_EQ(set.getImage(1)->getFirstLayer()->colorSlot, 8);
    }
}

TEST(ImageSetStream, RunLengthPixelsAreBorrowedFromMemoryThatStaysAndCopiedOtherwise)
{
    const Bytes stream = setBytes({}, false, {}, {{0, imageBytes({layerBytes(0, {runLengthRecord(77)})})}});
    for (Via via : AllVias) {
        SCOPED_TRACE(nameOf(via));
        CImageSet set;
        ASSERT_EQ(loadVia(set, stream, via), "");
        const CImageLayerData& record = set.getImage(0)->getFirstLayer()->primary;
        const bool inStream = record.getPixels() >= stream.data() && record.getPixels() < stream.data() + stream.size();
        EXPECT_EQ(record.isBorrowed(), via == Via::Borrowing);
        EXPECT_EQ(inStream, via == Via::Borrowing);
        EXPECT_EQ(decodePixels(record, nullptr), (Bytes{77, 255, 77, 255}));
    }
}

TEST(ImageSetStream, ARecordOnAPageIsStoredWithoutItsPaddingLines)
{
    // 10 x 10 pixels whose outer lines are padding (flags 15), packed alone onto one page.
    std::mt19937 random(8);
    Bytes source = randomSource(10, 10, random);
    for (size_t i = 3; i < source.size(); i += 4)
        source[i] = 200;
    CImageSet set;
    CImageLayer& layer = set.createImage(0)->addLayer();
    ASSERT_EQ(layer.compile(0, source.data(), 10, 10, 32, 3, 4, 5, 6, 0, 1, 1.5, true, 15), 0);
    const Bytes stored = storeOf(set);
    const CImageLayerData& packed = layer.variants[1.5];
    EXPECT_EQ(packed.pageX, 2);
    EXPECT_EQ(packed.pageY, 2);

    CImageSet loaded;
    ASSERT_EQ(loadVia(loaded, stored, Via::Copying), "");
    const CImageLayerData& record = loaded.getImage(0)->getFirstLayer()->primary;
    EXPECT_EQ(record.width, 8);
    EXPECT_EQ(record.height, 8);
    EXPECT_EQ(record.offsetX, 4);
    EXPECT_EQ(record.offsetY, 5);
    EXPECT_EQ(record.extraWidth, 7);
    EXPECT_EQ(record.extraHeight, 8);
    EXPECT_EQ(record.flags, 0);
    EXPECT_EQ(record.page, 0);
    EXPECT_EQ(record.pageX, 2);
    EXPECT_EQ(record.pageY, 2);
    for (double uiScale : {1.0, 1.5, 2.0, 0.7})
        EXPECT_EQ(record.getDrawWidth(uiScale), packed.getDrawWidth(uiScale)) << uiScale;
    EXPECT_EQ(record.getDrawWidth(1.0), 10); // floor(15 / 1.5)
    EXPECT_EQ(record.getDrawHeight(1.5), 16);
    // The stored record names the visible pixels: the source less its outer lines.
    EXPECT_TRUE(decodePixels(record, &loaded) == expectedPlain(cropSource(source, 10, 10, 1, 1, 1, 1), 1));
}

TEST(ImageSetStream, PagesAreReachedByIndexOnly)
{
    const Bytes stream = setBytes({}, true, {blankPage(4, 3, 2), blankPage(0, 0, 1)}, {});
    CImageSet set;
    ASSERT_EQ(loadVia(set, stream, Via::Borrowing), "");
    ASSERT_NE(set.getTexture(0), nullptr);
    EXPECT_EQ(set.getTexture(0)->width, 4);
    EXPECT_EQ(set.getTexture(0)->channels, 2);
    ASSERT_NE(set.getTexture(1), nullptr);
    EXPECT_EQ(set.getTexture(1)->pixels.getCapacity(), 0);
    EXPECT_EQ(set.getTexture(2), nullptr);
    EXPECT_EQ(set.getTexture(-1), nullptr);
    // Stored again as read: nothing was registered, so nothing is repacked.
    EXPECT_EQ(storeOf(set), stream);
}

} // namespace
} // namespace lumo::gfxtest
