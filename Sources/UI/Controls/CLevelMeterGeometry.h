#pragma once
// The lamp meter's arithmetic that depends only on sizes and values: lamps along the axis (with
// the zero lamp of zero-based meters and the partial lamp cut by the view's end), rows across
// it, the shade of the lines inside a lamp, the zone colour mix, the lamps between two values,
// and the areas a row is drawn in (normal mode: at most five; density mode: one per run of equal
// intensity). Pure functions: the view (CLevelMeter) feeds them its sizes and settings.
#include "CArray.h"

namespace lumo::levelmeter {

struct LampAxis {
    int lampCount = 1;
    int lampOffset = 0;      // shift of every lamp along the axis (zero-based meters)
    int partialLampSize = 0; // pixels of a last lamp cut by the view's end (0: none)
    double rulerStart = 0.0; // the pixel range given to the scale ruler
    double rulerEnd = 0.0;
};

struct LampAxisInput {
    double length = 0.0; // the view's size along the axis
    double origin = 0.0; // its position along the axis
    int lampSize = 1;
    bool isFlat = false;
    bool isZeroBase = false;
    bool isFlipped = false;
    bool isVertical = true;
    bool isUpdateRulerScale = true;
};

LampAxis layoutLamps(const LampAxisInput& in);

// Rows across the axis: the cell width, and per row 1 where the row is a pixel wider so that the
// rows fill the size exactly. Fewer than 2 rows take the whole (rounded) size.
int layoutRows(double across, int rows, bool isHalfLampMargin, CArray<int, 32>& widthExtra);

// Grey of each painted line of a lamp cell of `size` pixels along the shaded direction: 255
// falling towards 192, rising again after the n-th line.
void lampLineShades(int size, int lines, CArray<int, 32>& shades);

// Zone colour position e in 0..1 of a lamp at t (0..1 along the scale) with the red and yellow
// limits R and Y as positions: below 0.5 Zone1 -> Zone2, above Zone2 -> Zone3.
double zoneMix(double t, double red, double yellow, bool isZeroBase);

// Lamps from lo to hi (lamp coordinates, lamp j centred on j for lamp meters): the first and last
// lamp touched and how much of each is lit.
struct LampRange {
    int first = 0;
    double firstPart = 0.0;
    int last = 0;
    double lastPart = 0.0;
};
LampRange lampRange(double a, double b);

// One lit area of a row: lamps first..last at an intensity (0 unlit, drawn at 10 %).
struct LampArea {
    int first = 0;
    int last = 0;
    double intensity = 0.0;
};
// Normal mode: unlit below, the partial first lamp, the lit middle, the partial last lamp, unlit
// above; empty ranges are left out.
void normalAreas(const LampRange& r, int lampCount, CArray<LampArea, 32>& out);
// Density mode: runs of equal intensity (within 0.001) over lamps -1 .. lampCount, densities
// clamped to 0..1.
void densityAreas(const double* densities, int count, int lampCount, CArray<LampArea, 32>& out);

// Densities decay to a tenth per peak time.
double densityDecay(double dt, double peakTime);
// A value moving from prev to v adds 10·dt over the lamps it crossed, the end lamps by their
// lit parts; flat meters skip the first lamp of a move of more than one lamp.
void addDensity(double* densities, int lampCount, const LampRange& r, double dt, bool isFlat);

// Opacity of a lamp area: 10 % unlit to 100 % lit, times the view's opacity, a quarter disabled.
double areaOpacity(double intensity, double viewOpacity, bool isDisabled);

} // namespace lumo::levelmeter
