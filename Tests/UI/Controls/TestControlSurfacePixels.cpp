// The surface's pixels in the window's 128-pixel sectors: its markers drawn centred on their
// points, a selected band's ring around its marker, and the sectors painted at once on two
// threads equal to the same sectors painted one after the other (painting only replays the
// queue that prepareDraw made).
#include "PixelCompare.h"
#include "TestControlSurfaceFixture.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace lumo::cstest {
namespace {

using viewtest::makeSector;

constexpr unsigned char SurfacePixelsGround = 40;

class ControlSurfacePixels : public ControlSurfaceTest {
protected:
    void SetUp() override
    {
        ControlSurfaceTest::SetUp();
        if (HasFatalFailure())
            return;
        swatchColors({{0, "CSPointOff"}, {1, "CSPoint"}});
        s = makeProductSurface();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->getDrawPoints().getCount(), 5);
        settle();
        s->prepareDraw();
    }

    // The root's two sectors with the surface painted into them, one after the other.
    std::vector<std::unique_ptr<CSector>> paintSerially()
    {
        std::vector<std::unique_ptr<CSector>> sectors;
        for (int column : {0, 1}) {
            sectors.push_back(makeSector(column, 0, SurfacePixelsGround));
            s->drawAll(*sectors.back());
        }
        return sectors;
    }
    static bool isGround(const std::vector<std::unique_ptr<CSector>>& sectors, int x, int y)
    {
        const unsigned char* p =
            sectors[static_cast<size_t>(x / CSector::SectorSize)]->getDrawingRaster().pixelAt(x % CSector::SectorSize, y);
        return p[0] == SurfacePixelsGround && p[1] == SurfacePixelsGround && p[2] == SurfacePixelsGround;
    }

    CSurfaceUnderTest* s = nullptr;
};

TEST_F(ControlSurfacePixels, AMarkerCoversItsPointAndEndsHalfItsSizeAway)
{
    // Band 5 (8000 Hz) lies alone in the second half; the fixture's marker is a 20-pixel block
    // scaled by nothing, centred on the point.
    const auto& d = s->getDrawPoints()[4];
    const auto sectors = paintSerially();
    // A point on the bottom edge has its marker's upper half in the view.
    const int x = d.pos.x, y = std::min(std::max(d.pos.y, 0), 127);
    ASSERT_GE(x - 11, 0);
    ASSERT_LT(x + 11, 256);
    for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{-10, 0}, std::pair{9, 0}})
        EXPECT_FALSE(isGround(sectors, x + dx, y + dy)) << dx << ", " << dy;
    for (const int dy : {-10, 9}) {
        if (d.pos.y + dy >= 0 && d.pos.y + dy < 128) {
            EXPECT_FALSE(isGround(sectors, x, d.pos.y + dy)) << dy;
        }
    }
    for (const auto& [dx, dy] : {std::pair{-11, 0}, std::pair{10, 0}})
        EXPECT_TRUE(isGround(sectors, x + dx, y + dy)) << dx << ", " << dy;
}

TEST_F(ControlSurfacePixels, TwoThreadsPaintWhatOnePaints)
{
    // Band 4 selected and active: its ring over its marker; the others plain.
    CControlSurfaceSelection* sel = s->getSelection();
    ASSERT_NE(sel, nullptr);
    ASSERT_EQ(sel->selectPointAt(s->getDrawPoints()[3].x, s->getDrawPoints()[3].y, false, true), 0);
    settle();
    ASSERT_TRUE(s->prepareDraw());
    const auto serial = paintSerially();
    std::vector<std::unique_ptr<CSector>> parallel;
    parallel.push_back(makeSector(0, 0, SurfacePixelsGround));
    parallel.push_back(makeSector(1, 0, SurfacePixelsGround));
    std::thread other([&] { s->drawAll(*parallel[1]); });
    s->drawAll(*parallel[0]);
    other.join();
    for (size_t i = 0; i < serial.size(); ++i)
        EXPECT_TRUE(uitest::samePixels(parallel[i]->getDrawingRaster(), serial[i]->getDrawingRaster())) << i;
    // Something was painted in both sectors: the markers of bands 4 and 5.
    for (int band : {3, 4}) {
        const auto& d = s->getDrawPoints()[band];
        const int y = std::min(std::max(d.pos.y, 0), 127);
        EXPECT_FALSE(isGround(serial, d.pos.x, y)) << band;
    }
}

} // namespace
} // namespace lumo::cstest
