#include "ThemeReadability.h"

#include "CColor.h"

#include <algorithm>
#include <cmath>

namespace lumo::themereadability {

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// The colour's shade as its ramp draws it, in bytes (0 to 255 per channel).
Rgb shadeOf(const CColorValues& values, int shade)
{
    CColor ramp;
    ramp.assign((values.tone >> 16) & 0xFF, (values.tone >> 8) & 0xFF, values.tone & 0xFF, values.contrast,
                values.opacity, values.brightness);
    int r = 0, g = 0, b = 0;
    ramp.getRGB(r, g, b, shade);
    return {static_cast<double>(r), static_cast<double>(g), static_cast<double>(b)};
}

Rgb over(const Rgb& top, double opacity, const Rgb& under)
{
    const double a = std::clamp(opacity, 0.0, 1.0);
    return {a * top.r + (1 - a) * under.r, a * top.g + (1 - a) * under.g, a * top.b + (1 - a) * under.b};
}

double linear(double byte)
{
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const Rgb& c)
{
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

} // namespace

double contrastRatio(const CColorValues& writing, const CColorValues& ground, const CColorValues* base)
{
    const Rgb black;
    Rgb under = black;
    if (base != nullptr)
        under = over(shadeOf(*base, GroundShade), base->opacity, black);
    const Rgb groundDrawn = over(shadeOf(ground, GroundShade), ground.opacity, under);
    const Rgb writingDrawn = over(shadeOf(writing, WritingShade), writing.opacity, groundDrawn);
    const double a = luminance(writingDrawn) + 0.05;
    const double b = luminance(groundDrawn) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

} // namespace lumo::themereadability
