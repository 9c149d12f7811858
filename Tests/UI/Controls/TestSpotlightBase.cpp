// The global light: every pixel of a spot against the rational weight recomputed here, the
// light colour exact at the centre, the weight near e^-1 two thirds of a radius out, weights and
// bytes kept in range for strong lights and beyond the spot, nothing without a usable radius,
// and the centre, offsets and radius as shares or scaled pixels at every layout.
#include "CPalette.h"
#include "CSpotlightBase.h"
#include "GraphicSetHelpers.h"
#include "PixelCompare.h"
#include "ViewTestSupport.h"

#include <cmath>

namespace lumo::viewtest {
namespace {

using uitest::samePixels;

// Draws CSpotlightBase views into single sectors and compares the pixels with a blend computed
// independently in double precision. The fixture loads a palette holding the light colour,
// window() makes the root that uses it, spot() lays a view out under that root, and
// drawAndCompare() predicts and then draws one sector. A test therefore calls window() before
// spot(), and releases a spot before making the next one in a loop. Other tests skip the drawing
// and check only the centre and radius that layout derives from the attributes.
const char* const SpotlightSuite = "SpotlightBase";
// Three different values, so that swapped channels show up as wrong pixels.
const unsigned char Light[3] = {250, 230, 180};

// The spot's weight at distance d, in 1.15 fixed point, as the light is specified.
int expectedWeight(double d, double radius, double opacity, double brightness)
{
    // The quotient below stays close to e^-L while needing no exponential: L = 0 gives a / a = 1,
    // and L = 1 gives 10.7685 / 29.2351, about 0.3683 against 0.3679.
    const double a = 11.768513091756, b = 5.82967906616499, c = 10.6368849774454;
    // With this factor L reaches 1 at two thirds of the radius: for radius 300, distance 200 gives
    // 200 · 1.5 / 300 = 1.
    const double k = 1.5 / radius;
    const double L = std::pow(k * d, 2.0);
    // The numerator turns negative once L exceeds a, at about 2.29 radii, so the weight there is
    // slightly below zero instead of ending at zero.
    const double f = (a - L) / (L * L * (b + L * L) + (c * L + a));
    // Truncation goes toward zero, so the faint negative tail becomes 0 until it amounts to a
    // whole unit.
    const double m = std::trunc(f * (opacity * brightness * 32768.0));
    // A brightness of 3.5 would give 114688 at the centre; limited to 32768, the blend lands
    // exactly on the light colour and cannot run past it.
    return static_cast<int>(std::max(-32768.0, std::min(32768.0, m)));
}

// Holds one palette, one root and a frame counter per test. The root keeps a pointer to the
// palette member, which is why the root is released in TearDown, while the palette still exists.
class SpotlightBase : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        registerCreator(CSpotlightBase::Tag, &CSpotlightBase::create, &CView::registerHandlers);
        using namespace gfxtest;
        Writer w;
        w.i32(1).i32(2);
        // The table is planar: all shades of the first channel, then the second, then the third.
        // Every shade gets the same colour, so the result does not depend on which shade the view
        // picks.
        Bytes table(CColor::TableBytes);
        for (int shade = 0; shade < CColor::ShadeCount; ++shade)
            for (int c = 0; c < 3; ++c)
                table[c * CColor::ShadeCount + shade] = Light[c];
        // The Default table is filled with 9, far from the light colour, so a spot drawn with the
        // wrong palette entry fails the comparison.
        w.str("Default").f64(1.0).raw(Bytes(CColor::TableBytes, 9));
        w.str("SpotlightColor").f64(1.0).raw(table);
        w.i32(0);
        ASSERT_EQ(loadVia(palette, w.bytes, Via::Copying), "");
    }

    void TearDown() override
    {
        // A test that never reached window() has no root to release.
        if (root != nullptr)
            root->release();
        ViewTest::TearDown();
    }

    void window(double width, double height)
    {
        root = makeRoot("root", width, height);
        ASSERT_NE(root, nullptr);
        root->getViewColors()->setPalette(&palette);
    }

    CSpotlightBase* spot(int x, int y, int w, int h, Attrs more)
    {
        // These strings stay in named locals because the attributes take their c_str() pointers,
        // which have to remain valid until makeObject has returned.
        const std::string width = std::to_string(w), height = std::to_string(h);
        const std::string border = "L" + std::to_string(x) + " T" + std::to_string(y);
        Attrs attrs = {{"placement", "overlay"}, {"width", width.c_str()}, {"height", height.c_str()},
                       {"outer-border", border.c_str()}, {"color", "SpotlightColor"}};
        // The caller's attributes come after the defaults, so a test can name placement or width
        // again, as the window-relative spot further down does.
        attrs.insert(attrs.end(), more.begin(), more.end());
        auto* view = dynamic_cast<CSpotlightBase*>(makeObject(root, CSpotlightBase::Tag, "spot", attrs));
        EXPECT_NE(view, nullptr) << ::testing::PrintToString(lastError);
        // Centre and radius come from layout, so pending work is run before a caller reads them.
        drain(root);
        return view;
    }

    // Draws the sector over a pattern and compares every pixel with the blend recomputed here.
    void drawAndCompare(CSpotlightBase* view, double radius, double brightness, int column, int row,
                        const std::string& picture, int seed)
    {
        auto sector = makeSector(column, row);
        fillPattern(sector->getDrawingRaster(), seed);
        CLinearBitmap expected;
        // The copy is taken before drawing; pixels the loop below skips must come out exactly as
        // the pattern left them.
        copyRaster(sector->getDrawingRaster(), expected);
        const CRectangle& total = view->getLayoutRect();
        for (int y = 0; y < CSector::SectorSize; ++y)
            for (int x = 0; x < CSector::SectorSize; ++x) {
                // Sector pixels are turned into window coordinates, 128 per sector: x = 5 in
                // column 1 is window x 133.
                const double wx = column * 128 + x, wy = row * 128 + y;
                // The right and bottom edges are exclusive: a view at x 20 with width 200 covers
                // 20 to 219.
                if (radius <= 0.0 || wx < total.x || wx >= total.x + total.width || wy < total.y ||
                    wy >= total.y + total.height)
                    continue;
                const double dx = wx - total.x - view->getCenterX(), dy = wy - total.y - view->getCenterY();
                const int m = expectedWeight(std::sqrt(dx * dx + dy * dy), radius, 1.0, brightness);
                unsigned char* p = expected.pixelAt(x, y);
                for (int c = 0; c < 3; ++c) {
                    // Floor takes negative products downwards, not toward zero. With byte 200,
                    // light 180 and weight 12069 the product is -7.37, so the byte drops by 8 to
                    // 192. Beyond the spot a weight of -1 takes 1 off any byte darker than the
                    // light, which is why a byte of 0 needs the clamp below.
                    const int v = p[c] + static_cast<int>(std::floor((Light[c] - p[c]) * m / 32768.0));
                    p[c] = static_cast<unsigned char>(std::max(0, std::min(255, v)));
                }
            }
        // Each drawing gets a fresh frame number, and preparation has to succeed before drawAll.
        ASSERT_TRUE(view->getIsPrepareDraw(++frame));
        view->drawAll(*sector);
        // The blend touches three bytes only, so comparing the fourth proves that the view leaves
        // it alone.
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected, {.withFourthByte = true}));
        writeSnapshot(SpotlightSuite, picture, sector->getDrawingRaster());
    }

    CPalette palette;
    CView* root = nullptr;
    int frame = 0;
};

TEST_F(SpotlightBase, EveryPixelOfTheSpotFollowsTheRationalWeight)
{
    window(256, 256);
    struct Case {
        const char* name;
        const char* radius;
        const char* brightness;
        double radiusValue;
        double brightnessValue;
    };
    // Radius 20 in a view of 200 reaches well into the negative tail, which begins about 46 pixels
    // out. The last three rows all have to leave the pattern untouched, whether the radius is
    // zero, negative or not a number.
    const std::vector<Case> cases = {
        {"product light", "300", "1.0", 300.0, 1.0},
        {"small spot, beyond it darker bytes stay bytes", "20", "1.0", 20.0, 1.0},
        {"strong light clamps the weight", "120", "3.5", 120.0, 3.5},
        {"half strength", "80", "0.5", 80.0, 0.5},
        {"radius 0 draws nothing", "0", "1.0", 0.0, 1.0},
        {"negative radius draws nothing", "-40", "1.0", -40.0, 1.0},
        {"unreadable radius draws nothing", "wide", "1.0", 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 200 × 200 at (20, 30): over four sectors, centred on (120, 130) of the window.
        CSpotlightBase* view = spot(20, 30, 200, 200, {{"radius", c.radius}, {"brightness", c.brightness},
                                                       {"center-x", "50%"}, {"center-y", "50%"}});
        ASSERT_NE(view, nullptr);
        // 50% of the width 200: the centre is measured from the view's own corner, not from the
        // window's.
        ASSERT_DOUBLE_EQ(view->getCenterX(), 100.0);
        ASSERT_DOUBLE_EQ(view->getRadius(), c.radiusValue);
        for (int column = 0; column < 2; ++column)
            for (int row = 0; row < 2; ++row)
                drawAndCompare(view, c.radiusValue, c.brightnessValue, column, row,
                               std::string(c.name) + "-" + std::to_string(column) + std::to_string(row),
                               column * 3 + row * 11);
        view->release();
    }
}

// Odd widths and a centre between pixels: rows end in partial groups, and small spots leave
// stretches of zero weight beside weighted pixels.
TEST_F(SpotlightBase, OddSpotsBetweenPixelsFollowTheRationalWeightToTheLastPixel)
{
    window(256, 256);
    struct Case {
        const char* name;
        int x, y, width, height;
        const char* centerX;
        const char* centerY;
        const char* radius;
        double radiusValue;
        const char* brightness;
        double brightnessValue;
    };
    // The three-pixel view covers x 126 to 128, so two of its columns fall into the first sector
    // and one into the second. Its centre lies at 1.5.
    const std::vector<Case> cases = {
        {"odd view, centre between pixels", 13, 45, 137, 91, "33.3%", "61.7%", "40", 40.0, "1.0", 1.0},
        {"narrow spot beyond the view's middle", 7, 3, 121, 133, "87.1%", "12.9%", "9.5", 9.5, "1.0", 1.0},
        {"strong light off centre", 1, 1, 251, 127, "40.3%", "50.9%", "61", 61.0, "2.7", 2.7},
        {"three pixels wide", 126, 20, 3, 200, "50%", "50%", "30", 30.0, "1.0", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSpotlightBase* view = spot(c.x, c.y, c.width, c.height, {{"radius", c.radius}, {"brightness", c.brightness},
                                                                  {"center-x", c.centerX}, {"center-y", c.centerY}});
        ASSERT_NE(view, nullptr);
        ASSERT_DOUBLE_EQ(view->getRadius(), c.radiusValue);
        // Guards the table itself: 33.3% of 137 is 45.621, and a row whose centre fell on a whole
        // pixel would no longer test what this case is for.
        ASSERT_NE(view->getCenterX(), std::floor(view->getCenterX()));
        for (int column = 0; column < 2; ++column)
            for (int row = 0; row < 2; ++row)
                drawAndCompare(view, c.radiusValue, c.brightnessValue, column, row,
                               std::string(c.name) + "-" + std::to_string(column) + std::to_string(row),
                               column * 5 + row * 7 + 1);
        view->release();
    }
}

TEST_F(SpotlightBase, TheCentreTakesTheLightAndTwoThirdsOfTheRadiusOutAboutAThird)
{
    window(256, 256);
    CSpotlightBase* view = spot(20, 30, 200, 200, {{"radius", "300"}, {"brightness", "1.0"},
                                                   {"center-x", "50%"}, {"center-y", "50%"}});
    ASSERT_NE(view, nullptr);
    // At distance 0 the quotient is exactly 1, and 32768 stands for 1 in this fixed point.
    EXPECT_EQ(view->getWeight(0.0), 32768);
    EXPECT_NEAR(view->getWeight(200.0) / 32768.0, std::exp(-1.0), 0.01);
    // 0.94 · 1.5 = 1.41 and L = 1.9881, for which the quotient is about 0.137.
    EXPECT_NEAR(view->getWeight(300.0 * 0.94) / 32768.0, 0.14, 0.01);
    // 2.3 radii lies just past the change of sign, so the weight may be zero or slightly negative
    // but no longer positive.
    EXPECT_LE(view->getWeight(300.0 * 2.3), 0);
    EXPECT_GT(view->getWeight(300.0 * 2.3), -200);

    auto sector = makeSector(0, 1);
    fillPattern(sector->getDrawingRaster());
    ASSERT_TRUE(view->getIsPrepareDraw(++frame));
    view->drawAll(*sector);
    const unsigned char* centre = sector->getDrawingRaster().pixelAt(120, 130 - 128);
    EXPECT_EQ(centre[0], Light[0]);
    EXPECT_EQ(centre[1], Light[1]);
    EXPECT_EQ(centre[2], Light[2]);
}

TEST_F(SpotlightBase, CentreOffsetsAndRadiusAreSharesOrScaledPixelsAtEveryLayout)
{
    window(1000, 400);
    struct Case {
        const char* name;
        Attrs attrs;
        double centerX, centerY, radius;
    };
    // In the second row the offsets work as shares of the view's position (40, 10): 300 - 0.75 ·
    // 40 = 270 and 80 - 0.75 · 10 = 72.5. In the third the radius is half of the width 200, not of
    // the height 120. In the fourth, centre and offset add up: 12 + 12 = 24.
    const std::vector<Case> cases = {
        {"window shares", {{"use-window-size-center", "true"}, {"center-x", "30%"}, {"center-y", "20%"}},
         300.0, 80.0, 0.0},
        {"window shares with offsets", {{"use-window-size-center", "true"}, {"center-x", "30%"}, {"center-y", "20%"},
                                        {"offset-x", "-75%"}, {"offset-y", "-75%"}}, 270.0, 72.5, 0.0},
        {"view shares", {{"center-x", "30%"}, {"center-y", "50%"}, {"radius", "50%"}}, 60.0, 60.0, 100.0},
        {"pixels", {{"center-x", "12"}, {"center-y", "-3.5"}, {"offset-x", "12"}, {"radius", "300"}},
         24.0, -3.5, 300.0},
        {"unreadable", {{"center-x", "left"}, {"center-y", "x%"}, {"radius", "%"}}, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSpotlightBase* view = spot(40, 10, 200, 120, c.attrs);
        ASSERT_NE(view, nullptr);
        EXPECT_DOUBLE_EQ(view->getCenterX(), c.centerX);
        EXPECT_DOUBLE_EQ(view->getCenterY(), c.centerY);
        EXPECT_DOUBLE_EQ(view->getRadius(), c.radius);
        view->release();
    }

    // The window's size reaches a window-relative centre through the spot's own layout.
    CSpotlightBase* view = spot(40, 10, 200, 120, {{"use-window-size-center", "true"}, {"center-x", "30%"},
                                                   {"placement", "full"}, {"width", "100%"}});
    ASSERT_NE(view, nullptr);
    // With the window narrowed from 1000 to 500, 30% of it moves the centre from 300 to 150.
    ASSERT_EQ(root->setAttribute(CString("width"), CString("500"), true), 0);
    drain(root);
    EXPECT_DOUBLE_EQ(view->getCenterX(), 150.0);
}

// The weights a sector keeps from one draw to the next follow the light: moved, resized and
// given another radius, the view draws the next frame to the new geometry in every sector.
TEST_F(SpotlightBase, AMovedResizedLightDrawsItsNewWeightsNextFrame)
{
    window(256, 256);
    CSpotlightBase* view = spot(20, 30, 200, 200, {{"radius", "120"}, {"brightness", "1.0"}, {"center-x", "50%"},
                                                   {"center-y", "50%"}});
    ASSERT_NE(view, nullptr);
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 2; ++row)
            drawAndCompare(view, 120.0, 1.0, column, row, "kept-before", column + 2 * row);
    // All three changes are made before one drain, so the next frame has to pick up the new
    // radius, position and width together.
    ASSERT_EQ(view->setAttribute(CString("radius"), CString("70"), true), 0);
    ASSERT_EQ(view->setAttribute(CString("outer-border"), CString("L50 T10"), true), 0);
    ASSERT_EQ(view->setAttribute(CString("width"), CString("150"), true), 0);
    drain(root);
    ASSERT_DOUBLE_EQ(view->getRadius(), 70.0);
    // Half of the new width 150.
    ASSERT_DOUBLE_EQ(view->getCenterX(), 75.0);
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 2; ++row)
            drawAndCompare(view, 70.0, 1.0, column, row, "kept-after", 5 + column + 2 * row);
}

TEST_F(SpotlightBase, PixelLengthsFollowTheVisualScale)
{
    useScale(2.0);
    window(400, 400);
    CSpotlightBase* view = spot(40, 10, 100, 100, {{"center-x", "10"}, {"offset-x", "12"}, {"radius", "30"},
                                                   {"center-y", "25%"}});
    ASSERT_NE(view, nullptr);
    // Centre and offset are both scaled: (10 + 12) · 2 = 44.
    EXPECT_DOUBLE_EQ(view->getCenterX(), 44.0);
    EXPECT_DOUBLE_EQ(view->getRadius(), 60.0);
    // A share of a scaled size is not scaled again.
    EXPECT_DOUBLE_EQ(view->getCenterY(), view->getLayoutRect().height * 0.25);
}

} // namespace
} // namespace lumo::viewtest
