// Checks an editor picture of the equalizer display with its bands as the product starts them
// (all off): the summary line flat on the 0 dB row across the measured area, and the frequency
// grid's decade lines on their columns. The geometry and the two ranges come from the command
// line (the description's numbers); the graph puts one point in each pixel column, the lowest
// frequency in the first and the highest in the last, and a level's y at
// top + (max - level) / (max - min) * height; a grid line lies on the column nearest
// left + p (width - 1), p the frequency's place on the logarithmic range.
// Usage: dravel-eq-picture-check PNG AREA_X AREA_Y AREA_W AREA_H F_LOW F_HIGH GAIN_MIN GAIN_MAX
// Prints what it found and exits 0 when everything holds, 1 otherwise.
#include "PictureCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using picturecheck::Picture;
picturecheck::Checks check;

int brightness(const Picture& picture, int x, int y)
{
    const unsigned p = picture.pixel(x, y);
    return p == 0xFFFFFFFFu ? -1 : static_cast<int>(((p >> 16) & 255u) + ((p >> 8) & 255u) + (p & 255u));
}

// The middle of the line crossing column x between rows y0 and y1 (exclusive): its brightest row
// and the rows beside it weighted by how far they stand out from the ground four rows off.
double lineCentre(const Picture& picture, int x, int y0, int y1)
{
    int peak = y0;
    for (int y = y0; y < y1; ++y)
        if (brightness(picture, x, y) > brightness(picture, x, peak))
            peak = y;
    const int ground = std::min(brightness(picture, x, peak - 4), brightness(picture, x, peak + 4));
    double sum = 0.0, weight = 0.0;
    for (int y = peak - 3; y <= peak + 3; ++y) {
        const int w = brightness(picture, x, y) - ground;
        if (w > 0) {
            sum += w * (y + 0.5);
            weight += w;
        }
    }
    return weight > 0.0 ? sum / weight : -1.0;
}

std::string hertz(double f)
{
    return std::to_string(static_cast<long>(std::lround(f))) + " Hz";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 10) {
        std::fprintf(stderr, "usage: %s PNG AREA_X AREA_Y AREA_W AREA_H F_LOW F_HIGH GAIN_MIN GAIN_MAX\n", argv[0]);
        return 2;
    }
    Picture picture;
    if (!picture.read(argv[1]))
        return 2;
    const int ax = std::atoi(argv[2]);
    const int ay = std::atoi(argv[3]);
    const int aw = std::atoi(argv[4]);
    const int ah = std::atoi(argv[5]);
    const double fLow = std::atof(argv[6]);
    const double fHigh = std::atof(argv[7]);
    const double gainMin = std::atof(argv[8]);
    const double gainMax = std::atof(argv[9]);
    if (!(aw > 1 && ah > 8 && 0.0 < fLow && fLow < fHigh && gainMin < 0.0 && 0.0 < gainMax)) {
        std::fprintf(stderr, "the area or a range is unusable\n");
        return 2;
    }
    const auto place = [&](double f) { return std::log(f / fLow) / std::log(fHigh / fLow); };

    // The summary: flat on the 0 dB row, between the default bands' points (which lie on that
    // row too, at their own frequencies). The line is looked for within a quarter of the area
    // around the row, below what the area's top corners hold.
    const double zeroRow = ay + gainMax / (gainMax - gainMin) * ah;
    const int from = std::max(ay, static_cast<int>(zeroRow - 0.25 * ah));
    const int to = std::min(ay + ah, static_cast<int>(zeroRow + 0.25 * ah));
    for (double f : {45.0, 250.0, 1000.0, 3000.0, 5000.0, 12000.0}) {
        const int x = ax + static_cast<int>(std::lround(place(f) * (aw - 1)));
        const double centre = lineCentre(picture, x, from, to);
        check(std::fabs(centre - zeroRow) <= 0.5, "summary at " + hertz(f) + " on the 0 dB row " +
                                                       std::to_string(zeroRow) + " (line centre " +
                                                       std::to_string(centre) + ")");
    }
    // The grid: a line on each decade's column, brighter than the columns two pixels away, on the
    // rows below the summary but for the gain grid's own rows.
    for (double f : {100.0, 1000.0, 10000.0}) {
        const int x = static_cast<int>(std::lround(ax + place(f) * (aw - 1)));
        int rows = 0, lit = 0;
        for (int y = static_cast<int>(zeroRow) + 4; y < ay + ah - 4; ++y, ++rows) {
            const int here = brightness(picture, x, y);
            lit += here > brightness(picture, x - 2, y) + 12 && here > brightness(picture, x + 2, y) + 12 ? 1 : 0;
        }
        check(rows > 20 && lit >= rows - 6, "grid line at " + hertz(f) + " on column " + std::to_string(x) + " (" +
                                                 std::to_string(lit) + " of " + std::to_string(rows) + " rows)");
    }
    return check.exitStatus();
}
