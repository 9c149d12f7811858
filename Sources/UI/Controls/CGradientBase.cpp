/*
 * Shades or paints a sector row by row from a three-stop vertical gradient. init turns the
 * attributes into plain fields, and draw places each row at a position t within the view's full
 * height, so neighbouring sectors continue the same gradient. From t, getRowFactor gives a
 * multiplier or getRowColor a colour, both by way of threePoint, and the result goes to the runs
 * of the row that later views leave uncovered.
 */
#include "CGradientBase.h"

#include "CLinearBitmap.h"
#include "CSector.h"
#include "DoubleEpsilon.h"
#include "RasterKernels.h"
#include "RasterMath.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CGradientBase")

namespace lumo {

namespace {

// Red in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
void splitColor(int value, unsigned char rgb[3])
{
    rgb[0] = static_cast<unsigned char>((value >> 16) & 0xff);
    rgb[1] = static_cast<unsigned char>((value >> 8) & 0xff);
    rgb[2] = static_cast<unsigned char>(value & 0xff);
}

// The weights of the three points at t: the top and centre above the middle row, the centre
// and bottom below it.
double threePoint(double t, double top, double center, double bottom)
{
    // At t = 0.25 top and centre weigh one half each. At t = 0.5 the lower branch gives exactly
    // the centre, so the halves meet without a step. A t outside 0..1 extrapolates, so the callers
    // bound the result.
    if (t < 0.5)
        return top * (1.0 - 2.0 * t) + center * (2.0 * t);
    const double s = 2.0 * (t - 0.5);
    return center * (1.0 - s) + bottom * s;
}

} // namespace

CObject* CGradientBase::create()
{
    return new CGradientBase;
}

long CGradientBase::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    isRgbMode = getBoolAttribute(CString("is-rgb-mode"));
    multTop = getDoubleAttribute(CString("mult-top"));
    multCenter = getDoubleAttribute(CString("mult-center"));
    multBottom = getDoubleAttribute(CString("mult-bottom"));
    splitColor(getIntAttribute(CString("color-top")), colorTop);
    splitColor(getIntAttribute(CString("color-center")), colorCenter);
    splitColor(getIntAttribute(CString("color-bottom")), colorBottom);
    return 0;
}

int CGradientBase::getRowFactor(double t, double w) const
{
    // With a multiplier of 0.5 and w = 0.5 this is (0.5 - 1) × 0.5 + 1 = 0.75, or 49152 in fixed
    // point; w = 0 gives 65536, which changes nothing.
    const double f = std::trunc(((threePoint(t, multTop, multCenter, multBottom) - 1.0) * w + 1.0) * 65536.0);
    // Factors below 0 would wrap the bytes; NaN counts as 0.
    if (!(f > 0.0))
        return 0;
    // Compared as double before the cast, because converting a double beyond int's range is
    // undefined.
    return f >= static_cast<double>(MaxFactor) ? static_cast<int>(MaxFactor) : static_cast<int>(f);
}

void CGradientBase::getRowColor(double t, unsigned char rgb[3]) const
{
    for (int k = 0; k < 3; ++k)
        rgb[k] = raster::clampByte(raster::roundHalfAway(threePoint(t, colorTop[k], colorCenter[k], colorBottom[k])));
}

void CGradientBase::draw(const CSector& sector) const
{
    const double w = getCumulativeDrawOpacity();
    if (std::fabs(w) <= DoubleEpsilon)
        return;
    CRectangleInt area;
    if (!getSectorDrawArea(sector, getFullAreaIndex(), area))
        return;
    auto& s = const_cast<CSector&>(sector);
    const CLinearBitmap* raster = sector.getTargetRaster();
    const CRectangle& total = getLayoutRect();
    // What views drawn later paint over is left as it is.
    CRectangleInt covers[CSector::MaxCovers];
    const int coverCount = sector.getLaterCovers(covers);
    for (int j = area.y; j < area.y + area.height; ++j) {
        // j counts rows from the sector's top, so the sector's own y is added before the view's
        // top is taken off.
        const double t = (s.getArea().y + j - total.y) / total.height;
        if (isRgbMode) {
            unsigned char rgb[3];
            getRowColor(t, rgb);
            CSector::forEachUncoveredRun(covers, coverCount, j, area.x, area.x + area.width, [&](int from, int to) {
                raster::storeColourSpan(raster->pixelAt(from, j), to - from, rgb[0], rgb[1], rgb[2]);
            });
            continue;
        }
        const unsigned f = static_cast<unsigned>(getRowFactor(t, w));
        // A factor of one keeps every byte.
        if (f == 65536)
            continue;
        CSector::forEachUncoveredRun(covers, coverCount, j, area.x, area.x + area.width, [&](int from, int to) {
            raster::scaleColourSpan(raster->pixelAt(from, j), to - from, f);
        });
    }
}

} // namespace lumo
