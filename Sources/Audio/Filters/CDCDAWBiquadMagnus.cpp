/*
 * Computes peaking biquads in three ways that share one plan. Each takes the analog prototype's
 * squared gain at half the sample rate, G12, then warps the centre with a tangent and solves for
 * the coefficients from squared gains. The results are not normalised, so the caller must divide
 * by a0. Nothing is checked here: a negative radicand or a zero divisor passes through as a
 * non-finite coefficient.
 */
#include "CDCDAWBiquadMagnus.h"

#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace lumo {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double Pi2 = 9.869604401089358;
constexpr double TwoPi2 = 19.739208802178716;
constexpr double Pi4 = 97.40909103400243;
constexpr double InvPi = 0.3183098861837907;
// Single-precision limits: a centre and a band edge just below half the rate.
constexpr double CentreLimit = 0.49000000953674316;
constexpr double EdgeLimit = 0.47999998927116394;

double sq(double v) { return v * v; }

} // namespace

void CDCDAWBiquadMagnus::cookPeakingMagnusA(double G0, double fb, double GB, double fc, double G)
{
    // At half the rate tan(w0 / 2) would blow up; the limit keeps it near 32. The edge limit is
    // lower still, so a clamped edge stays below a clamped centre.
    const double w0 = TwoPi * std::min(CentreLimit, fc);
    const double wb = TwoPi * std::min(EdgeLimit, fb);
    const double G02 = G0 * G0, GB2 = GB * GB, G2 = G * G;
    const double w02 = w0 * w0, wb2 = wb * wb;
    const double w04 = w02 * w02, wb4 = wb2 * wb2;
    const double X = (Pi4 + w04) * wb2 * (GB2 - G2);
    const double Y = TwoPi2 * wb2 * w02 * (G2 - G02);
    const double Z = Pi2 * (wb4 + w04) * (G02 - GB2);
    // The prototype's squared gain at w = pi. The band edge affects the coefficients only through
    // this value.
    const double G12 = (G02 * X + GB2 * Y + G2 * Z) / (X + Y + Z);
    const double G1 = std::sqrt(G12);
    const double t = std::tan(0.5 * w0);
    // This is half of w0^2 / pi, the mirror of half the rate about the centre on a logarithmic
    // scale, where the prototype also has gain G1. For fc = 0.25 it lies at 0.125 of the rate.
    const double u = std::tan(w02 * InvPi * 0.5);
    const double t2 = t * t, u2 = u * u;
    const double k = 1.0 / ((G2 - G02) * u2);
    const double T = std::sqrt((G2 - G12) * (G2 - G02));
    const double W = std::fabs(u2 * k);
    const double V = t2 * T * W;
    const double P = (2.0 * (T * W - 1.0) - t2 * (G02 - G12) * k) * t2;
    const double B = std::sqrt(P);
    const double R = std::sqrt(G12 * P + V * (2.0 * G1 * (G0 - G1) - (G02 - G12) * V * (G2 - G02) * k));
    // At 0 Hz the coefficient sums are 4 G0 V over 4 V, giving G0; at half the rate they are 4 G1
    // over 4, giving G1. R and B cancel in both, so they only shape the response in between.
    b0 = G1 + G0 * V + R;
    b1 = 2.0 * (G0 * V - G1);
    b2 = G1 + G0 * V - R;
    a0 = V + 1.0 + B;
    a1 = 2.0 * (V - 1.0);
    a2 = V + 1.0 - B;
}

void CDCDAWBiquadMagnus::cookPeakingMagnusB(double G0, double fb, double GB, double fc, double G)
{
    // F and E are fractions of half the rate, so 1 stands for half the rate and 0.5 for a quarter.
    double F = std::min(0.99, 2.0 * fc);
    double E = std::min(0.98, 2.0 * fb);
    // At a quarter of the rate the design divides by zero; it moves the centre slightly.
    if (std::fabs(F - 0.5) < 0.01) {
        // Scaling centre and edge together keeps their ratio, and so the width in octaves.
        F *= 0.99;
        E *= 0.99;
    }
    const double G02 = G0 * G0, GB2 = GB * GB, G2 = G * G;
    const double E2 = E * E, F2 = F * F;
    const double E4 = E2 * E2, F4 = F2 * F2;
    const double M = (G2 - GB2) * E2;
    const double U = 2.0 * F2 * (G02 - G2) * E2;
    const double Q = (E4 + F4) * (GB2 - G02);
    const double O = (1.0 + F4) * M;
    const double L = (4.0 * F4 + 0.25) * M;
    const double J = G2 * Q + GB2 * U;
    const double G12 = (G02 * O + J) / (O + Q + U);
    // The prototype's squared gain at a quarter of the rate. With the centre exactly there it
    // would equal G2 and make H infinite.
    const double Gm2 = (G02 * L + J) / (Q + U + L);
    const double G1 = std::sqrt(G12);
    const double t = std::tan(F * Pi * 0.5);
    const double s = t * t;
    const double K = std::sqrt((G02 - G2) / (G12 - G2));
    const double H = 1.0 / ((G12 - G2) * (Gm2 - G2));
    const double N = (G12 - Gm2) * (G02 - G2) + (G02 - Gm2) * (G12 - G2) * (s * s);
    const double S = -(G02 - G2) * 2.0 * s * (G12 - G2);
    const double D = 2.0 * s * (G12 - G2) * (Gm2 - G2) * K;
    const double Bn = std::sqrt((G2 * N + Gm2 * S + G0 * G1 * D) * H);
    const double An = std::sqrt((N + S + D) * H);
    b0 = G1 * K + G0 * s + Bn;
    b1 = 2.0 * (G0 * s - G1 * K);
    b2 = G1 * K + G0 * s - Bn;
    a0 = s + K + An;
    a1 = 2.0 * (s - K);
    a2 = s + K - An;
}

void CDCDAWBiquadMagnus::cookPeakingOrfanidis(double G0, double G, double GB, double fc, double df)
{
    const double w0 = TwoPi * fc;
    const double dw = TwoPi * df;
    const double G02 = G0 * G0, GB2 = GB * GB, G2 = G * G;
    // Absolute differences let the same formulas serve a boost and a cut.
    const double F1 = std::fabs(G2 - GB2);
    const double F2 = std::fabs(G2 - G02);
    const double F3 = std::fabs(GB2 - G02);
    const double d = sq(w0 * w0 - Pi2);
    // A weighted mean of G02 and G2 that leans towards G2 as the band widens or the centre nears
    // half the rate. With G02 = 1, GB2 = 2, G2 = 4, fc = 0.25 and df = 0.1 it is 1.285 / 1.165,
    // about 1.10.
    const double G12 = (G02 * d * F1 + G2 * Pi2 * F3 * (dw * dw)) / (d * F1 + Pi2 * F3 * (dw * dw));
    const double G1 = std::sqrt(G12);
    const double G1s = G1 * G1;
    const double F4 = std::fabs(G2 - G1s);
    const double F5 = std::fabs(GB2 - G1s);
    const double W2 = std::sqrt(F4 / F2) * sq(std::tan(0.5 * w0));
    const double DW = (1.0 + std::sqrt(F3 / F5) * W2) * std::tan(0.5 * dw);
    const double Cw = F5 * (DW * DW) - 2.0 * W2 * (std::fabs(GB2 - G0 * G1) - std::sqrt(F3 * F5));
    const double D = 2.0 * W2 * (std::fabs(G2 - G0 * G1) - std::sqrt(F2 * F4));
    const double A = std::sqrt((Cw + D) / F1);
    const double B = std::sqrt((G2 * Cw + GB2 * D) / F1);
    b0 = G1 + G0 * W2 + B;
    b1 = -2.0 * (G1 - G0 * W2);
    b2 = G1 + G0 * W2 - B;
    a0 = 1.0 + W2 + A;
    a1 = -2.0 * (1.0 - W2);
    a2 = 1.0 + W2 - A;
}

} // namespace lumo
