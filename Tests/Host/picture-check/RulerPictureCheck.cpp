// Checks an editor picture for the equalizer's two rulers: the gain scale docked left of the
// measured area, the logarithmic frequency scale below it. The geometry comes from the command
// line (the description's numbers); what is checked follows from the ruler's tick geometry:
//   - the three main ticks of the gain scale (maximum, minimum, zero), eight pixels long and
//     ending four pixels off the area's left edge, in one colour that the three-pixel gap
//     between tick and area does not have;
//   - the two end ticks of the frequency scale, five pixels long from three pixels below the
//     area, at its first and last column;
//   - labels nearer that colour than the area's beside each scale, clear of the ticks.
// Usage: dravel-ruler-picture-check PNG AREA_X AREA_Y AREA_W AREA_H
// Prints what it found and exits 0 when everything holds, 1 otherwise.
#include "PictureCheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using picturecheck::channelDistance;
using picturecheck::Picture;
picturecheck::Checks check;

int snap(double x)
{
    return static_cast<int>(std::round(std::round(x * 10.0) * 0.1));
}

// Pixels in the rectangle (right and bottom exclusive) nearer the colour than the background:
// glyphs are smoothed, so only their cores have the label colour itself.
int countNear(const Picture& picture, unsigned colour, unsigned background, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned p = picture.pixel(x, y);
            n += p != 0xFFFFFFFFu && channelDistance(p, colour) < channelDistance(p, background) ? 1 : 0;
        }
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s PNG AREA_X AREA_Y AREA_W AREA_H\n", argv[0]);
        return 2;
    }
    Picture picture;
    if (!picture.read(argv[1]))
        return 2;
    const int ax = std::atoi(argv[2]);
    const int ay = std::atoi(argv[3]);
    const int aw = std::atoi(argv[4]);
    const int ah = std::atoi(argv[5]);

    // Gain scale: the maximum at the top row, the minimum at the bottom row, zero half-way.
    const unsigned tick = picture.pixel(ax - 4, ay);
    const int rows[3] = {ay, ay + ah - 1, snap(ay + 0.5 * (ah - 1))};
    for (int y : rows) {
        bool whole = true;
        for (int x = ax - 11; x <= ax - 4; ++x)
            whole = whole && picture.pixel(x, y) == tick;
        check(whole, "gain tick of 8 pixels at row " + std::to_string(y));
        bool gap = true;
        for (int x = ax - 3; x < ax; ++x)
            gap = gap && picture.pixel(x, y) != tick;
        check(gap, "three pixels between gain tick and area at row " + std::to_string(y));
        check(picture.pixel(ax - 12, y) != tick, "gain tick ends at its length, row " + std::to_string(y));
    }
    // Frequency scale: the ends of a logarithmic scale are labelled ticks (five pixels).
    const int below = ay + ah;
    for (int x : {ax, ax + aw - 1}) {
        bool whole = true;
        for (int y = below + 3; y <= below + 7; ++y)
            whole = whole && picture.pixel(x, y) == tick;
        check(whole, "frequency tick of 5 pixels at column " + std::to_string(x));
        check(picture.pixel(x, below + 1) != tick && picture.pixel(x, below + 2) != tick,
              "gap above the frequency tick at column " + std::to_string(x));
    }
    // Labels: glyphs in the tick colour left of the gain ticks and below the frequency ticks.
    const unsigned background = picture.pixel(ax + 5, ay + 5);
    check(background != tick, "the area differs from the ticks");
    const int leftGlyphs = countNear(picture, tick, background, 0, ay, ax - 11, ay + ah);
    check(leftGlyphs >= 10, "gain labels drawn (" + std::to_string(leftGlyphs) + " pixels)");
    const int bottomGlyphs = countNear(picture, tick, background, ax, below + 8, ax + aw, picture.image.height);
    check(bottomGlyphs >= 10, "frequency labels drawn (" + std::to_string(bottomGlyphs) + " pixels)");
    return check.exitStatus();
}
