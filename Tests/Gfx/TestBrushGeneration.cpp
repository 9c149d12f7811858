// The brush set made at build time: the rows of brushes.txt, exact disc coverage per stamp, and
// the closed-form area it is computed from.
#include "BrushStamps.h"
#include "CBrushSet.h"
#include "GfxTestSupport.h"

#include <cmath>

namespace lumo::gfxtest {
namespace {

constexpr double Pi = 3.14159265358979323846;

// The area by a midpoint sum over a fine grid, independent of the closed form.
double sampledArea(double r, double x0, double x1, double y0, double y1)
{
    // A million points, one at the centre of each grid cell. The cost is acceptable for the few
    // cases that have no simple expected value.
    const int n = 1000;
    double inside = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = x0 + (x1 - x0) * (i + 0.5) / n;
            const double y = y0 + (y1 - y0) * (j + 0.5) / n;
            inside += x * x + y * y < r * r ? 1 : 0;
        }
    // The share of points inside the disc times the area of the rectangle. The error comes from
    // cells cut by the circle, which is why these cases get a tolerance of 2e-3 and the exact ones
    // 1e-12.
    return inside / (1.0 * n * n) * (x1 - x0) * (y1 - y0);
}

TEST(DiscArea, ClosedFormMatchesTheGeometry)
{
    struct Case {
        const char* what;
        double r, x0, x1, y0, y1;
        double expected; // NaN: compare with sampling
    };
    const double nan = std::nan("");
    // The disc is centred on the origin in each case. The quarter has radius 2, so its area is 4
    // Pi / 4 = Pi; the square fits whole because its corners lie 1.41 from the centre and the
    // radius is 3. The touching case has its lower edge at y = -0.6, which meets the circle of
    // radius 0.6 in one point.
    const Case cases[] = {
        {"whole disc", 1.0, -2, 2, -2, 2, Pi},
        {"upper half", 1.0, -2, 2, 0, 2, Pi / 2},
        {"quarter", 2.0, 0, 5, 0, 5, Pi},
        {"outside", 1.0, 1.5, 2, -1, 1, 0},
        {"square inside", 3.0, -1, 1, -1, 1, 4},
        {"corner cut", 1.0, 0.5, 2, 0.5, 2, nan},
        {"strip through the middle", 1.2, -0.3, 0.4, -2, 2, nan},
        {"pixel of a small brush", 0.6, 0.4, 1.4, -0.6, 0.4, nan},
        {"edge touching the circle at the middle", 0.6, -0.475, 0.525, -0.6, 0.4, nan},
        {"rectangle edges on the disc's bounding box", 1.0, -1, 1, -1, 1, Pi},
        {"empty rectangle", 1.0, 0.5, 0.5, -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double area = gfx::discAreaInRectangle(c.r, c.x0, c.x1, c.y0, c.y1);
        // NaN compares unequal even to itself, so it has to be found with isnan.
        if (std::isnan(c.expected))
            EXPECT_NEAR(area, sampledArea(c.r, c.x0, c.x1, c.y0, c.y1), 2e-3);
        else
            EXPECT_NEAR(area, c.expected, 1e-12);
    }
}

// The set borrows its data, so its brushes point into bytes. Members are destroyed in reverse
// order, and bytes must stay declared before set to outlive it.
class BuiltBrushes : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = builtResource("Brushes/brushes.bs");
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(loadVia(set, bytes, Via::Borrowing), "");
    }
    Bytes bytes;
    CBrushSet set;
};

TEST_F(BuiltBrushes, HoldsTheTwelveRowsOfTheTable)
{
    // The columns are width, half width and stamp size. The doubles are compared exactly.
    const double rows[12][3] = {{1.2, 0.6, 3},   {1.5, 0.75, 3}, {1.6, 0.8, 3},   {1.8, 0.9, 3},
                                {1.9, 0.95, 3},  {2.0, 1.0, 3},  {2.25, 1.125, 4}, {2.5, 1.25, 4},
                                {2.8, 1.4, 4},   {3.15, 1.575, 5}, {3.5, 1.75, 5}, {4.4, 2.2, 6}};
    // Fatal, so the loop does not ask for brushes that are not there.
    ASSERT_EQ(set.getBrushCount(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const CBrush* b = set.getBrush(i);
        EXPECT_EQ(b->width, rows[i][0]);
        EXPECT_EQ(b->halfWidth, rows[i][1]);
        EXPECT_EQ(b->stampSize, static_cast<int>(rows[i][2]));
        // Four bits give 16 sub-pixel positions on each axis, which is 256 stamps per brush.
        EXPECT_EQ(b->subPixelBits, 4);
        EXPECT_TRUE(b->isBorrowed());
    }
    // A width between two rows gives the narrower one here, 1.5 for 1.55, and a width beyond the
    // table gives the widest brush.
    EXPECT_EQ(set.findBrush(1.55), set.getBrush(1));
    EXPECT_EQ(set.findBrush(100.0), set.getBrush(11));
}

TEST_F(BuiltBrushes, FirstStampOfTheThinnestBrush)
{
    const CBrush* b = set.getBrush(0);
    const unsigned char* stamp = b->getStamp(0, 0);
    // The nine bytes are the 3 by 3 stamp row by row. The disc sits mostly in the first pixel and
    // spills equally to the right and down: 226 + 31 + 31 = 288, against Pi * 0.6 * 0.6 * 255 =
    // 288.4 for the whole disc.
    const Bytes expected = {226, 31, 0, 31, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(stamp, stamp + 9), expected);
}

TEST_F(BuiltBrushes, EveryStampHoldsTheDiscArea)
{
    for (int i = 0; i < set.getBrushCount(); ++i) {
        const CBrush* b = set.getBrush(i);
        // Full coverage of a pixel is 255, so a stamp must add up to the disc's area times 255.
        // The limit of 1 % leaves room for rounding each pixel: about 2.9 for the thinnest brush
        // and 39 for the widest.
        const double expected = Pi * b->halfWidth * b->halfWidth * 255;
        const int n = b->stampSize;
        for (int fy = 0; fy < 16; ++fy)
            for (int fx = 0; fx < 16; ++fx) {
                const unsigned char* stamp = b->getStamp(fx, fy);
                double sum = 0;
                for (int k = 0; k < n * n; ++k)
                    sum += stamp[k];
                ASSERT_NEAR(sum, expected, expected * 0.01) << "brush " << b->width << " stamp " << fx << "," << fy;
            }
        // The disc moves right with fx: the right column gains, the left one loses.
        const unsigned char* left = b->getStamp(0, 0);
        // fx = 15 is the furthest shift, 15/16 of a pixel to the right.
        const unsigned char* right = b->getStamp(15, 0);
        EXPECT_GE(left[0], right[0]);
        EXPECT_LE(left[n - 1], right[n - 1]);
    }
}

TEST(BrushTable, RefusesRowsThatCannotMakeABrush)
{
    // Each row fails in one respect: a missing field, a word for a number, a negative width, B
    // above 8, and a stamp too small. In the last, the disc of 4.4 moved by up to 15/16 needs 5.34
    // pixels, more than the 5 it is given.
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"1.2 0.6 3", "a brush row is width, halfWidth, N and B"},
        {"1.2 0.6 three 4", "a brush row is width, halfWidth, N and B"},
        {"1.2 -0.6 3 4", "widths must be positive, N 1 to 64 and B 0 to 8"},
        {"1.2 0.6 3 9", "widths must be positive, N 1 to 64 and B 0 to 8"},
        {"4.4 2.2 5 4", "N is too small for the disc at every sub-pixel position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<gfx::DescriptionLine> lines;
        // Splitting the text into lines must succeed even for these rows, so that the error comes
        // from parseBrushTable.
        ASSERT_EQ(gfx::parseDescription(c.text, "t", lines), 0);
        std::vector<gfx::BrushRow> rows;
        EXPECT_EQ(firstLine(gfx::parseBrushTable(lines, "t", rows)), std::string("t, line 1: ") + c.problem);
    }
}

} // namespace
} // namespace lumo::gfxtest
