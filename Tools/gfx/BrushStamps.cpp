#include "BrushStamps.h"

#include "CBrushSet.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Tools/gfx/BrushStamps")

namespace lumo::gfx {

namespace {

// The integral of sqrt(r^2 - x^2) from 0 to x, for |x| <= r.
double halfChordIntegral(double r, double x)
{
    x = std::clamp(x, -r, r);
    return 0.5 * (x * std::sqrt(std::max(0.0, r * r - x * x)) + r * r * std::asin(x / r));
}

} // namespace

double discAreaInRectangle(double r, double x0, double x1, double y0, double y1)
{
    x0 = std::max(x0, -r);
    x1 = std::min(x1, r);
    if (x1 <= x0 || y1 <= y0 || r <= 0)
        return 0;
    // The column at x covers [max(y0, -s), min(y1, s)] with s = sqrt(r^2 - x^2); between the
    // points where s meets |y0| or |y1| each end is either a constant or +-s, so each piece
    // integrates in closed form.
    std::vector<double> cuts = {x0, x1};
    for (double y : {y0, y1})
        if (std::fabs(y) < r)
            for (double sign : {-1.0, 1.0}) {
                const double x = sign * std::sqrt(r * r - y * y);
                if (x > x0 && x < x1)
                    cuts.push_back(x);
            }
    std::sort(cuts.begin(), cuts.end());
    double area = 0;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double a = cuts[i];
        const double b = cuts[i + 1];
        if (b <= a)
            continue;
        const double mid = 0.5 * (a + b);
        const double s = std::sqrt(std::max(0.0, r * r - mid * mid));
        // Equality at the middle means the edge only touches the circle there (|y| = r): the
        // arc bounds the rest of the piece.
        const bool topIsArc = s <= y1;
        const bool bottomIsArc = -s >= y0;
        const double top = topIsArc ? s : y1;
        const double bottom = bottomIsArc ? -s : y0;
        if (top <= bottom)
            continue;
        const double arc = halfChordIntegral(r, b) - halfChordIntegral(r, a);
        area += (topIsArc ? arc : y1 * (b - a)) - (bottomIsArc ? -arc : y0 * (b - a));
    }
    return area;
}

long parseBrushTable(const std::vector<DescriptionLine>& lines, const std::string& source, std::vector<BrushRow>& rows)
{
    rows.clear();
    for (const DescriptionLine& line : lines) {
        const std::vector<std::string>& t = line.tokens;
        BrushRow row;
        if (t.size() != 4 || !parseDouble(t[0], row.width) || !parseDouble(t[1], row.halfWidth) ||
            !parseInt(t[2], row.stampSize) || !parseInt(t[3], row.subPixelBits))
            return descriptionError(source, line, "a brush row is width, halfWidth, N and B");
        if (row.width <= 0 || row.halfWidth <= 0 || row.stampSize < 1 || row.stampSize > CBrush::MaxStampSize ||
            row.subPixelBits < 0 || row.subPixelBits > CBrush::MaxSubPixelBits)
            return descriptionError(source, line, "widths must be positive, N 1 to 64 and B 0 to 8");
        // Every centre position must leave the disc inside its stamp.
        if (2 * row.halfWidth + 1 > row.stampSize + 1e-9)
            return descriptionError(source, line, "N is too small for the disc at every sub-pixel position");
        rows.push_back(row);
    }
    return 0;
}

long buildBrushSet(const std::vector<BrushRow>& rows, CBrushSet& set)
{
    for (const BrushRow& row : rows) {
        auto* brush = new CBrush;
        brush->width = row.width;
        brush->halfWidth = row.halfWidth;
        brush->stampSize = row.stampSize;
        brush->subPixelBits = row.subPixelBits;
        const int n = row.stampSize;
        const int steps = 1 << row.subPixelBits;
        CBuffer<unsigned char, 48> stamps;
        stamps.allocinit(brush->getStampBytes());
        unsigned char* out = stamps.getPtr();
        for (int fy = 0; fy < steps; ++fy)
            for (int fx = 0; fx < steps; ++fx) {
                const double cx = row.halfWidth + static_cast<double>(fx) / steps;
                const double cy = row.halfWidth + static_cast<double>(fy) / steps;
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x) {
                        const double share = discAreaInRectangle(row.halfWidth, x - cx, x + 1 - cx, y - cy, y + 1 - cy);
                        // Half away from zero; the share is never negative.
                        *out++ = static_cast<unsigned char>(std::min(255.0, std::floor(share * 255 + 0.5)));
                    }
            }
        if (const long error = brush->setStamps(stamps)) {
            delete brush;
            return LUMO_ERROR_PASS(error, getFullName());
        }
        set.addBrush(brush);
    }
    return 0;
}

} // namespace lumo::gfx
