// A test card of every drawing primitive for people to look at, and the promise that drawing
// into a sector raster allocates nothing once warm.
#include "BrushTestSupport.h"
#include "CImageLayer.h"
#include "CImageTexture.h"
#include "CImageSet.h"
#include "CImageTextureProvider.h"
#include "CMemoryReaderStatic.h"
#include "CWriteSeqBuffer.h"
#include "CLinearBitmapDC.h"
#include "PoolAllocationHook.h"
#include "RasterTestSupport.h"
#include "SnapshotFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace lumo {
namespace {

// A ring drawn procedurally on a 2-byte page (shade rising left to right, coverage of the ring),
// with the atlas's replicated margins.
class RingPage : public CImageTextureProvider {
public:
    static constexpr int Size = 48;

    RingPage()
    {
        const int side = Size + 5;
        page.width = side;
        page.height = side;
        page.channels = 2;
        page.pixels.allocinit(side * side * 2);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int lx = std::clamp(x - 2, 0, Size - 1), ly = std::clamp(y - 2, 0, Size - 1);
                const double d = std::hypot(lx + 0.5 - Size / 2.0, ly + 0.5 - Size / 2.0);
                const double cover = std::clamp(4.0 - std::fabs(d - 17.0) * 1.5, 0.0, 1.0);
                unsigned char* p = page.pixels.getPtr() + (y * side + x) * 2;
                p[0] = static_cast<unsigned char>(lx * 255 / (Size - 1));
                p[1] = static_cast<unsigned char>(std::lround(cover * 255));
            }
        layer.textureProvider = this;
        layer.primary.scale = 1.5;
        layer.primary.width = Size;
        layer.primary.height = Size;
        layer.primary.bytesPerPixel = 2;
        layer.primary.page = 0;
        layer.primary.pageX = 2;
        layer.primary.pageY = 2;
    }
    const CImageTexture* getTexture(int index) const override { return index == 0 ? &page : nullptr; }
    void registerLayerData(CImageLayerData*) override { }

    CImageTexture page;
    CImageLayer layer;
};

// A small image set made the way the artwork tools make one: a knob (blue, green, red and
// alpha), a ring (shade and coverage), a cross (coverage only) on atlas pages, and the knob
// again as run-length rows; stored, then loaded in place like an embedded resource.
class FixtureSet {
public:
    static constexpr int Side = 48;

    FixtureSet()
    {
        CImageSet built;
        std::vector<unsigned char> source(Side * Side * 4);
        for (int kind = 0; kind < 4; ++kind) {
            for (int y = 0; y < Side; ++y)
                for (int x = 0; x < Side; ++x) {
                    const double d = std::hypot(x + 0.5 - Side / 2.0, y + 0.5 - Side / 2.0);
                    double cover;
                    if (kind == 1)
                        cover = std::clamp(4.0 - std::fabs(d - 17.0) * 1.5, 0.0, 1.0);
                    else if (kind == 2)
                        cover = (std::abs(x - y) < 4 || std::abs(x + y - Side) < 4) ? 1.0 : 0.0;
                    else
                        cover = std::clamp(21.0 - d, 0.0, 1.0);
                    unsigned char* p = &source[(y * Side + x) * 4];
                    p[0] = static_cast<unsigned char>(kind == 1 ? x * 255 / Side : 255 - y * 4);
                    p[1] = static_cast<unsigned char>(128 + (x - Side / 2) * 2);
                    p[2] = static_cast<unsigned char>(y * 5);
                    p[3] = static_cast<unsigned char>(std::lround(cover * 255));
                }
            const int bytesPerPixel = kind == 1 ? 2 : (kind == 2 ? 1 : 4);
            CImageLayer& layer = built.createImage(kind)->addLayer();
            const bool onPage = kind < 3;
            EXPECT_EQ(layer.compile(0, source.data(), Side, Side, 32, 0, 0, 0, 0, 0, bytesPerPixel, 1.5, onPage, 0), 0);
        }
        CWriteSeqBuffer out(65536);
        EXPECT_EQ(built.storeSetToStream(&out), 0);
        CBuffer<unsigned char, 48> blob;
        out.moveToBuffer(blob);
        bytes.assign(blob.getPtr(), blob.getPtr() + blob.getCapacity());
        CMemoryReaderStatic in(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_EQ(set.loadSetFromStream(&in), 0);
    }

    CImageLayer* layer(int image) { return &set.getImage(image)->getLayer(0); }

    std::vector<unsigned char> bytes; // outlives the set, which borrows from it
    CImageSet set;
};

std::vector<CPoint> circle(double cx, double cy, double r, int n)
{
    std::vector<CPoint> pts;
    for (int i = 0; i <= n; ++i)
        pts.emplace_back(cx + r * std::cos(i * 2 * M_PI / n), cy + r * std::sin(i * 2 * M_PI / n));
    return pts;
}

std::vector<CPoint> spiral(double cx, double cy, double r, int n)
{
    std::vector<CPoint> pts;
    for (int i = 0; i < n; ++i) {
        const double a = i * 0.25, rr = r * i / n;
        pts.emplace_back(cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    return pts;
}

std::vector<CPoint> zigzag(double x, double y, double w, double h, int n)
{
    std::vector<CPoint> pts;
    for (int i = 0; i <= n; ++i)
        pts.emplace_back(x + w * i / n, y + (i % 2 ? h : 0));
    return pts;
}

// Everything a sector may draw, once.
void drawEverything(CLinearBitmap& raster, const CColor& ramp, const CBrush& brush, RingPage& ring, int dx, int dy)
{
    const CRectangleInt all = raster.clipToRaster({dx, dy, 128, 128});
    raster.drawFilledRect({dx + 2, dy + 2, 30, 20}, &ramp, 200, 0.7);
    raster.drawInvertedRect({dx + 10, dy + 10, 10, 10}, 255, 255, 255, 64, 0);
    raster.drawLineH(dx + 2, dx + 60, dy + 30, 255, 128, 0, 40000);
    raster.drawLineV(dx + 64, dy + 2, dy + 60, 0, 128, 255, 65536);
    raster.drawLineFast(dx + 2, dy + 40, dx + 60, dy + 60, 255, 255, 255, 6000000);
    const auto wave = zigzag(dx + 4, dy + 70, 100, 20, 25);
    raster.drawPolyLineFast(wave.data(), static_cast<int>(wave.size()), 0, 0, all, &ramp, 255, 0.8);
    std::vector<CPoint> curve;
    for (int i = 0; i < 120; ++i)
        curve.emplace_back(i, 100 + 12 * std::sin(i * 0.1));
    raster.drawPolyLineFilled(curve.data(), 120, dx + 4, dy, all, &ramp, 180, 0.6, 28, 96, 1, 0.2, true, false);
    raster.drawPolyLineFastPerPixel(curve.data(), 120, dx + 4, dy, all, &ramp, 255, 1.0);
    const auto loop = circle(dx + 96, dy + 36, 20, 40);
    raster.drawPolyLine(loop.data(), static_cast<int>(loop.size()), 0, 0, &brush, all, &ramp, 230, 1.0);
    raster.drawImageLayer(&ring.layer, dx + 70, dy + 60, all, &ramp, 1.0, false, 1.0);
}

TEST(RasterSnapshot, TestCard)
{
    CLinearBitmapDC card;
    uitest::fillWith(card, 820, 700, 24, 24, 28);
    // Ramps: Lab at contrast 0, 0.5 and 1, then linear; two pixels per shade.
    const double contrasts[] = {0.0, 0.5, 1.0};
    for (int i = 0; i < 4; ++i) {
        CColor ramp;
        if (i < 3)
            ramp.assign(255, 128, 0, contrasts[i], 1, 0);
        else
            ramp.assignLinear(60, 160, 255);
        for (int s = 0; s < 256; ++s)
            card.drawFilledRect({10 + 2 * s, 10 + 22 * i, 2, 18}, &ramp, s, 1.0);
    }
    CColor blue;
    blue.assign(60, 160, 255, 0.5, 1, 10);
    CColor orange;
    orange.assign(255, 128, 0, 0.5, 1, 0);
    // Brush polylines of every width: a circle, a spiral and a zig-zag each.
    int column = 0;
    for (const uitest::BrushShape& shape : uitest::ProductBrushes) {
        const auto brush = uitest::makeBrush(shape.width, shape.stampSize);
        const int x = 10 + 66 * column++;
        const auto c = circle(x + 30, 130, 24, 48), s = spiral(x + 30, 200, 28, 120), z = zigzag(x + 4, 240, 52, 30, 8);
        const CRectangleInt all{0, 0, 820, 700};
        card.drawPolyLine(c.data(), static_cast<int>(c.size()), 0, 0, brush.get(), all, &orange, 255, 1.0);
        card.drawPolyLine(s.data(), static_cast<int>(s.size()), 0, 0, brush.get(), all, &blue, 230, 1.0);
        card.drawPolyLine(z.data(), static_cast<int>(z.size()), 0, 0, brush.get(), all, &orange, 200, 0.7);
    }
    // Every primitive in one sector, and the fixture layer at four scales.
    RingPage ring;
    const auto brush = uitest::makeBrush(2.25, 4);
    drawEverything(card, blue, *brush, ring, 10, 300);
    // The fixture set at four visual scales: one row per image (run-length rows at their own
    // size only).
    FixtureSet fixture;
    for (int image = 0; image < 4; ++image) {
        int x = 160;
        for (const double scale : {0.75, 1.0, 1.5, 2.0}) {
            card.drawImageLayer(fixture.layer(image), x, 300 + 72 * image, {0, 0, 820, 700}, &orange, 1.0, false,
                                image == 3 ? 1.5 : scale);
            x += image == 3 ? 44 : static_cast<int>(48 / 1.5 * scale) + 12;
        }
    }
    // Area between two curves.
    std::vector<CPoint> upper, lower;
    for (int i = 0; i < 300; ++i) {
        upper.emplace_back(i, 40 * std::sin(i * 0.03));
        lower.emplace_back(i, 20 + 25 * std::cos(i * 0.05));
    }
    card.drawPolyLineFilled2(upper.data(), lower.data(), 300, 480, 560, {0, 0, 820, 700}, &blue, 255, 1.0, 120, -60,
                             1, 0.1, true);

    PixelSurface surface(card.getWidth(), card.getHeight());
    card.blitToSurface(surface, 0, 0);
    EXPECT_TRUE(uitest::samePixels(card, surface));
    std::string error;
    EXPECT_TRUE(surface.writePng(testsupport::snapshotPath("raster", "test-card.png"), &error)) << error;
}

std::atomic<long> poolRequests{0};

void countRequest(unsigned long)
{
    poolRequests.fetch_add(1, std::memory_order_relaxed);
}

TEST(RasterAllocations, WarmSectorDrawsTakeNothingFromThePool)
{
    CColor ramp;
    ramp.assign(90, 200, 120, 0.5, 0.9, 0);
    const auto brush = uitest::makeBrush(1.5, 3);
    RingPage ring;
    CLinearBitmapDC sector;
    uitest::fillWith(sector, 128, 128, 0, 0, 0);
    drawEverything(sector, ramp, *brush, ring, 0, 0); // warm-up: the line drawer's buffer
    poolRequests = 0;
    setPoolAllocationHook(countRequest);
    for (int i = 0; i < 3; ++i)
        drawEverything(sector, ramp, *brush, ring, i * 3, i * 2);
    CLinearBitmap scratch;
    setPoolAllocationHook(nullptr);
    EXPECT_EQ(poolRequests.load(), 0);
    // The hook sees what does allocate: a layer wider than a sector takes its column block.
    poolRequests = 0;
    CLinearBitmap wide;
    uitest::fillWith(wide, 400, 100, 0, 0, 0);
    setPoolAllocationHook(countRequest);
    wide.drawImageLayer(&ring.layer, 0, 0, {0, 0, 400, 100}, &ramp, 1.0, false, 6.0);
    setPoolAllocationHook(nullptr);
    EXPECT_EQ(poolRequests.load(), 1);
}

} // namespace
} // namespace lumo
