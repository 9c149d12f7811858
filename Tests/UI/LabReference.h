#pragma once
// A second, separately written reading of how a Lab ramp and a dynamic colour's gradient are
// built, so that the ramps the framework builds are compared with something other than
// themselves. It follows the steps literally (sRGB to linear, to XYZ over the D65 white, to Lab,
// the lightness curve per shade, and back), one shade at a time, without sharing any code with
// CColor or CDynamicColorData.
#include <array>
#include <cmath>
#include <vector>

namespace lumo::uitest {

// 256 R shades, then 256 G, then 256 B.
using ShadeTable = std::array<unsigned char, 768>;

struct Rgb {
    int r, g, b;
};

inline ShadeTable referenceLabRamp(const Rgb& base, double contrast, double brightness)
{
    const double white[3] = {95.047, 100.0, 108.883};
    auto toLinear = [](int value) {
        const double c = value / 255.0;
        if (c > 0.04045)
            return std::pow((c + 0.055) / 1.055, 2.4);
        return c / 12.92;
    };
    auto labF = [](double t) {
        if (t > 0.008856)
            return std::cbrt(t);
        return 7.787 * t + 16.0 / 116.0;
    };
    auto labFInverse = [](double f) {
        const double cube = f * f * f;
        if (cube > 0.008856)
            return cube;
        return (f - 16.0 / 116.0) / 7.787;
    };
    auto toByte = [](double linear) {
        double encoded = 12.92 * linear;
        if (linear > 0.0031308)
            encoded = 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
        encoded = encoded < 0.0 ? 0.0 : encoded > 1.0 ? 1.0 : encoded;
        return static_cast<unsigned char>(static_cast<int>(encoded * 255.0 + 0.5));
    };

    const double exponent = (2.0 - 2.0 * contrast) * (2.0 - 2.0 * contrast);
    const double lr = toLinear(base.r);
    const double lg = toLinear(base.g);
    const double lb = toLinear(base.b);
    const double fx = labF((41.24 * lr + 35.76 * lg + 18.05 * lb) / white[0]);
    const double fy = labF((21.26 * lr + 71.52 * lg + 7.22 * lb) / white[1]);
    const double fz = labF((1.93 * lr + 11.92 * lg + 95.05 * lb) / white[2]);
    const double lightness = 116.0 * fy - 16.0;
    const double aOffset = fx - fy;
    const double bOffset = fy - fz;

    ShadeTable shades{};
    for (int shade = 0; shade < 256; ++shade) {
        const double position = (shade < 8 ? 8 : shade) / 255.0;
        const double shadeLightness = std::pow(position, exponent) * (lightness + brightness);
        const double fyShade = (shadeLightness + 16.0) / 116.0;
        const double x = labFInverse(fyShade + aOffset) * white[0];
        const double y = labFInverse(fyShade) * white[1];
        const double z = labFInverse(fyShade - bOffset) * white[2];
        shades[shade] = toByte(0.032406 * x - 0.015372 * y - 0.004986 * z);
        shades[256 + shade] = toByte(-0.009689 * x + 0.018758 * y + 0.000415 * z);
        shades[512 + shade] = toByte(0.000557 * x - 0.00204 * y + 0.01057 * z);
    }
    return shades;
}

// The bytes of a tone 0xRRGGBB; an unset tone (-1) gives white.
inline Rgb toneBytes(int tone)
{
    if (tone == -1)
        return {255, 255, 255};
    return {(tone >> 16) & 0xFF, (tone >> 8) & 0xFF, tone & 0xFF};
}

// The base colours of a gradient of `steps` ramps from the first tone to the second, or through
// the second to the third when that one is set; channels rounded half away from zero.
inline std::vector<Rgb> referenceGradient(int steps, int tone, int tone2, int tone3)
{
    auto between = [](const Rgb& from, const Rgb& to, double weight) {
        auto channel = [weight](int a, int b) { return static_cast<int>(std::round(a + (b - a) * weight)); };
        return Rgb{channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b)};
    };
    std::vector<Rgb> bases;
    for (int i = 0; i < steps; ++i) {
        if (steps < 2) {
            bases.push_back(toneBytes(tone));
            continue;
        }
        const double x = static_cast<double>(i) / (steps - 1);
        if (tone3 == -1)
            bases.push_back(between(toneBytes(tone), toneBytes(tone2), x));
        else if (x < 0.5)
            bases.push_back(between(toneBytes(tone), toneBytes(tone2), 2 * x));
        else
            bases.push_back(between(toneBytes(tone2), toneBytes(tone3), 2 * (x - 0.5)));
    }
    return bases;
}

} // namespace lumo::uitest
