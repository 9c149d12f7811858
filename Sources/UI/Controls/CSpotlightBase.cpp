#include "CSpotlightBase.h"

#include "CLinearBitmap.h"
#include "CSector.h"
#include "CViewColors.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

LUMO_SOURCE_FILE("Sources/UI/Controls/CSpotlightBase")

namespace lumo {

namespace {

// The weight at distance d for k = 1.5 / radius and the strength in 1.15 fixed point.
inline int weightAt(double d, double k, double strength)
{
    constexpr double a = CSpotlightBase::A, b = CSpotlightBase::B, c = CSpotlightBase::C;
    const double L = (k * d) * (k * d);
    const double f = (a - L) / (L * L * (b + L * L) + (c * L + a));
    double m = std::trunc(f * strength);
    // Beyond the product's brightness the weight would overshoot the light; NaN counts as 0.
    m = m == m ? m : 0.0;
    const double full = CSpotlightBase::FullWeight;
    return static_cast<int>(m < -full ? -full : (m > full ? full : m));
}

// The weights of count pixels of a row starting dx0 from the centre across and dy down, with the
// same operations in the same order as weightAt, two pixels at a time where SSE2 is there.
void rowWeights(int* out, int count, double dx0, double dy, double k, double strength)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128d vk = _mm_set1_pd(k), vs = _mm_set1_pd(strength), vdy2 = _mm_set1_pd(dy * dy);
    const __m128d va = _mm_set1_pd(CSpotlightBase::A), vb = _mm_set1_pd(CSpotlightBase::B);
    const __m128d vc = _mm_set1_pd(CSpotlightBase::C);
    const __m128d full = _mm_set1_pd(CSpotlightBase::FullWeight), lowest = _mm_set1_pd(-CSpotlightBase::FullWeight);
    for (; i + 1 < count; i += 2) {
        const __m128d dx = _mm_add_pd(_mm_set1_pd(dx0), _mm_set_pd(i + 1, i));
        const __m128d d = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), vdy2));
        const __m128d kd = _mm_mul_pd(vk, d);
        const __m128d L = _mm_mul_pd(kd, kd);
        const __m128d L2 = _mm_mul_pd(L, L);
        const __m128d f = _mm_div_pd(_mm_sub_pd(va, L),
                                     _mm_add_pd(_mm_mul_pd(L2, _mm_add_pd(vb, L2)), _mm_add_pd(_mm_mul_pd(vc, L), va)));
        __m128d m = _mm_mul_pd(f, vs);
        // NaN counts as 0; the bounds are whole, so clamping before truncating changes nothing.
        m = _mm_and_pd(m, _mm_cmpord_pd(m, m));
        m = _mm_min_pd(_mm_max_pd(m, lowest), full);
        const __m128i w = _mm_cvttpd_epi32(m);
        out[i] = _mm_cvtsi128_si32(w);
        out[i + 1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(w, 1));
    }
#endif
    for (; i < count; ++i) {
        const double dx = dx0 + i;
        out[i] = weightAt(std::sqrt(dx * dx + dy * dy), k, strength);
    }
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
    const double left = s.getArea().x + area.x - total.x - centerX;
    // The weights of a row first, in a loop without branches the compiler can vectorise; then
    // the blend, skipping the pixels the spot does not reach.
    int weights[CSector::SectorSize];
    const int width = std::min(area.width, CSector::SectorSize);
    for (int j = area.y; j < area.y + area.height; ++j) {
        const double dy = s.getArea().y + j - total.y - centerY;
        rowWeights(weights, width, left, dy, k, strength);
        unsigned char* p = raster->pixelAt(area.x, j);
        for (int i = 0; i < width; ++i, p += 4) {
            const int m = weights[i];
            if (m == 0)
                continue;
            for (int c = 0; c < 3; ++c) {
                // >> 15 divides by 32768 rounding toward minus infinity.
                const int v = p[c] + (((target[c] - p[c]) * m) >> 15);
                p[c] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    }
}

} // namespace lumo
