/*
 * Clips a segment by giving each end a code of the sides it lies beyond and moving outside ends
 * onto the box edges until both codes are zero or the segment is found to miss.
 */
#include "SegmentClip.h"

#include <cmath>

namespace lumo::raster {

namespace {

constexpr int Left = 8;
constexpr int Right = 4;
constexpr int Above = 2;
constexpr int Below = 1;

int outcode(double x, double y, const ClipBox& box)
{
    int code = 0;
    if (x < box.left)
        code |= Left;
    else if (x > box.right)
        code |= Right;
    if (y < box.top)
        code |= Above;
    else if (y > box.bottom)
        code |= Below;
    return code;
}

} // namespace

// The end points are changed in place, and a false result can leave one already moved.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, const ClipBox& box)
{
    // NaN fails every comparison in outcode and would pass as inside, so it is refused here.
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
        return false;
    if (!(box.left <= box.right && box.top <= box.bottom))
        return false;
    int c0 = outcode(x0, y0, box);
    int c1 = outcode(x1, y1, box);
    // Each move puts a point exactly on an edge, so a few moves settle any segment; the bound
    // only guards against a rounding cycle.
    for (int moves = 0; (c0 | c1) != 0; ++moves) {
        // A shared bit means both ends lie beyond one edge. Past this test the other end is not
        // beyond the edge chosen below, so no divisor is zero.
        if ((c0 & c1) != 0 || moves >= 8)
            return false;
        const bool first = c0 != 0;
        const int code = first ? c0 : c1;
        double x;
        double y;
        if (code & Left) {
            x = box.left;
            // From (-10, 0) to (10, 10) with left 0: y = 0 + 10 * 10 / 20 = 5.
            y = y0 + (y1 - y0) * (box.left - x0) / (x1 - x0);
        } else if (code & Right) {
            x = box.right;
            y = y0 + (y1 - y0) * (box.right - x0) / (x1 - x0);
        } else if (code & Above) {
            y = box.top;
            x = x0 + (x1 - x0) * (box.top - y0) / (y1 - y0);
        } else {
            y = box.bottom;
            x = x0 + (x1 - x0) * (box.bottom - y0) / (y1 - y0);
        }
        if (first) {
            x0 = x;
            y0 = y;
            c0 = outcode(x0, y0, box);
        } else {
            x1 = x;
            y1 = y;
            c1 = outcode(x1, y1, box);
        }
    }
    return true;
}

} // namespace lumo::raster
