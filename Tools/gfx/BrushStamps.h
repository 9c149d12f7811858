#pragma once
// The brush set from the rows of Product/Gfx/brushes.txt: every stamp byte the exact share of
// its pixel square that the brush disc covers, times 255, rounded half away from zero.
#include "GfxDescription.h"

#include <vector>

namespace lumo {
class CBrushSet;
}

namespace lumo::gfx {

struct BrushRow {
    double width = 0;
    double halfWidth = 0;
    int stampSize = 0;    // N
    int subPixelBits = 0; // B
};

long parseBrushTable(const std::vector<DescriptionLine>& lines, const std::string& source, std::vector<BrushRow>& rows);

// The area of the disc of radius r centred at the origin that lies inside [x0, x1] x [y0, y1],
// in closed form.
double discAreaInRectangle(double r, double x0, double x1, double y0, double y1);

// Appends one brush per row to the set, stamps computed.
long buildBrushSet(const std::vector<BrushRow>& rows, CBrushSet& set);

} // namespace lumo::gfx
