#pragma once
// The Bresenham walk of the raster's one-pixel lines: the start pixel is plotted, then one pixel
// per step along the major axis (x when dy < dx, else y); the end pixel only when it lies on the
// raster's first or last column (x-major) or row (y-major).
namespace lumo::raster {

template <class Plot>
void walkLine(int x0, int y0, int x1, int y1, int width, int height, Plot&& plot)
{
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const bool xMajor = dy < dx;
    const int major = xMajor ? dx : dy;
    const int minor = xMajor ? dy : dx;
    const bool edge = xMajor ? (x1 == 0 || x1 == width - 1) : (y1 == 0 || y1 == height - 1);
    int x = x0;
    int y = y0;
    int& a = xMajor ? x : y;
    int& b = xMajor ? y : x;
    const int stepA = (xMajor ? x1 >= x0 : y1 >= y0) ? 1 : -1;
    const int stepB = (xMajor ? y1 >= y0 : x1 >= x0) ? 1 : -1;
    plot(x, y);
    int d = 2 * minor - major;
    for (int i = edge ? 0 : 1; i < major; ++i) {
        a += stepA;
        if (d >= 0) {
            b += stepB;
            d -= 2 * major;
        }
        plot(x, y);
        d += 2 * minor;
    }
}

} // namespace lumo::raster
