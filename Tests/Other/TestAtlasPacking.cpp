// Packing registered layers onto atlas pages: the layouts the search finds, the margins of
// replicated edge pixels, oversize layers, groups, repeated stores, the failures that refuse
// the store, and a large random layout checked area by area.
#include "CAreaFitter.h"
#include "GraphicSetHelpers.h"
#include "PngWriter.h"
#include "SnapshotFolder.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace lumo::gfxtest {
namespace {

struct Source {
    int width;
    int height;
    int flags;
    Bytes pixels; // four bytes per pixel
};

class AtlasPacking : public ::testing::Test {
protected:
    // A new image at the next index with one layer compiled for packing at that scale.
    CImageLayerData& addLayer(int width, int height, int bytesPerPixel = 1, double scale = 1.5, int flags = 0)
    {
        Source source{width, height, flags, randomSource(width, height, random)};
        for (size_t i = 3; i < source.pixels.size(); i += 4)
            source.pixels[i] = static_cast<unsigned char>(source.pixels[i] | 1); // no pixel is clear
        CImageLayer& layer = set.createImage(set.getImageCount())->addLayer();
        EXPECT_EQ(layer.compile(0, source.pixels.data(), width, height, 32, 0, 0, 0, 0, 0, bytesPerPixel, scale, true,
                                flags),
                  0);
        CImageLayerData& record = layer.variants[scale];
        sources.push_back(std::move(source));
        records.push_back(&record);
        return record;
    }

    std::string store()
    {
        std::string error;
        stored = storeOf(set, &error);
        return error;
    }

    const CImageTexture& page(int i) const { return *set.getTexture(i); }
    int pageCount() const { return set.getTextureArray()->getTextureCount(); }

    // The area's corner: the margins lie before the first visible pixel.
    static int areaX(const CImageLayerData& r) { return r.pageX - 2; }
    static int areaY(const CImageLayerData& r) { return r.pageY - 2; }
    static int paddedWidth(const CImageLayerData& r) { return r.width + 5 - (r.flags & 1) - (r.flags >> 1 & 1); }
    static int paddedHeight(const CImageLayerData& r) { return r.height + 5 - (r.flags >> 2 & 1) - (r.flags >> 3 & 1); }

    // Every pixel of the record's area is the source pixel at the nearest place inside it: its
    // own pixels, then copies of its edges out to the area's border.
    void expectReplicatedArea(int i) const
    {
        const CImageLayerData& r = *records[static_cast<size_t>(i)];
        const Source& s = sources[static_cast<size_t>(i)];
        const CImageTexture& p = page(r.page);
        const Bytes plain = expectedPlain(s.pixels, r.bytesPerPixel);
        // Pixel 0 of the record (a padding line or not) lies at pageX less its left padding.
        const int firstX = r.pageX - (r.flags & 1);
        const int firstY = r.pageY - (r.flags >> 2 & 1);
        int wrong = 0;
        for (int y = areaY(r); y < areaY(r) + paddedHeight(r); ++y)
            for (int x = areaX(r); x < areaX(r) + paddedWidth(r); ++x) {
                const int sx = std::clamp(x - firstX, 0, s.width - 1);
                const int sy = std::clamp(y - firstY, 0, s.height - 1);
                const unsigned char* got = p.pixels.getPtr() + (y * p.width + x) * p.channels;
                const unsigned char* want = plain.data() + (sy * s.width + sx) * r.bytesPerPixel;
                wrong += std::memcmp(got, want, static_cast<size_t>(p.channels)) != 0 ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0) << "layer " << i;
    }

    CImageSet set;
    std::vector<Source> sources;
    std::vector<CImageLayerData*> records;
    Bytes stored;
    std::mt19937 random{17};
};

TEST_F(AtlasPacking, ALoneLayerGetsAPageOfItsPaddedSize)
{
    const CImageLayerData& record = addLayer(10, 10, 4);
    ASSERT_EQ(store(), "");
    ASSERT_EQ(pageCount(), 1);
    EXPECT_EQ(page(0).width, 15);
    EXPECT_EQ(page(0).height, 15);
    EXPECT_EQ(page(0).channels, 4);
    EXPECT_EQ(page(0).scale, 1.5);
    EXPECT_EQ(record.page, 0);
    EXPECT_EQ(record.pageX, 2);
    EXPECT_EQ(record.pageY, 2);
    expectReplicatedArea(0);
}

TEST_F(AtlasPacking, PaddingLinesCountAsPartOfTheMargin)
{
    // Outer lines are padding: a 13 x 13 area, the padding at x + 1 and x + 10, copied once
    // more outwards on the left and top and twice on the right and bottom.
    const CImageLayerData& record = addLayer(10, 10, 2, 1.5, 15);
    ASSERT_EQ(store(), "");
    EXPECT_EQ(page(0).width, 13);
    EXPECT_EQ(page(0).height, 13);
    EXPECT_EQ(record.pageX, 2); // the record's second column
    EXPECT_EQ(record.pageY, 2);
    expectReplicatedArea(0);
    const unsigned char* p = page(0).pixels.getPtr();
    const Bytes plain = expectedPlain(sources[0].pixels, 2);
    EXPECT_EQ(Bytes(p, p + 2), Bytes(plain.begin(), plain.begin() + 2));           // (0, 0) is pixel (0, 0)
    EXPECT_EQ(Bytes(p + 2 * 12, p + 2 * 13), Bytes(plain.begin() + 18, plain.begin() + 20)); // (12, 0) is (9, 0)
}

TEST_F(AtlasPacking, ThreeSimilarAreasAreStacked)
{
    // Padded 37 x 35, 36 x 36 and 35 x 33: stacked they need 37 x 104 = 3848, side by side 3888.
    addLayer(30, 28);
    addLayer(32, 30);
    addLayer(31, 31);
    ASSERT_EQ(store(), "");
    ASSERT_EQ(pageCount(), 1);
    EXPECT_EQ(page(0).width, 37);
    EXPECT_EQ(page(0).height, 104);
    const int expectedY[] = {71, 0, 35};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(areaX(*records[i]), 0) << i;
        EXPECT_EQ(areaY(*records[i]), expectedY[i]) << i;
        expectReplicatedArea(i);
    }
}

TEST_F(AtlasPacking, TheSearchImprovesOnTheFirstDescent)
{
    // Padded 185 x 44, 47 x 44 and 33 x 55: the first descent stacks the second below the first;
    // side by side on 265 x 55 is smaller.
    addLayer(180, 39);
    addLayer(42, 39);
    addLayer(28, 50);
    ASSERT_EQ(store(), "");
    ASSERT_EQ(pageCount(), 1);
    EXPECT_EQ(page(0).width, 265);
    EXPECT_EQ(page(0).height, 55);
    const int expectedX[] = {0, 185, 232};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(areaX(*records[i]), expectedX[i]) << i;
        EXPECT_EQ(areaY(*records[i]), 0) << i;
    }
    EXPECT_GT(set.getTextureArray()->getStepsUsed(), 3);
}

TEST_F(AtlasPacking, ALayerWiderThanAPageGetsAPageOfItsOwn)
{
    const CImageLayerData& wide = addLayer(1100, 10);
    const CImageLayerData& small = addLayer(10, 10);
    ASSERT_EQ(store(), "");
    ASSERT_EQ(pageCount(), 2);
    EXPECT_EQ(small.page, 0);
    EXPECT_EQ(page(0).width, 15);
    EXPECT_EQ(page(0).height, 15);
    EXPECT_EQ(wide.page, 1);
    EXPECT_EQ(page(1).width, 1105);
    EXPECT_EQ(page(1).height, 15);
    expectReplicatedArea(0);
    expectReplicatedArea(1);
}

TEST_F(AtlasPacking, PageZeroStaysWhenNothingFitsOnIt)
{
    addLayer(1100, 10);
    addLayer(1050, 10);
    ASSERT_EQ(store(), "");
    ASSERT_EQ(pageCount(), 2);
    EXPECT_EQ(page(0).width, 0);
    EXPECT_EQ(page(0).height, 0);
    EXPECT_EQ(page(1).width, 1105);
    EXPECT_EQ(page(1).height, 30);
    EXPECT_EQ(records[0]->page, 1);
    EXPECT_EQ(records[1]->page, 1);
    // The empty page is stored and read back like any other.
    CImageSet loaded;
    EXPECT_EQ(loadVia(loaded, stored, Via::Copying), "");
    EXPECT_EQ(loaded.getTexture(0)->width, 0);
}

TEST_F(AtlasPacking, GroupsGetPagesOfTheirOwnInScaleThenBytesOrder)
{
    const CImageLayerData& colour = addLayer(8, 8, 4, 1.5);
    const CImageLayerData& shadeA = addLayer(8, 8, 2, 1.5);
    const CImageLayerData& unscaled = addLayer(8, 8, 2, 1.0);
    const CImageLayerData& shadeB = addLayer(9, 9, 2, 1.5);
    ASSERT_EQ(store(), "");
    ASSERT_EQ(pageCount(), 3);
    EXPECT_EQ(unscaled.page, 0);
    EXPECT_EQ(shadeA.page, 1);
    EXPECT_EQ(shadeB.page, 1);
    EXPECT_EQ(colour.page, 2);
    const std::pair<double, int> expected[] = {{1.0, 2}, {1.5, 2}, {1.5, 4}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page(i).scale, expected[i].first) << i;
        EXPECT_EQ(page(i).channels, expected[i].second) << i;
    }
    for (int i = 0; i < 4; ++i)
        expectReplicatedArea(i);
}

TEST_F(AtlasPacking, StoringAgainRepacksOnlyAfterANewRegistration)
{
    addLayer(20, 10);
    addLayer(10, 20);
    ASSERT_EQ(store(), "");
    const Bytes first = stored;
    const CImageTexture* firstPage = set.getTexture(0);
    ASSERT_EQ(store(), "");
    EXPECT_EQ(stored, first);
    EXPECT_EQ(set.getTexture(0), firstPage);
    EXPECT_EQ(set.getTextureArray()->getPendingCount(), 0);

    addLayer(5, 5);
    ASSERT_EQ(store(), "");
    EXPECT_NE(stored, first);
    for (int i = 0; i < 3; ++i)
        expectReplicatedArea(i);
}

TEST_F(AtlasPacking, EachRecordIsPlacedOnceAndOnlyWhileItHoldsPlainPixels)
{
    // Compiled twice for packing: registered twice, placed once.
    CImageLayerData& twice = addLayer(10, 10);
    CImageLayer& layer = set.getImage(0)->getLayer(0);
    ASSERT_EQ(layer.compile(0, sources[0].pixels.data(), 10, 10, 32, 0, 0, 0, 0, 0, 1, 1.5, true, 0), 0);
    EXPECT_EQ(set.getTextureArray()->getLayerCount(), 2);
    // Compiled again without packing: it holds run-length pixels now and is left alone.
    addLayer(6, 6);
    CImageLayer& encoded = set.getImage(1)->getLayer(0);
    ASSERT_EQ(encoded.compile(0, sources[1].pixels.data(), 6, 6, 32, 0, 0, 0, 0, 0, 1, 1.5, false, 0), 0);
    ASSERT_EQ(store(), "");
    ASSERT_EQ(pageCount(), 1);
    EXPECT_EQ(page(0).width, 15);
    EXPECT_EQ(page(0).height, 15);
    EXPECT_EQ(twice.page, 0);
    EXPECT_EQ(records[1]->page, -1);

    CImageSet loaded;
    ASSERT_EQ(loadVia(loaded, stored, Via::Copying), "");
    EXPECT_TRUE(decodePixels(loaded.getImage(1)->getFirstLayer()->primary, &loaded) ==
                expectedRunLength(sources[1].pixels, 1));
}

TEST_F(AtlasPacking, PagesOfALoadedSetAreNotRepacked)
{
    addLayer(10, 10);
    ASSERT_EQ(store(), "");
    CImageSet loaded;
    ASSERT_EQ(loadVia(loaded, stored, Via::Copying), "");
    const Bytes source = randomSource(4, 4, random);
    ASSERT_EQ(loaded.createImage(1)->addLayer().compile(0, source.data(), 4, 4, 32, 0, 0, 0, 0, 0, 2, 1.5, true, 0), 0);
    std::string error;
    storeOf(loaded, &error);
    EXPECT_EQ(error, "Layers cannot be packed into a set whose pages were loaded.");
    // The loaded layer still finds its page as it was.
    const CImageLayerData& kept = loaded.getImage(0)->getFirstLayer()->primary;
    EXPECT_EQ(loaded.getTexture(kept.page)->channels, 1);
    EXPECT_TRUE(decodePixels(kept, &loaded) == expectedPlain(sources[0].pixels, 1));

    // A set loaded without pages packs, and packs again after more registrations.
    CImageSet empty;
    ASSERT_EQ(loadVia(empty, setBytes({}, true, {}, {}), Via::Copying), "");
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(empty.createImage(i)->addLayer().compile(0, source.data(), 4, 4, 32, 0, 0, 0, 0, 0, 2, 1.5, true, 0), 0);
        storeOf(empty);
        EXPECT_EQ(empty.getTextureArray()->getTextureCount(), 1);
    }
}

TEST_F(AtlasPacking, AReplacedImageTakesItsRegistrationsAlong)
{
    addLayer(30, 30);
    addLayer(10, 10);
    // Image 0 is replaced before the store: only image 1's layer is placed.
    set.createImage(0);
    ASSERT_EQ(store(), "");
    ASSERT_EQ(pageCount(), 1);
    EXPECT_EQ(page(0).width, 15);
    EXPECT_EQ(set.getTextureArray()->getLayerCount(), 1);
}

TEST_F(AtlasPacking, ALayerTooLargeForAnyPageRefusesTheStore)
{
    addLayer(10, 10);
    const CImageLayerData& largest = addLayer(8187, 1); // padded 8192: fits
    ASSERT_EQ(store(), "");
    EXPECT_EQ(largest.page, 1);

    const CImageLayerData& tooLarge = addLayer(1, 8188);
    const std::string refusal = "Layer of 1 x 8188 does not fit a page of at most 8192 x 8192 with its margins.";
    EXPECT_EQ(store(), refusal);
    // Nothing names a page that is gone, and the next store tries again.
    EXPECT_EQ(pageCount(), 0);
    for (const CImageLayerData* record : records)
        EXPECT_EQ(record->page, -1);
    EXPECT_EQ(tooLarge.page, -1);
    EXPECT_EQ(store(), refusal);
}

TEST_F(AtlasPacking, AGroupWithoutALayoutWithinTheBudgetRefusesTheStore)
{
    // The first descent alone takes one step per area.
    LogCapture log;
    for (int i = 0; i <= CAreaFitter::StepBudget; ++i)
        addLayer(1, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(store(), "No page layout found for 15001 layers within 15000 search steps.");
    std::cout << "15001 areas searched in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s\n";
    EXPECT_EQ(log.lines, std::vector<std::string>{"CAreaFitter :: fitAreas error!"});
    EXPECT_EQ(pageCount(), 0);
    EXPECT_EQ(records.front()->page, -1);
    EXPECT_EQ(records.back()->page, -1);
}

TEST_F(AtlasPacking, TwoHundredRandomAreasNeverOverlapAndKeepTheirMargins)
{
    std::uniform_int_distribution<int> side(1, 120);
    std::uniform_int_distribution<int> flags(0, 15);
    for (int i = 0; i < 200; ++i) {
        const int w = side(random) + 2;
        const int h = side(random) + 2;
        addLayer(w, h, 2, 1.5, i % 3 == 0 ? flags(random) : 0);
    }
    ASSERT_EQ(store(), "");

    long long used = 0;
    for (int i = 0; i < 200; ++i) {
        const CImageLayerData& a = *records[i];
        ASSERT_GE(a.page, 0);
        ASSERT_LT(a.page, pageCount());
        EXPECT_GE(areaX(a), 0);
        EXPECT_GE(areaY(a), 0);
        EXPECT_LE(areaX(a) + paddedWidth(a), page(a.page).width) << i;
        EXPECT_LE(areaY(a) + paddedHeight(a), page(a.page).height) << i;
        used += 1LL * paddedWidth(a) * paddedHeight(a);
        for (int j = 0; j < i; ++j) {
            const CImageLayerData& b = *records[j];
            const bool apart = a.page != b.page || areaX(a) + paddedWidth(a) <= areaX(b) ||
                               areaX(b) + paddedWidth(b) <= areaX(a) || areaY(a) + paddedHeight(a) <= areaY(b) ||
                               areaY(b) + paddedHeight(b) <= areaY(a);
            EXPECT_TRUE(apart) << "areas " << i << " and " << j << " overlap";
        }
        expectReplicatedArea(i);
    }
    long long pageArea = 0;
    std::cout << "200 random areas (" << used << " pixels) on " << pageCount() << " page(s):";
    for (int i = 0; i < pageCount(); ++i) {
        pageArea += 1LL * page(i).width * page(i).height;
        std::cout << " " << page(i).width << " x " << page(i).height;
    }
    std::cout << ", " << set.getTextureArray()->getStepsUsed() << " steps\n";
    EXPECT_GE(pageArea, used);
    EXPECT_LE(pageArea, used * 2);

    // For people: each page's coverage as grey.
    for (int i = 0; i < pageCount(); ++i) {
        const CImageTexture& p = page(i);
        Bytes grey;
        for (int k = 0; k < p.width * p.height; ++k)
            grey.push_back(p.pixels[k * 2 + 1]);
        const std::string path = testsupport::snapshotPath("AtlasPacking", "random-page" + std::to_string(i) + ".png");
        EXPECT_TRUE(writePng(path, grey.data(), p.width, p.height, p.width, PngPixels::Grey));
    }
}

} // namespace
} // namespace lumo::gfxtest
