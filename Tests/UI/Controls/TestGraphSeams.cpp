// What the equalizer display draws, drawn sector by sector, equals the same drawn into one raster
// of the whole view: the graph's brush lines, translucent fills toward the zero line and between
// two curves, and the spectrum's translucent one-pixel line and fill. A pixel blended twice at
// the end of a 128-pixel sector would show as a seam.
#include "PixelCompare.h"
#include "RasterTestSupport.h"
#include "TestGraphFixture.h"

#include <cstring>

LUMO_SOURCE_FILE("Tests/UI/Controls/TestGraphSeams")

namespace lumo::graphtest {
namespace {

using viewtest::makeSector;

constexpr unsigned char GraphSeamsGround = 40;
constexpr int GraphSeamsWidth = 2 * CSector::SectorSize;
constexpr int GraphSeamsHeight = CSector::SectorSize;

class GraphSeams : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        ramp.assignLinear(240, 200, 40);
        // A wavy curve crossing the sector border at several slopes, and one below it.
        upper.allocinit(GraphSeamsWidth);
        lower.allocinit(GraphSeamsWidth);
        for (int i = 0; i < GraphSeamsWidth; ++i) {
            upper[i] = CPoint(i, 50.0 + 30.0 * std::sin(i / 7.0));
            lower[i] = CPoint(i, upper[i].y + 12.0 + 5.0 * std::cos(i / 5.0));
        }
    }

    // The root's two sectors drawn by draw, put side by side.
    template <class Draw>
    void bySectors(CLinearBitmap& joined, Draw&& draw)
    {
        uitest::fillWith(joined, GraphSeamsWidth, GraphSeamsHeight, 0, 0, 0);
        for (int column : {0, 1}) {
            auto sector = makeSector(column, 0, GraphSeamsGround);
            draw(*sector);
            const CLinearBitmap& part = sector->getDrawingRaster();
            for (int y = 0; y < GraphSeamsHeight; ++y)
                for (int x = 0; x < CSector::SectorSize; ++x)
                    std::memcpy(joined.pixelAt(column * CSector::SectorSize + x, y), part.pixelAt(x, y), 4);
        }
    }
    static void whole(CLinearBitmap& raster)
    {
        uitest::fillWith(raster, GraphSeamsWidth, GraphSeamsHeight, GraphSeamsGround, GraphSeamsGround,
                         GraphSeamsGround);
    }

    CColor ramp;
    CBuffer<CPoint, 48> upper, lower;
    const CRectangleInt all{0, 0, GraphSeamsWidth, GraphSeamsHeight};
};

TEST_F(GraphSeams, BrushLinesAtTheDisplaysWidths)
{
    for (const double width : {1.5, 2.25}) {
        SCOPED_TRACE(width);
        const CBrush* brush = brushes.findBrush(width);
        ASSERT_NE(brush, nullptr);
        for (const double opacity : {1.0, 0.5}) {
            SCOPED_TRACE(opacity);
            CLinearBitmap sectors, expected;
            bySectors(sectors, [&](CSector& s) { root->drawPolyLine(s, upper, brush, opacity, &ramp, 255, true); });
            whole(expected);
            expected.drawPolyLine(upper.getPtr(), GraphSeamsWidth, 0, 0, brush, all, &ramp, 255, opacity);
            EXPECT_TRUE(uitest::samePixels(sectors, expected));
        }
    }
}

TEST_F(GraphSeams, TranslucentOnePixelLinesAndFills)
{
    const double top = 0.0, height = GraphSeamsHeight, zero = 0.5;
    // The spectrum's line.
    CLinearBitmap sectors, expected;
    bySectors(sectors,
              [&](CSector& s) { root->drawPolyLineFast(s, upper, 0.5, &ramp, 255, true, false, 1.0, 0.0, true, zero); });
    whole(expected);
    expected.drawPolyLineFastPerPixel(upper.getPtr(), GraphSeamsWidth, 0, 0, all, &ramp, 255, 0.5);
    EXPECT_TRUE(uitest::samePixels(sectors, expected));

    // A band's fill toward the zero line, fading out there.
    bySectors(sectors,
              [&](CSector& s) { root->drawPolyLineFast(s, upper, 0.5, &ramp, 255, true, true, 1.0, 0.0, true, zero); });
    whole(expected);
    expected.drawPolyLineFilled(upper.getPtr(), GraphSeamsWidth, 0, 0, all, &ramp, 255, 0.5, zero * height + 1.0,
                                top, 1.0, 0.0, true, false);
    expected.drawPolyLineFilled(upper.getPtr(), GraphSeamsWidth, 0, 0, all, &ramp, 255, 0.5, (1.0 - zero) * height,
                                top + zero * height, 0.0, 1.0, true, true);
    EXPECT_TRUE(uitest::samePixels(sectors, expected));

    // A glued band's fill between its curve and the sum.
    bySectors(sectors,
              [&](CSector& s) { root->drawPolyLineFast2(s, upper, lower, 0.5, &ramp, 255, true, 1.0, 0.0, true); });
    whole(expected);
    expected.drawPolyLineFilled2(upper.getPtr(), lower.getPtr(), GraphSeamsWidth, 0, 0, all, &ramp, 255, 0.5,
                                 height + 1.0, top, 1.0, 0.0, true);
    EXPECT_TRUE(uitest::samePixels(sectors, expected));
    // Something was drawn across the border.
    EXPECT_NE(sectors.pixelAt(127, static_cast<int>(upper[127].y) + 3)[0], GraphSeamsGround);
    EXPECT_NE(sectors.pixelAt(128, static_cast<int>(upper[128].y) + 3)[0], GraphSeamsGround);
}

} // namespace
} // namespace lumo::graphtest
