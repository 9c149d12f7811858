// Checks an editor picture for the equalizer surface's band markers: the product's five default
// bands (31.25, 125, 500, 2000 and 8000 Hz, all switched off, 0 dB) on the logarithmic 20 to
// 16000 Hz axis of the measured area. Each marker is a disc of radius 5 centred on its point:
//   - its point is at x = left + (width - 1) * p, y = top + height / 2 (rounded to a pixel);
//   - the pixels 3 either side of the point have the marker's colour, those 8 away do not;
//   - every marker has the same colour, a grey (the switched-off band colour), unlike the
//     background above it;
//   - half-way between two bands there is no marker.
// Usage: dravel-surface-picture-check PNG AREA_X AREA_Y AREA_W AREA_H
// Prints what it found and exits 0 when everything holds, 1 otherwise.
#include "PictureCheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

using picturecheck::channelDistance;
using picturecheck::Picture;
picturecheck::Checks surfaceCheck;

bool isGrey(unsigned c)
{
    const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    return std::abs(r - g) <= 8 && std::abs(g - b) <= 8 && std::abs(r - b) <= 8;
}

std::string hex(unsigned c)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", c & 0xFFFFFFu);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: dravel-surface-picture-check PNG AREA_X AREA_Y AREA_W AREA_H\n");
        return 2;
    }
    Picture picture;
    if (!picture.read(argv[1]))
        return 2;
    const double left = std::atof(argv[2]), top = std::atof(argv[3]);
    const double width = std::atof(argv[4]), height = std::atof(argv[5]);

    const double bands[] = {31.25, 125.0, 500.0, 2000.0, 8000.0};
    const auto column = [&](double f) {
        const double p = std::log(f / 20.0) / std::log(16000.0 / 20.0);
        return static_cast<int>(std::lround(left + (width - 1.0) * p));
    };
    const int row = static_cast<int>(std::lround(top + 0.5 * height));
    // A pixel whose centre lies 2.5 above the point: inside the disc, clear of the summary line.
    const unsigned marker = picture.pixel(column(bands[0]), row - 3);
    surfaceCheck(isGrey(marker), "the first marker's colour " + hex(marker) + " is the switched-off grey");
    for (double f : bands) {
        const int x = column(f);
        const std::string at = std::to_string(f) + " Hz (" + std::to_string(x) + ", " + std::to_string(row) + ")";
        bool inside = true;
        for (const auto& [dx, dy] : {std::pair{-3, -3}, std::pair{2, -3}, std::pair{-1, -4}, std::pair{0, 3},
                                     std::pair{-4, 1}, std::pair{3, 1}})
            inside = inside && channelDistance(picture.pixel(x + dx, row + dy), marker) <= 12;
        surfaceCheck(inside, "the marker of " + at + " covers its point");
        bool outside = true;
        for (const auto& [dx, dy] : {std::pair{-8, -3}, std::pair{7, -3}, std::pair{0, -8}, std::pair{-1, 7}})
            outside = outside && channelDistance(picture.pixel(x + dx, row + dy), marker) > 24;
        surfaceCheck(outside, "the marker of " + at + " ends within 6 pixels of it");
    }
    for (int i = 0; i + 1 < 5; ++i) {
        const int x = (column(bands[i]) + column(bands[i + 1])) / 2;
        surfaceCheck(channelDistance(picture.pixel(x, row - 3), marker) > 24,
                     "no marker half-way between bands " + std::to_string(i + 1) + " and " + std::to_string(i + 2));
    }
    return surfaceCheck.exitStatus();
}
