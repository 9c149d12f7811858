// Independent long-double designs of every type of the two product filter arrays ("std" and
// "drvfilters"), written from the design formulas rather than taken from the generators, so a
// test can hold the module's sections and output against them.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace lumo::filterref {

// One section normalised by a0: b0, b1, b2 over 1, a1, a2 (a first-order section leaves b2 and
// a2 at zero).
struct CSection {
    long double b[3] = {}, a[2] = {};
};

inline constexpr long double Pi = std::numbers::pi_v<long double>;

inline CSection normalised(long double b0, long double b1, long double b2, long double a0, long double a1,
                           long double a2)
{
    return { { b0 / a0, b1 / a0, b2 / a0 }, { a1 / a0, a2 / a0 } };
}

enum class CBwMode { Warped, Plain, GainQ };

// Cookbook low-pass (0), high-pass (1), low shelf (7) and high shelf (8), with "gain" linear.
inline std::vector<CSection> cookbook(int type, CBwMode mode, long double f, long double g, long double bw,
                                      long double fs)
{
    if (2 * f > fs)
        return {};
    const long double w0 = 2 * Pi * f / fs;
    const long double c = std::cos(w0), s = std::sin(w0), A = std::sqrt(g);
    long double alpha, beta;
    if (mode == CBwMode::GainQ) {
        alpha = s / (2 * g);
        beta = std::sqrt(A) * s / g;
    } else {
        const long double S = mode == CBwMode::Plain ? std::sinh(0.5L * std::log(2.0L) * bw)
                                                     : std::sinh(0.5L * std::log(2.0L) * bw * w0 / s);
        alpha = S * s;
        beta = 2 * std::sqrt(A) * S * s;
    }
    switch (type) {
    case 0:
        return { normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha) };
    case 1:
        return { normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha) };
    case 7:
        return { normalised(A * ((A + 1) - (A - 1) * c + beta), 2 * A * ((A - 1) - (A + 1) * c),
                            A * ((A + 1) - (A - 1) * c - beta), (A + 1) + (A - 1) * c + beta,
                            -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - beta) };
    case 8:
        return { normalised(A * ((A + 1) + (A - 1) * c + beta), -2 * A * ((A - 1) + (A + 1) * c),
                            A * ((A + 1) + (A - 1) * c - beta), (A + 1) - (A - 1) * c + beta,
                            2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - beta) };
    default:
        return {};
    }
}

// The second matching peaking variant with reference gain G0, band edge fb at gain GB and centre
// fc at gain G (frequencies relative to the sample rate).
inline CSection matchedPeaking(long double G0, long double fb, long double GB, long double fc, long double G)
{
    long double F = std::min(0.99L, 2 * fc), E = std::min(0.98L, 2 * fb);
    if (std::fabs(F - 0.5L) < 0.01L) {
        F *= 0.99L;
        E *= 0.99L;
    }
    const long double G02 = G0 * G0, G2 = G * G, GB2 = GB * GB, E2 = E * E, F2 = F * F, F4 = F2 * F2;
    const long double M = (G2 - GB2) * E2;
    const long double U = 2 * F2 * (G02 - G2) * E2;
    const long double Q = (E2 * E2 + F4) * (GB2 - G02);
    const long double O = (1 + F4) * M, L = (4 * F4 + 0.25L) * M, J = G2 * Q + GB2 * U;
    const long double G12 = (G02 * O + J) / (O + Q + U), Gm2 = (G02 * L + J) / (Q + U + L);
    const long double G1 = std::sqrt(G12);
    const long double t = std::tan(F * Pi * 0.5L), s = t * t;
    const long double K = std::sqrt((G02 - G2) / (G12 - G2));
    const long double H = 1 / ((G12 - G2) * (Gm2 - G2));
    const long double N = (G12 - Gm2) * (G02 - G2) + (G02 - Gm2) * (G12 - G2) * s * s;
    const long double S = -(G02 - G2) * 2 * s * (G12 - G2);
    const long double D = 2 * s * (G12 - G2) * (Gm2 - G2) * K;
    const long double Bn = std::sqrt((G2 * N + Gm2 * S + G0 * G1 * D) * H), An = std::sqrt((N + S + D) * H);
    return normalised(G1 * K + G0 * s + Bn, 2 * (G0 * s - G1 * K), G1 * K + G0 * s - Bn, s + K + An, 2 * (s - K),
                      s + K - An);
}

// Peaking (bandPass false) or band-pass section of the second matching variant, bw in octaves.
inline std::vector<CSection> matched(bool bandPass, long double f, long double g, long double bw, long double fs)
{
    if (2 * f > fs)
        return {};
    const long double fn = f / fs, fL = std::pow(0.5L, 0.5L * bw) * fn;
    if (bandPass)
        return { matchedPeaking(0, fL, std::sqrt(0.5L), fn, 1) };
    const long double G = std::fabs(g - 1) < 0.001L ? 0.999L : g;
    return { matchedPeaking(1, fL, std::sqrt(G), fn, G) };
}

// First-order low-pass (0) or high-pass scaled to -3 dB at f (2).
inline std::vector<CSection> firstOrder(int type, long double f, long double fs)
{
    if (2 * f > fs)
        return {};
    const long double w = 2 * Pi * f / fs, d = 2 - std::cos(w);
    const long double b = std::sqrt(d * d - 1) + 1 - d, k = b - 1;
    CSection s;
    s.a[0] = k;
    if (type == 0) {
        s.b[0] = b;
        return { s };
    }
    const long double cw = std::cos(w) * k, sw = std::sin(w) * k;
    const long double h = std::pow(10.0L, -3.0L / 20.0L) /
                          std::sqrt(((1 - b + cw) * (1 - b + cw) + sw * sw) / ((cw + 1) * (cw + 1) + sw * sw));
    s.b[0] = (1 - b) * h;
    s.b[1] = k * h;
    return { s };
}

// The sections of row `type` of array "std" or "drv" (drvfilters) for freq, gain, bw at fs.
inline std::vector<CSection> design(const std::string& array, int type, long double f, long double g,
                                    long double bw, long double fs)
{
    if (array == "std") {
        switch (type) {
        case 1: return matched(false, f, g, bw, fs);
        case 2: return cookbook(7, CBwMode::Warped, f, g, bw, fs);
        case 3: return cookbook(8, CBwMode::Warped, f, g, bw, fs);
        case 4: return cookbook(0, CBwMode::Warped, f, g, bw, fs);
        case 5: return cookbook(1, CBwMode::Warped, f, g, bw, fs);
        default: return {};
        }
    }
    // The fixed matching designs narrow the bandwidth; the 24 dB slopes are two equal sections
    // whose Q is the square root of "gain".
    const long double narrowed = bw * 0.924825L;
    std::vector<CSection> twice;
    switch (type) {
    case 1: return matched(false, f, g, narrowed, fs);
    case 2: return cookbook(7, CBwMode::Plain, f, g, bw, fs);
    case 3: return cookbook(8, CBwMode::Plain, f, g, bw, fs);
    case 4: return firstOrder(0, f, fs);
    case 5: return firstOrder(2, f, fs);
    case 6: return cookbook(0, CBwMode::GainQ, f, g, bw, fs);
    case 7: return cookbook(1, CBwMode::GainQ, f, g, bw, fs);
    case 8:
    case 9:
        twice = cookbook(type == 8 ? 0 : 1, CBwMode::GainQ, f, std::sqrt(g), bw, fs);
        if (!twice.empty())
            twice.push_back(twice.front());
        return twice;
    case 10: return matched(true, f, g, narrowed, fs);
    default: return {};
    }
}

} // namespace lumo::filterref
