// The geometry values: union and intersection with their emptiness rules, the absolute
// inequality, rounding to whole pixels through the pre-rounding, and the log text form.
#include "CPoint.h"
#include "CPointInt.h"
#include "CRectangle.h"
#include "CRectangleInt.h"
#include "CRectangleShort.h"
#include "ViewAreaSupport.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace lumo {
namespace {

using testsupport::str;

// One row of the tables for the in-place operations: the operation is called on a copy of the
// receiver with the other rectangle as argument, and the copy is compared with the expected one.
struct RectCase {
    const char* name;
    CRectangle receiver;
    CRectangle other;
    CRectangle expected;
};

// Takes the operation as a member pointer, so that union and intersection share one loop. It fits
// a method that changes its receiver and takes one const rectangle.
void expectResults(const std::vector<RectCase>& cases, void (CRectangle::*operation)(const CRectangle&))
{
    for (const RectCase& c : cases) {
        // The operation writes into its receiver, so it gets a copy and the table stays const.
        CRectangle r = c.receiver;
        (r.*operation)(c.other);
        EXPECT_TRUE(sameRect(r, c.expected)) << c.name << ": " << r;
    }
}

// The receiver is tested for emptiness before the argument: an empty receiver becomes the argument
// even when that is empty too, as in the second row. Empty means an extent below 0.00001 on either
// axis, so 0.000009 and -4 count and 0.00001 does not. In the bounding box row x spans 0..10 and
// 20..25, giving 0..25, and y spans 0..10 and -5..0, giving -5..10, hence width 25 and height 15.
TEST(Rectangle, ExpandByTakesTheBoundingBoxOrTheArgumentOfAnEmptyReceiver)
{
    expectResults({
        { "empty receiver takes a far argument", { 5, 5, 0, 0 }, { 1000, -300, 7, 9 }, { 1000, -300, 7, 9 } },
        { "empty receiver takes an empty argument", { 5, 5, 0, 3 }, { 8, 9, -2, 1 }, { 8, 9, -2, 1 } },
        { "negative extent counts as empty", { 0, 0, -4, 10 }, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { "width 0.000009 is empty", { 0, 0, 0.000009, 10 }, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { "width 0.00001 is not empty", { 0, 0, 0.00001, 10 }, { 1, 2, 3, 4 }, { 0, 0, 4, 10 } },
        { "empty argument changes nothing", { 1, 2, 3, 4 }, { -50, -50, 100, 0 }, { 1, 2, 3, 4 } },
        { "bounding box", { 0, 0, 10, 10 }, { 20, -5, 5, 5 }, { 0, -5, 25, 15 } },
        { "inside changes nothing", { 0, 0, 10, 10 }, { 2, 2, 3, 3 }, { 0, 0, 10, 10 } },
    }, &CRectangle::expandBy);
}

// Each edge of the receiver is clamped into the other's span and the extents follow from the
// clamped edges. In the first row the x edges 0 and 10 both land on 20, so the width is 0, while
// the y edges 0 and 10 become 0 and 5. The two kinds of emptiness differ: an empty other zeroes
// all four fields, position included, but an empty receiver keeps its values, even a negative
// extent.
TEST(Rectangle, ClipByClampsEdgesIntoTheOtherSpan)
{
    expectResults({
        { "disjoint keeps a zero extent on the nearest edge", { 0, 0, 10, 10 }, { 20, 0, 5, 5 }, { 20, 0, 0, 5 } },
        { "above and left", { 0, 0, 10, 10 }, { 20, 30, 5, 5 }, { 20, 30, 0, 0 } },
        { "empty other zeroes", { 3, 4, 10, 10 }, { 1, 1, 5, 0 }, { 0, 0, 0, 0 } },
        { "empty receiver stays as it was", { 3, 4, 0, 10 }, { 0, 0, 5, 5 }, { 3, 4, 0, 10 } },
        { "negative receiver stays as it was", { 3, 4, 10, -1 }, { 0, 0, 5, 5 }, { 3, 4, 10, -1 } },
        { "overlap", { 0, 0, 10, 10 }, { 5, -5, 10, 10 }, { 5, 0, 5, 5 } },
        { "inside stays", { 2, 2, 3, 3 }, { 0, 0, 10, 10 }, { 2, 2, 3, 3 } },
    }, &CRectangle::clipBy);
}

TEST(Rectangle, InequalityIsAbsoluteWithTheDoubleEpsilon)
{
    struct Case {
        double a, b;
        bool differs;
    };
    // The third pair tells an absolute comparison from a relative one: 1e-9 is tiny beside 1e6 but
    // far above the double epsilon of about 2.2e-16, so the values differ. Around zero 1e-17 lies
    // below that epsilon and 1e-15 above it.
    const Case cases[] = { { 0, 1e-17, false }, { 0, 1e-15, true }, { 1e6, 1e6 + 1e-9, true }, { 5, 5, false } };
    for (const Case& c : cases)
        for (int field = 0; field < 4; ++field) {
            // Both rectangles start equal, so the one field written below decides the result; a
            // comparison that forgot a field would fail for that index.
            CRectangle a(1, 2, 3, 4);
            CRectangle b = a;
            double* fa[] = { &a.x, &a.y, &a.width, &a.height };
            double* fb[] = { &b.x, &b.y, &b.width, &b.height };
            *fa[field] = c.a;
            *fb[field] = c.b;
            EXPECT_EQ(a != b, c.differs) << c.a << " vs " << c.b << " in field " << field;
        }
}

// Halves round away from zero, 0.005 to 0.01 and -0.005 to -0.01, and a value that rounds to zero
// loses its minus, so -0.001 prints as 0.00. Huge coordinates are held at a limit with their sign
// kept, as the 1e30 row shows.
TEST(Rectangle, TextFormHasTwoDecimalsAndNoSignForZero)
{
    struct Case {
        CRectangle r;
        const char* text;
    };
    const Case cases[] = {
        { { 12, -3.5, 640, 480.004 }, "(12.00 -3.50; 640.00 x 480.00)" },
        { { -0.001, 0.005, 0.004, -0.005 }, "(0.00 0.01; 0.00 x -0.01)" },
        { { 0, 0, 0, 0 }, "(0.00 0.00; 0.00 x 0.00)" },
        { { 1e30, -1e30, 0, 0 }, "(92000000000000000.00 -92000000000000000.00; 0.00 x 0.00)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(CString(c.r)), c.text);
}

// The clamping and emptiness rules are those of the double rectangle. In the overlap row the edges
// 5 and 15 clamp into 0..8 as 5 and 8, which leaves an extent of 3.
TEST(RectangleShort, ClipByInWholePixels)
{
    struct Case {
        const char* name;
        CRectangleShort receiver, other, expected;
    };
    const Case cases[] = {
        { "overlap", { 5, 5, 10, 10 }, { 0, 0, 8, 8 }, { 5, 5, 3, 3 } },
        { "zero-width receiver stays", { 5, 5, 0, 10 }, { 0, 0, 8, 8 }, { 5, 5, 0, 10 } },
        { "empty other zeroes", { 5, 5, 10, 10 }, { 1, 1, 0, 8 }, { 0, 0, 0, 0 } },
        { "disjoint lands on the edge", { 0, 0, 10, 10 }, { 20, 0, 5, 5 }, { 20, 0, 0, 5 } },
    };
    for (const Case& c : cases) {
        CRectangleShort r = c.receiver;
        r.clipBy(c.other);
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_EQ(r.height, c.expected.height) << c.name;
    }
}

// Position and far edge are each rounded to a tenth and then to a whole pixel, and the extent is
// their difference. For x 0.46 and width 10 the left edge goes 0.5, then 1, and the right edge
// 10.46 goes 10.5, then 11, so the width stays 10. Rounding extents by themselves would let
// neighbours that share an edge drift apart or overlap.
TEST(RectangleShort, ImportRoundRoundsEdgesNotExtents)
{
    struct Case {
        CRectangle r;
        // Plain int, so that a sum such as 15000 + EdgeLimit is compared at its full value and not
        // narrowed first.
        int x, y, width, height;
    };
    const Case cases[] = {
        { { 0.46, 0, 10, 0.44 }, 1, 0, 10, 0 },
        { { 2.449, 2.45, 1, 1 }, 2, 3, 1, 1 },
        // -2.45 + 5 is 2.5499999999999998 in doubles: its edge rounds to 3, the extent is 6.
        { { -2.45, -2.449, 5, 5 }, -3, -2, 6, 5 },
        // 0.3 + 0.3 = 0.6 in doubles: each edge rounds by itself, so the width is 1, not 0.
        { { 0.3, 0, 0.3, 0 }, 0, 0, 1, 0 },
        // Edges far outside any window are held to the limit, where every extent still fits.
        { { 1e12, -1e12, 0, 0 }, CRectangleShort::EdgeLimit, -CRectangleShort::EdgeLimit, 0, 0 },
        { { 0, -70000, 374, 85000 }, 0, -CRectangleShort::EdgeLimit, 374, 15000 + CRectangleShort::EdgeLimit },
    };
    for (const Case& c : cases) {
        CRectangleShort s;
        s.importRound(c.r);
        EXPECT_EQ(s.x, c.x) << c.r;
        EXPECT_EQ(s.y, c.y) << c.r;
        EXPECT_EQ(s.width, c.width) << c.r;
        EXPECT_EQ(s.height, c.height) << c.r;
    }
}

// The content of a scrolled list thousands of rows long, and a row of it, moved by where the
// content stands: clipped by a window's visible area they give exactly the part that shows,
// however far the content reaches beyond 16 bits.
TEST(RectangleShort, AreasBeyondSixteenBitsClipToTheirVisiblePart)
{
    // The offset must be added before the edges are held to the limit. The row at 84983 moved by
    // -84800 lands on 183, inside the window; held first, it would already have lost its place.
    struct Case {
        const char* name;
        CRectangle area;
        int offsetX, offsetY;
        CRectangleShort visible, expected;
    };
    // Where both edges lie beyond the limit on the same side, both are held there and the extent
    // becomes 0. The clip then meets an empty receiver and leaves it as it is, so those two rows
    // expect y at the limit and not at 44 or 328.
    const Case cases[] = {
        { "content scrolled far up", { 256, -60000, 374, 85000 }, 0, 0, { 256, 44, 374, 284 }, { 256, 44, 374, 284 } },
        { "content reaching far down", { 256, 44, 374, 85000 }, 0, 0, { 256, 44, 374, 284 }, { 256, 44, 374, 284 } },
        { "content of 1,930 rows", { 256, -32000, 374, 32810 }, 0, 0, { 256, 44, 374, 284 }, { 256, 44, 374, 284 } },
        { "content ending above", { 256, -90000, 374, 50000 }, 0, 0, { 256, 44, 374, 284 }, { 256, -CRectangleShort::EdgeLimit, 374, 0 } },
        { "a row near the end", { 0, 84983, 374, 17 }, 256, -84800, { 256, 44, 374, 284 }, { 256, 183, 374, 17 } },
        { "a row past the window", { 0, 84983, 374, 17 }, 256, -40000, { 256, 44, 374, 284 }, { 256, CRectangleShort::EdgeLimit, 374, 0 } },
    };
    for (const Case& c : cases) {
        CRectangleShort r;
        r.importRound(c.area, c.offsetX, c.offsetY);
        r.clipBy(c.visible);
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_EQ(r.height, c.expected.height) << c.name;
    }
}

TEST(Point, ZeroedDistanceAndPreRounding)
{
    EXPECT_TRUE(CPoint(1e-17, -1e-17).isZeroed());
    EXPECT_FALSE(CPoint(0, 1e-15).isZeroed());
    EXPECT_TRUE(CPoint().isZeroed());
    // The squares 9 and 16 sum to 25, whose root is exact in doubles, so an exact comparison is
    // fine here.
    EXPECT_EQ(CPoint().getDistanceTo(3, 4), 5.0);
    EXPECT_EQ(CPoint(-1, 1).getDistanceTo(2, 5), 5.0);

    struct Case {
        double v, expected;
    };
    // Pre-rounding keeps one decimal and takes halves away from zero. It decides the later step to
    // whole pixels: 2.449 becomes 2.4 and ends at 2, while 2.45 becomes 2.5 and ends at 3.
    const Case cases[] = { { 0.149, 0.1 }, { 0.15, 0.2 }, { -0.15, -0.2 }, { 2.449, 2.4 }, { 2.45, 2.5 } };
    // Tenths have no exact double form, hence a tolerance.
    for (const Case& c : cases)
        EXPECT_NEAR(CPoint::preroundCoord(c.v), c.expected, 1e-12) << c.v;
}

TEST(Geometry, RecordsArePlainValues)
{
    // Checked at compile time: a virtual method, a hand-written copy constructor or destructor, or
    // a member that is not trivially copyable would stop the build here. The sizes below also rule
    // out extra members and padding.
    static_assert(std::is_trivially_copyable_v<CPoint> && std::is_trivially_copyable_v<CRectangle>);
    static_assert(std::is_trivially_copyable_v<CRectangleShort> && sizeof(CRectangleShort) == 8);
    static_assert(std::is_trivially_copyable_v<CPointInt> && sizeof(CPointInt) == 8);
    static_assert(std::is_trivially_copyable_v<CRectangleInt> && sizeof(CRectangleInt) == 16);
    // A const object without an initialiser compiles only if the class gives its members starting
    // values itself; they must be zero.
    const CRectangle r;
    EXPECT_TRUE(sameRect(r, CRectangle(0, 0, 0, 0)));
    CRectangle moved(1, 2, 3, 4);
    moved.setOrigin(-5, 6);
    // Setting the size must leave the origin from the call before untouched.
    moved.setSize(7, 8);
    EXPECT_TRUE(sameRect(moved, CRectangle(-5, 6, 7, 8)));
}

} // namespace
} // namespace lumo
