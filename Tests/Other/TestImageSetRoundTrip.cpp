// A set built from source pixels (run-length layers and packed ones of every pixel size, with
// and without padding lines), stored, and loaded back from an embedded resource (borrowing) and
// from a file (copying): every layer's pixels decode to its source. Stores after a load are
// stable, and each packed page is written as a PNG for people and read back.
#include "CResourceReader.h"
#include "GraphicSetHelpers.h"
#include "PngWriter.h"
#include "SnapshotFolder.h"
#include "TestFileHelpers.h"

namespace lumo::gfxtest {
namespace {

struct LayerSpec {
    int index;
    int width;
    int height;
    int bytesPerPixel;
    bool packed;
    int flags;
};

const LayerSpec Layers[] = {
    {0, 24, 16, 2, true, 0},  {0, 24, 16, 1, false, 0}, {1, 12, 30, 4, true, 15}, {3, 40, 7, 2, true, 5},
    {3, 9, 9, 1, true, 10},   {4, 33, 5, 4, false, 0},  {5, 6, 0, 1, false, 0},    {7, 3, 3, 4, true, 0},
};

class ImageSetRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::mt19937 random(29);
        for (const LayerSpec& spec : Layers) {
            sources.push_back(randomSource(spec.width, spec.height, random));
            CImage* image = set.getImage(spec.index) != nullptr ? set.getImage(spec.index) : set.createImage(spec.index);
            CImageLayer& layer = image->addLayer();
            ASSERT_EQ(layer.compile(image->getLayerCount() - 1, sources.back().data(), spec.width, spec.height, 32, 1, -2,
                                    3, 4, 5.5, spec.bytesPerPixel, 1.5, spec.packed, spec.flags),
                      0);
        }
        set.setRange(CString(), 1, 4);
        set.setRange(CString("Knob"), 3, 3);
        stored = storeOf(set);
    }

    void TearDown() override { CResourceReader::MemoryResList.erase(CString(ResourceName)); }

    // Every layer of the loaded set decodes to its source: run-length pixels by the coverage
    // thresholds, packed ones as they were, less their padding lines.
    void expectSourcePixels(const CImageSet& loaded) const
    {
        int layerOf[8] = {};
        for (size_t i = 0; i < std::size(Layers); ++i) {
            const LayerSpec& spec = Layers[i];
            const CImage* image = loaded.getImage(spec.index);
            ASSERT_NE(image, nullptr) << i;
            const CImageLayer& layer = image->getLayer(layerOf[spec.index]++);
            EXPECT_EQ(layer.colorSlot, layerOf[spec.index] - 1);
            const CImageLayerData& record = layer.primary;
            const int left = spec.flags & 1;
            const int right = spec.flags >> 1 & 1;
            const int top = spec.flags >> 2 & 1;
            const int bottom = spec.flags >> 3 & 1;
            EXPECT_EQ(record.width, spec.width - left - right) << i;
            EXPECT_EQ(record.height, spec.height - top - bottom) << i;
            EXPECT_EQ(record.offsetX, 1 + left) << i;
            EXPECT_EQ(record.advance, 5.5) << i;
            const bool onPage = spec.packed && spec.height > 0;
            EXPECT_EQ(record.page >= 0, onPage) << i;
            const Bytes visible = cropSource(sources[i], spec.width, spec.height, left, right, top, bottom);
            const Bytes expected = onPage ? expectedPlain(visible, spec.bytesPerPixel)
                                          : expectedRunLength(visible, spec.bytesPerPixel);
            EXPECT_TRUE(decodePixels(record, &loaded) == expected) << "layer " << i;
        }
        EXPECT_EQ(loaded.getImage(2), nullptr);
        EXPECT_EQ(loaded.getRangeStartIndex(CString("Knob")), 3);
    }

    static constexpr const char* ResourceName = "../../../Gfx/Imagesets/roundtrip.is";
    CImageSet set;
    std::vector<Bytes> sources;
    Bytes stored;
};

TEST_F(ImageSetRoundTrip, AnEmbeddedResourceIsLoadedInPlace)
{
    CResourceReader::addMemoryResource(CString(ResourceName), stored.data(), static_cast<int>(stored.size()));
    CImageSet loaded;
    ASSERT_EQ(firstLine(loaded.loadSet(CString(ResourceName))), "");
    expectSourcePixels(loaded);
    // Run-length pixels point into the resource.
    const CImageLayerData& encoded = loaded.getImage(0)->getLayer(1).primary;
    EXPECT_TRUE(encoded.isBorrowed());
    EXPECT_GE(encoded.getPixels(), stored.data());
    EXPECT_LT(encoded.getPixels(), stored.data() + stored.size());
}

TEST_F(ImageSetRoundTrip, AFileIsLoadedIntoMemoryOfItsOwn)
{
    testfiles::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder / "roundtrip.is";
    testfiles::writeWholeFile(path, std::string(stored.begin(), stored.end()));
    CImageSet loaded;
    ASSERT_EQ(firstLine(loaded.loadSet(CString(path.c_str()))), "");
    expectSourcePixels(loaded);
    EXPECT_FALSE(loaded.getImage(0)->getLayer(1).primary.isBorrowed());
}

TEST_F(ImageSetRoundTrip, StoresAfterALoadAreStable)
{
    CImageSet first;
    ASSERT_EQ(loadVia(first, stored, Via::Borrowing), "");
    const Bytes again = storeOf(first);
    CImageSet second;
    ASSERT_EQ(loadVia(second, again, Via::Copying), "");
    EXPECT_EQ(storeOf(second), again);
    // A loaded layer has no variants, so it is stored without records: not the first bytes.
    EXPECT_NE(again, stored);
    EXPECT_EQ(second.getImage(1)->getFirstLayer()->primary.page, -1);
}

TEST_F(ImageSetRoundTrip, EachPackedPageIsWrittenAsAPngThatReadsBack)
{
    const CImageTextureArray& pages = *set.getTextureArray();
    ASSERT_EQ(pages.getTextureCount(), 3); // 1, 2 and 4 bytes per pixel
    for (int i = 0; i < pages.getTextureCount(); ++i) {
        const CImageTexture& page = *pages.getTexture(i);
        // Coverage alone as grey; shade and coverage, or blue, green, red and coverage, as RGBA.
        Bytes pixels;
        for (int k = 0; k < page.width * page.height; ++k) {
            const unsigned char* p = page.pixels.getPtr() + k * page.channels;
            if (page.channels == 1)
                pixels.push_back(p[0]);
            else if (page.channels == 2)
                pixels.insert(pixels.end(), {p[0], p[0], p[0], p[1]});
            else
                pixels.insert(pixels.end(), {p[2], p[1], p[0], p[3]});
        }
        const PngPixels format = page.channels == 1 ? PngPixels::Grey : PngPixels::Rgba;
        const int bytes = page.channels == 1 ? 1 : 4;
        const std::string path = testsupport::snapshotPath("ImageSetRoundTrip", "page" + std::to_string(i) + ".png");
        std::string error;
        ASSERT_TRUE(writePng(path, pixels.data(), page.width, page.height, page.width * bytes, format, &error)) << error;
        PngImage back;
        ASSERT_TRUE(readPng(path, back, &error)) << error;
        EXPECT_EQ(back.width, page.width);
        EXPECT_EQ(back.height, page.height);
        EXPECT_TRUE(back.pixels == pixels) << "page " << i;
    }
}

} // namespace
} // namespace lumo::gfxtest
