// The panel gradient over patterned pixels, every pixel against the three-point factor or
// colour recomputed here: draw opacity 0 and the pull toward 1, saturation, the RGB mode's
// rounding, missing and negative factors, and a view spread over four sectors.
#include "CGradientBase.h"
#include "DoubleEpsilon.h"
#include "PixelCompare.h"
#include "ViewTestSupport.h"

#include <cmath>

namespace lumo::viewtest {
namespace {

using uitest::samePixels;

// Handed to writeSnapshot with each picture's name.
const char* const GradientSuite = "GradientBase";

// The weight of the three points at t, as the gradient runs: top to centre above the middle
// row, centre to bottom from it.
double threePoint(double t, double top, double center, double bottom)
{
    // Each half is a plain linear blend. With top 1.0 and center 1.2, t = 0.25 gives 1.0 × 0.5 +
    // 1.2 × 0.5 = 1.1.
    if (t < 0.5)
        return top * (1.0 - 2.0 * t) + center * 2.0 * t;
    // s restarts at 0 on the middle row, so t = 0.5 gives exactly the center value and the two
    // halves meet without a step.
    const double s = 2.0 * (t - 0.5);
    return center * (1.0 - s) + bottom * s;
}

// What the view is expected to use, kept apart from the attributes it is given. Only one group
// counts at a time: the colours when rgb is set, the three factors otherwise.
struct Settings {
    double top = 1.0, center = 1.0, bottom = 1.0;
    int colorTop = 0, colorCenter = 0, colorBottom = 0;
    bool rgb = false;
};

class GradientBase : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // Registered before any gradient is made, because makeObject asks for the class by its
        // tag.
        registerCreator(CGradientBase::Tag, &CGradientBase::create, &CView::registerHandlers);
        root = makeRoot("root", 256, 256);
        ASSERT_NE(root, nullptr);
    }

    CGradientBase* gradient(const char* name, int x, int y, int w, int h, Attrs more)
    {
        // Named locals, so that the c_str() pointers placed in attrs stay valid until makeObject
        // has returned.
        const std::string width = std::to_string(w), height = std::to_string(h);
        const std::string border = "L" + std::to_string(x) + " T" + std::to_string(y);
        Attrs attrs = {{"placement", "overlay"}, {"width", width.c_str()}, {"height", height.c_str()},
                       {"outer-border", border.c_str()}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        auto* view = dynamic_cast<CGradientBase*>(makeObject(root, CGradientBase::Tag, name, attrs));
        // An ASSERT cannot be used in a function that returns a value, so a null view is handed
        // back and the callers assert on it.
        EXPECT_NE(view, nullptr) << ::testing::PrintToString(lastError);
        drain(root);
        return view;
    }

    // The sector drawn through drawAll over a pattern, and what the formulas make of it.
    void drawAndCompare(CGradientBase* view, const Settings& set, double drawOpacity, int column, int row,
                        const std::string& picture)
    {
        auto sector = makeSector(column, row);
        // The seed is 0, 1, 5 or 6 over the four sectors, so each has its own.
        fillPattern(sector->getDrawingRaster(), column * 5 + row);
        CLinearBitmap expected;
        // Copied before drawing, since drawAll changes the raster in place. Pixels outside the
        // view keep the pattern here, so painting beyond its edges fails the comparison too.
        copyRaster(sector->getDrawingRaster(), expected);
        const CRectangle& total = view->getLayoutRect();
        const int ox = column * CSector::SectorSize, oy = row * CSector::SectorSize;
        for (int y = 0; y < CSector::SectorSize; ++y)
            for (int x = 0; x < CSector::SectorSize; ++x) {
                const double wx = ox + x, wy = oy + y;
                // The right and bottom edges are exclusive: a view at x 90 with width 100 covers
                // columns 90 to 189.
                if (wx < total.x || wx >= total.x + total.width || wy < total.y || wy >= total.y + total.height)
                    continue;
                // Draw opacity 0 leaves the pixels as they were in both modes. Any other opacity
                // has no effect on the RGB mode, whose branch below never reads it.
                if (std::fabs(drawOpacity) <= DoubleEpsilon)
                    continue;
                // Taken at the row's upper edge: the first row has t = 0, and the last of 101 rows
                // has 100/101, just short of the bottom value.
                const double t = (wy - total.y) / total.height;
                unsigned char* p = expected.pixelAt(x, y);
                for (int c = 0; c < 3; ++c) {
                    if (set.rgb) {
                        // Byte 0 takes bits 16 to 23 of the colour, byte 1 bits 8 to 15 and byte 2
                        // the lowest eight.
                        const int shift = 16 - 8 * c;
                        const double v = threePoint(t, (set.colorTop >> shift) & 255, (set.colorCenter >> shift) & 255,
                                                    (set.colorBottom >> shift) & 255);
                        p[c] = static_cast<unsigned char>(std::floor(v + 0.5));
                        continue;
                    }
                    const double u = threePoint(t, set.top, set.center, set.bottom);
                    // A 16.16 fixed-point factor, pulled toward 1 by the opacity and then
                    // truncated: 1.2 at opacity 0.5 becomes 1.1, stored as 72089.
                    long long f = static_cast<long long>(std::trunc(((u - 1.0) * drawOpacity + 1.0) * 65536.0));
                    if (f < 0)
                        f = 0;
                    // The shift drops the fraction, and the cap keeps a bright pixel from
                    // wrapping: 240 at factor 1.2 gives 287, stored as 255.
                    const long long v = (p[c] * f) >> 16;
                    p[c] = static_cast<unsigned char>(v > 255 ? 255 : v);
                }
            }
        // Prepared under a new frame number before every draw.
        ASSERT_TRUE(view->getIsPrepareDraw(++frame));
        view->drawAll(*sector);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected, {.withFourthByte = true}));
        writeSnapshot(GradientSuite, picture, sector->getDrawingRaster());
    }

    CView* root = nullptr;
    int frame = 0;
};

TEST_F(GradientBase, EveryPixelFollowsTheFactorOrColourOfItsRow)
{
    struct Case {
        const char* name;
        Attrs attrs;
        Settings set;
        double drawOpacity;
    };
    // Settings defaults its factors to 1, while a view without factor attributes uses 0, so the
    // blackening case spells out its zeros.
    const std::vector<Case> cases = {
        {"panel at half opacity", {{"mult-top", "1.0"}, {"mult-center", "1.2"}, {"mult-bottom", "1.0"},
                                   {"draw-opacity", "0.5"}}, {1.0, 1.2, 1.0}, 0.5},
        {"panel at draw opacity 0", {{"mult-top", "1.0"}, {"mult-center", "1.2"}, {"mult-bottom", "1.0"},
                                     {"draw-opacity", "0"}}, {1.0, 1.2, 1.0}, 0.0},
        {"equalizer background", {{"mult-top", "1.1"}, {"mult-center", "1.0"}, {"mult-bottom", "0.7"}},
         {1.1, 1.0, 0.7}, 1.0},
        {"no factors blacken", {}, {0.0, 0.0, 0.0}, 1.0},
        {"negative factors stay black", {{"mult-top", "-2"}, {"mult-center", "-0.5"}, {"mult-bottom", "0.5"}},
         {-2.0, -0.5, 0.5}, 1.0},
        {"rgb white middle", {{"is-rgb-mode", "true"}, {"color-center", "16777215"}, {"draw-opacity", "0.3"}},
         {.colorCenter = 0xffffff, .rgb = true}, 0.3},
        {"rgb three colours", {{"is-rgb-mode", "true"}, {"color-top", "16711680"}, {"color-center", "65280"},
                               {"color-bottom", "255"}}, {.colorTop = 0xff0000, .colorCenter = 0x00ff00,
                                                          .colorBottom = 0x0000ff, .rgb = true}, 1.0},
        {"rgb at draw opacity 0", {{"is-rgb-mode", "true"}, {"color-center", "16777215"}, {"draw-opacity", "0"}},
         {.colorCenter = 0xffffff, .rgb = true}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Across the corner of four sectors, at odd places.
        CGradientBase* view = gradient("gradient", 90, 70, 100, 101, c.attrs);
        ASSERT_NE(view, nullptr);
        for (int column = 0; column < 2; ++column)
            for (int row = 0; row < 2; ++row)
                drawAndCompare(view, c.set, c.drawOpacity, column, row,
                               std::string(c.name) + "-" + std::to_string(column) + std::to_string(row));
        // The next case makes a view of the same name under the same root. A failed ASSERT inside
        // drawAndCompare leaves only that function, so this line is still reached.
        view->release();
    }
}

TEST_F(GradientBase, TheStatedRowsOfTheProductsSettings)
{
    // 100 rows from the window's top: the middle row has t = 0.5, the quarter rows 0.25 and 0.75.
    CGradientBase* panel = gradient("panel", 0, 0, 8, 100,
                                    {{"mult-top", "1.0"}, {"mult-center", "1.2"}, {"mult-bottom", "1.0"},
                                     {"draw-opacity", "0.5"}});
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getRowFactor(0.0, 0.5), 65536);                          // top row unchanged
    EXPECT_EQ(panel->getRowFactor(0.5, 0.5), static_cast<int>(1.1 * 65536.0)); // middle row × 1.1
    auto sector = makeSector(0, 0, 200);
    ASSERT_TRUE(panel->getIsPrepareDraw(++frame));
    panel->drawAll(*sector);
    EXPECT_EQ(sector->getDrawingRaster().pixelAt(3, 0)[0], 200);
    // Truncation shows here: 200 × 72089 / 65536 is just under 220, so the byte is 219.
    EXPECT_EQ(sector->getDrawingRaster().pixelAt(3, 50)[0], (200 * 72089) >> 16);
    panel->release();

    // At full draw opacity 240 × 1.2 is 288: saturated.
    CGradientBase* bright = gradient("bright", 0, 0, 8, 100, {{"mult-top", "1.0"}, {"mult-center", "1.2"},
                                                               {"mult-bottom", "1.0"}});
    ASSERT_NE(bright, nullptr);
    sector = makeSector(0, 0, 240);
    ASSERT_TRUE(bright->getIsPrepareDraw(++frame));
    bright->drawAll(*sector);
    EXPECT_EQ(sector->getDrawingRaster().pixelAt(3, 50)[1], 255);
    bright->release();

    // Top and bottom colours are left out and count as black.
    CGradientBase* rgb = gradient("rgb", 0, 0, 8, 100, {{"is-rgb-mode", "true"}, {"color-center", "16777215"}});
    ASSERT_NE(rgb, nullptr);
    sector = makeSector(0, 0, 7);
    ASSERT_TRUE(rgb->getIsPrepareDraw(++frame));
    rgb->drawAll(*sector);
    const CLinearBitmap& raster = sector->getDrawingRaster();
    // Both rows lie halfway between black and white, one in each half of the gradient.
    for (int row : {25, 75}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(raster.pixelAt(4, row)[0], 128); // 127.5 rounded up
        EXPECT_EQ(raster.pixelAt(4, row)[2], 128);
        EXPECT_EQ(raster.pixelAt(4, row)[3], 7); // the fourth byte is left alone
    }
    EXPECT_EQ(raster.pixelAt(4, 50)[1], 255);
    EXPECT_EQ(raster.pixelAt(4, 0)[0], 0);
}

} // namespace
} // namespace lumo::viewtest
