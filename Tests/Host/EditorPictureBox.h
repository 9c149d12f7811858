// A rectangle of the editor in units from the main window's top-left corner, and the pixels of
// two pictures of the editor that differ inside it.
#pragma once

#include "PixelSurface.h"

#include <cmath>
#include <cstring>

namespace dravelhost::test {

struct Box {
    double left, top, width, height;
    double centreX() const { return left + width / 2; }
    double centreY() const { return top + height / 2; }
    bool holds(int x, int y, double scale) const
    {
        return x >= std::floor(left * scale) && x < std::ceil((left + width) * scale) && y >= std::floor(top * scale) &&
               y < std::ceil((top + height) * scale);
    }
};

// Counts the pixels inside a box that differ between two pictures of one size.
inline int changedPixels(const lumo::PixelSurface& before, const lumo::PixelSurface& after, const Box& box,
                         double scale)
{
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (box.holds(x, y, scale) && std::memcmp(before.pixelAt(x, y), after.pixelAt(x, y), 3) != 0)
                ++changed;
    return changed;
}

} // namespace dravelhost::test
