/*
 * Rasterises shapes into per-pixel coverage and paint, and supplies the signed distance functions
 * that shapes are made from. Shapes are drawn one after another onto a CoverageCanvas, where their
 * order decides ties, and toSource then converts the result to bytes.
 */
#include "Coverage.h"

#include <algorithm>
#include <cmath>

namespace lumo::gfx {

namespace {

constexpr int Samples = 16;
// Slightly more than half the square root of 2 (0.70711), the distance from a pixel's centre to
// its corners.
constexpr double HalfDiagonal = 0.7072;
constexpr double Pi = 3.14159265358979323846;

} // namespace

CoverageCanvas::CoverageCanvas(int w, int h)
    : width(w), height(h), coverage(static_cast<size_t>(w) * h, 0.0), paints(static_cast<size_t>(w) * h)
{
}

void CoverageCanvas::draw(const Shape& shape)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double cx = x + 0.5;
            const double cy = y + 0.5;
            const double d = shape.distance(cx, cy);
            double share;
            if (d <= -HalfDiagonal)
                share = 1;
            else if (d >= HalfDiagonal)
                share = 0;
            else {
                int inside = 0;
                // Samples lie at the centres of a 16 x 16 grid, at 1/32, 3/32 and so on up to
                // 31/32 of the pixel. With 64 of the 256 inside, the share is 0.25.
                for (int sy = 0; sy < Samples; ++sy)
                    for (int sx = 0; sx < Samples; ++sx)
                        inside += shape.distance(x + (sx + 0.5) / Samples, y + (sy + 0.5) / Samples) < 0 ? 1 : 0;
                share = static_cast<double>(inside) / (Samples * Samples);
            }
            // Without this, a shape that misses the pixel would still replace the paint wherever
            // coverage is 0.
            if (share <= 0)
                continue;
            const Paint paint = shape.paint(cx, cy);
            share *= std::clamp(paint.alpha, 0.0, 1.0);
            const size_t i = static_cast<size_t>(y) * width + x;
            // Coverage is replaced, not added up: 0.5 drawn over 0.5 stays 0.5 and takes the later
            // paint, while 0.4 over 0.5 changes nothing.
            if (share >= coverage[i]) {
                coverage[i] = share;
                paints[i] = paint;
            }
        }
}

std::vector<unsigned char> CoverageCanvas::toSource() const
{
    std::vector<unsigned char> out(coverage.size() * 4);
    auto byte = [](double v) { return static_cast<unsigned char>(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); };
    for (size_t i = 0; i < coverage.size(); ++i) {
        out[4 * i] = static_cast<unsigned char>(std::clamp(paints[i].blue, 0, 255));
        out[4 * i + 1] = static_cast<unsigned char>(std::clamp(paints[i].green, 0, 255));
        out[4 * i + 2] = static_cast<unsigned char>(std::clamp(paints[i].red, 0, 255));
        out[4 * i + 3] = byte(coverage[i] * 255);
    }
    return out;
}

double roundedRectDistance(double x, double y, double left, double top, double w, double h, double radius)
{
    // Limiting the radius to half the shorter side keeps hx and hy from going negative. A 10 x 6
    // rectangle with radius 2 has hx 3 and hy 1, and its centre gives 0 - 1 - 2 = -3.
    radius = std::clamp(radius, 0.0, std::min(w, h) / 2);
    const double hx = w / 2 - radius;
    const double hy = h / 2 - radius;
    const double qx = std::fabs(x - (left + w / 2)) - hx;
    const double qy = std::fabs(y - (top + h / 2)) - hy;
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

double discDistance(double x, double y, double cx, double cy, double r)
{
    return std::hypot(x - cx, y - cy) - r;
}

double segmentDistance(double x, double y, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    // A segment of no length is treated as its start point, which avoids a division by zero.
    const double t = length2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

double polygonDistance(double x, double y, const std::vector<double>& p)
{
    const size_t n = p.size() / 2;
    double nearest = 1e30;
    bool inside = false;
    // j trails i and starts at the last point, so the outline closes itself. With no points the
    // loop does not run and the result is 1e30, far outside.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
        nearest = std::min(nearest, segmentDistance(x, y, xi, yi, xj, yj));
        // Even-odd rule: each edge crossed to the right of the point flips inside. The first test
        // drops horizontal edges, so yj - yi is not zero, and counts a corner shared by two edges
        // consistently.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside ? -nearest : nearest;
}

double sectorDistance(double x, double y, double cx, double cy, double fromDegrees, double toDegrees)
{
    if (toDegrees - fromDegrees >= 360)
        return -1e30;
    if (toDegrees <= fromDegrees)
        return 1e30;
    // Clockwise from up in a top-down frame: direction (sin a, -cos a).
    const double a = std::atan2(x - cx, -(y - cy)) * 180 / Pi;
    // Adding 720 keeps the argument of fmod positive for start angles up to 540. For a = -90 and a
    // start of 45 it gives 585, hence 225.
    const double rel = std::fmod(a - fromDegrees + 720.0, 360.0);
    const bool inside = rel <= toDegrees - fromDegrees;
    auto rayDistance = [&](double degrees) {
        const double r = degrees * Pi / 180;
        // Each ray is a segment 10000 pixels long, so the distances hold only within that reach.
        // The wedge has no outer arc.
        return segmentDistance(x, y, cx, cy, cx + 1e4 * std::sin(r), cy - 1e4 * std::cos(r));
    };
    const double nearest = std::min(rayDistance(fromDegrees), rayDistance(toDegrees));
    return inside ? -nearest : nearest;
}

} // namespace lumo::gfx
