#pragma once
// Shapes drawn into layer pixels for the image sets: each shape gives a signed distance (negative
// inside, in layer pixels, never more than the true distance to its edge) and a paint. A pixel
// farther than its half diagonal from every edge is wholly in or out; any other is sampled
// 16 x 16 times, so coverage is exact to 1/256 of a pixel.
#include <functional>
#include <vector>

namespace lumo::gfx {

struct Paint {
    int blue = 255, green = 255, red = 255; // shade is the blue byte for 2 bytes per pixel
    double alpha = 1;                       // scales the coverage
};

struct Shape {
    std::function<double(double, double)> distance;
    std::function<Paint(double, double)> paint;
};

// A layer being drawn: coverage and paint per pixel. A later shape paints over an earlier one
// where it covers at least as much.
class CoverageCanvas {
public:
    CoverageCanvas(int width, int height);
    void draw(const Shape& shape);
    // Four bytes per pixel, as CImageLayer::compile takes them: blue (the shade), green, red,
    // coverage rounded half away from zero.
    std::vector<unsigned char> toSource() const;
    int getWidth() const { return width; }
    int getHeight() const { return height; }

private:
    int width;
    int height;
    std::vector<double> coverage;
    std::vector<Paint> paints;
};

// Distances of the basic shapes (layer pixels; angles in degrees clockwise from straight up).
double roundedRectDistance(double x, double y, double left, double top, double w, double h, double radius);
double discDistance(double x, double y, double cx, double cy, double r);
double segmentDistance(double x, double y, double x0, double y0, double x1, double y1);
double polygonDistance(double x, double y, const std::vector<double>& points);
double sectorDistance(double x, double y, double cx, double cy, double fromDegrees, double toDegrees);

} // namespace lumo::gfx
