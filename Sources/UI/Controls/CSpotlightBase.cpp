#include "CSpotlightBase.h"

#include "CLinearBitmap.h"
#include "CSector.h"
#include "CViewColors.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CSpotlightBase")

namespace lumo {

namespace {

// Division rounding toward minus infinity, as the blend is written.
int floorDiv(int numerator, int denominator)
{
    int q = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0)))
        --q;
    return q;
}

// The weight at distance d for k = 1.5 / radius and the strength in 1.15 fixed point.
inline int weightAt(double d, double k, double strength)
{
    constexpr double a = CSpotlightBase::A, b = CSpotlightBase::B, c = CSpotlightBase::C;
    const double L = (k * d) * (k * d);
    const double f = (a - L) / (L * L * (b + L * L) + (c * L + a));
    const double m = std::trunc(f * strength);
    // Beyond the product's brightness the weight would overshoot the light; NaN counts as 0.
    if (!(m == m))
        return 0;
    const double full = CSpotlightBase::FullWeight;
    return static_cast<int>(m < -full ? -full : (m > full ? full : m));
}

} // namespace

CObject* CSpotlightBase::create()
{
    return new CSpotlightBase;
}

long CSpotlightBase::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    brightness = getDoubleAttribute(CString("brightness"));
    spotColor = colors != nullptr ? colors->findColor(getStringAttribute(CString("color"))) : nullptr;
    useWindowSizeCenter = getBoolAttribute(CString("use-window-size-center"));
    return 0;
}

double CSpotlightBase::readLength(const char* attribute, double base) const
{
    const CString text = getStringAttribute(CString(attribute));
    if (isPercentage(text))
        return convertStringToPercents(text) * base;
    return applyScale(readNumber(text, 0.0));
}

long CSpotlightBase::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    const CRectangle window = rootViewTyped != nullptr ? rootViewTyped->getLayoutRect() : total;
    const CRectangle& own = getLayoutRect();
    centerX = readLength("center-x", useWindowSizeCenter ? window.width : own.width);
    centerY = readLength("center-y", useWindowSizeCenter ? window.height : own.height);
    centerX += readLength("offset-x", own.x);
    centerY += readLength("offset-y", own.y);
    radius = readLength("radius", std::max(own.width, own.height));
    return 0;
}

int CSpotlightBase::getWeight(double d) const
{
    if (!(radius > 0.0) || spotColor == nullptr)
        return 0;
    return weightAt(d, 1.5 / radius, spotColor->getOpacity() * brightness * 32768.0);
}

void CSpotlightBase::draw(const CSector& sector) const
{
    if (spotColor == nullptr || spotColor->getTable() == nullptr || !(radius > 0.0))
        return;
    CRectangleInt area;
    if (!getSectorDrawArea(sector, getFullAreaIndex(), area))
        return;
    int target[3];
    spotColor->getRGB(target[0], target[1], target[2], 255);
    auto& s = const_cast<CSector&>(sector);
    const CLinearBitmap* raster = sector.getTargetRaster();
    const CRectangle& total = getLayoutRect();
    const double k = 1.5 / radius;
    const double strength = spotColor->getOpacity() * brightness * 32768.0;
    for (int j = area.y; j < area.y + area.height; ++j) {
        const double dy = s.getArea().y + j - total.y - centerY;
        unsigned char* p = raster->pixelAt(area.x, j);
        for (int i = area.x; i < area.x + area.width; ++i, p += 4) {
            const double dx = s.getArea().x + i - total.x - centerX;
            const int m = weightAt(std::sqrt(dx * dx + dy * dy), k, strength);
            for (int c = 0; c < 3; ++c) {
                const int v = p[c] + floorDiv((target[c] - p[c]) * m, FullWeight);
                p[c] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    }
}

} // namespace lumo
