// Tiled images over a draw area narrower than the sector (a frame's edge): only the tiles that
// reach the area are drawn, and the pixels are those of the whole sector's grid of tiles, at UI
// scales 1 and 1.5, with a layer offset inside its image box, at either side of the sector.
#include "CSectorBlitObserver.h"
#include "PixelCompare.h"
#include "ViewImageSupport.h"

#include <algorithm>

namespace lumo::viewtest {
namespace {

using uitest::samePixels;

// Keeps every blit a sector sees.
class TilingBlitLog : public CSectorBlitObserver {
public:
    struct Blit {
        CImageLayer* layer;
        int x, y;
        CRectangleInt clip;
        const CColor* ramp;
        double opacity;
        bool fullStrength;
        double scale;
    };
    void onImageLayer(const CSector&, CImageLayer* layer, int x, int y, const CRectangleInt& clip, const CColor* ramp,
                      double opacity, bool fullStrength, double scale) override
    {
        blits.push_back(Blit{layer, x, y, clip, ramp, opacity, fullStrength, scale});
    }
    std::vector<Blit> blits;
};

// Image 0: 5 × 4 with columns 0 and 3 opaque; image 1: the same drawn 2 pixels into its box.
void tilingFillImageSet(CImageSet& set)
{
    addLayer(*set.createImage(0), 0, 5, 4, {{0, 1}, {3, 4}});
    std::vector<unsigned char> pixels(5 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x : {0, 3})
            std::fill_n(pixels.begin() + (y * 5 + x) * 4, 4, 255);
    ASSERT_EQ(set.createImage(1)->addLayer().compile(0, pixels.data(), 5, 4, 32, 2, 0, 0, 0, 5, 1, 1.0, false, 0), 0);
}

class ViewImagesTiling : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        registerCreator("imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers);
        graphics = std::make_unique<SharedGraphics>(shared);
        CImageSet set;
        tilingFillImageSet(set);
        graphics->addImageSet("tiling", set);
        graphics->addPalette("tiling", paletteBytes({{"Default", 9}, {"Panel", 10}, {"Knob", 200}, {"Disabled", 90},
                                                     {"DisabledText", 91}}));
    }

    void TearDown() override
    {
        ViewTest::TearDown();
        graphics.reset();
    }

    std::unique_ptr<SharedGraphics> graphics;
};

TEST_F(ViewImagesTiling, OnlyTilesReachingTheDrawAreaAreDrawnAndThePixelsStayTheSame)
{
    struct Case {
        const char* name;
        double scale;
        const char* border; // the view's "outer-border": where it starts
        const char* width;
        int column;         // the sector drawn
        int image;
    };
    const Case cases[] = {
        {"inside the first sector", 1.0, "L40", "30", 0, 0},
        {"inside the first sector, the layer offset in its box", 1.0, "L40", "30", 0, 1},
        {"into the second sector", 1.0, "L100", "50", 1, 0},
        {"out of the first sector", 1.0, "L100", "50", 0, 1},
        {"at 1.5 inside the first sector", 1.5, "L20", "30", 0, 0},
        {"at 1.5 the layer offset, into the second sector", 1.5, "L70", "40", 1, 1},
    };
    int frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useScale(c.scale);
        CView* root = makeRoot("root", 300, 100, {{"palette", "tiling"}});
        ASSERT_NE(root, nullptr);
        CView* view = makeView(root, "edge",
                               {{"placement", "overlay"}, {"outer-border", c.border}, {"width", c.width}, {"height", "20"},
                                {"image-set", "shared::is.tiling"}, {"color-slots", "/Knob"}});
        ASSERT_NE(view, nullptr) << ::testing::PrintToString(lastError);
        drain(root);
        const CRectangle& box = view->getClipRect();
        const int left = static_cast<int>(box.x), right = static_cast<int>(box.x + box.width);
        ASSERT_GT(left, 0) << "the view lies at the sector's edge: nothing to narrow";

        EXPECT_TRUE(view->getIsPrepareDraw(++frame));
        CView::CPreparedColors prepared;
        view->prepareDrawImage(c.image, false, prepared);
        auto sector = makeSector(c.column, 0);
        TilingBlitLog log;
        sector->setBlitObserver(&log);
        view->drawImage(*sector, c.image, false, prepared, CPointInt{left, 0}, view->getFullAreaIndex(), 1.0, true,
                        false, false);
        sector->setBlitObserver(nullptr);
        ASSERT_FALSE(log.blits.empty());

        // The reference: every tile of the grid over the whole sector, as the view drew before.
        const TilingBlitLog::Blit& any = log.blits.front();
        const int pitch = any.layer->primary.getDrawWidth(c.scale);
        ASSERT_GT(pitch, 0);
        const int sectorLeft = c.column * CSector::SectorSize;
        int first = left;
        while (first > sectorLeft)
            first -= pitch;
        auto expected = makeSector(c.column, 0);
        int gridTiles = 0;
        for (int x = first; x < sectorLeft + CSector::SectorSize; x += pitch, ++gridTiles)
            expected->getDrawingRaster().drawImageLayer(any.layer, x - sectorLeft, 0, any.clip, any.ramp, any.opacity,
                                                        any.fullStrength, any.scale);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));

        // Fewer tiles, each starting within a tile and a pixel of the part of the view the
        // sector holds.
        const int areaLeft = std::max(left, sectorLeft);
        const int areaRight = std::min(right, sectorLeft + CSector::SectorSize);
        EXPECT_LT(static_cast<int>(log.blits.size()), gridTiles);
        EXPECT_LE(static_cast<int>(log.blits.size()), (areaRight - areaLeft) / pitch + 3);
        for (const TilingBlitLog::Blit& b : log.blits) {
            const int x = b.x + sectorLeft;
            EXPECT_GT(x + 2 * pitch + 1, areaLeft) << x;
            EXPECT_LT(x - pitch - 1, areaRight) << x;
        }
        root->release();
    }
}

} // namespace
} // namespace lumo::viewtest
