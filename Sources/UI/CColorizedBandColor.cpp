/*
 * Turns a band colour and an optional theme colour into a linear ramp. Inputs that match the
 * cached ones end the call early; otherwise the colour is brightened on request, its hue is added
 * to the modifier's, and the result is rounded to bytes for the ramp.
 */
#include "CColorizedBandColor.h"

#include <algorithm>
#include <cmath>

namespace lumo {

void CColorizedBandColor::optimizeColor(CColor::CColorRGB& c)
{
    const double l = std::pow(0.299 * std::pow(c.R, 2.2) + 0.587 * std::pow(c.G, 2.2) + 0.114 * std::pow(c.B, 2.2),
                              0.45454545454545453);
    // Dividing by (almost) nothing would blow every channel to 1 or to NaN: black stays black.
    if (!(l > BlackLuminance) || !std::isfinite(l))
        return;
    // A grey of 0.5 has l = 0.5 and becomes white; a red of 0.5 has l near 0.29, so its quotient
    // of about 1.73 is cut to 1.
    c.R = std::clamp(c.R / l, 0.0, 1.0);
    c.G = std::clamp(c.G / l, 0.0, 1.0);
    c.B = std::clamp(c.B / l, 0.0, 1.0);
}

void CColorizedBandColor::assign(const CColor::CColorRGB& rgb, const CColor* modifier, bool optimise)
{
    const uint32_t revision = modifier != nullptr ? modifier->getChangeSerial() : 0;
    if (isCached && modifier == cachedModifier && revision == cachedModifierRevision && optimise == cachedOptimise &&
        std::fabs(rgb.R - cachedInput.R) <= CacheEpsilon && std::fabs(rgb.G - cachedInput.G) <= CacheEpsilon &&
        std::fabs(rgb.B - cachedInput.B) <= CacheEpsilon)
        return;
    CColor::CColorRGB c = rgb;
    double opacity = 1.0;
    if (optimise)
        optimizeColor(c);
    if (modifier != nullptr) {
        CColor::CColorRGB m;
        modifier->getRGB(m, 255);
        CColor::CColorHSV hsv;
        m.convertToHSV(hsv);
        CColor::CColorHSV band;
        c.convertToHSV(band);
        // Hues of 0.75 and 0.5 add up to 1.25, which wraps to 0.25: sector 1 with f = 0.5.
        double h = hsv.H + band.H;
        // Exactly 1 stays: it lands in sector 6, which is sector 0 again.
        if (h > 1.0)
            h -= 1.0;
        // Only the band's hue is used from here on, so a grey band, with hue 0, shows the
        // modifier's own hue.
        const double s = hsv.S;
        const double v = hsv.V;
        const double i = std::floor(6.0 * h);
        const double f = 6.0 * h - i;
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        switch (static_cast<int>(i) % 6) {
        case 0: c = {v, t, p}; break;
        case 1: c = {q, v, p}; break;
        case 2: c = {p, v, t}; break;
        case 3: c = {p, q, v}; break;
        case 4: c = {t, p, v}; break;
        default: c = {v, p, q}; break;
        }
        opacity = modifier->getOpacity();
    }
    CColor::CColorRGBInt out;
    c.convertToRGBInt(out);
    color.assignLinear(out.R, out.G, out.B);
    color.setOpacity(opacity);
    cachedModifier = modifier;
    cachedModifierRevision = revision;
    cachedOptimise = optimise;
    // The colour as passed in is kept, not the brightened or rotated one, because the next call
    // compares its raw input.
    cachedInput = rgb;
    isCached = true;
}

} // namespace lumo
