#pragma once
// Peaking biquad designs that prescribe the gain at half the sample rate from the analog
// prototype rather than forcing the reference gain there. Frequencies are normalised to the
// sample rate (0.5 is half of it), gains are linear. Each design sets all six coefficients;
// arguments outside the designs' range (G equal to G0 or GB, a band edge at or above the
// centre, a zero bandwidth) give non-finite coefficients, which the caller drops.
namespace lumo {

struct CDCDAWBiquadMagnus {
    double b0, b1, b2;
    double a0, a1, a2;

    // Reference gain G0 at 0 Hz, lower band edge fb with gain GB, centre fc with gain G.
    void cookPeakingMagnusA(double G0, double fb, double GB, double fc, double G);
    // The same arguments; also matches a second gain between the band edge and the centre, and
    // moves a centre at a quarter of the rate by the factor 0.99.
    void cookPeakingMagnusB(double G0, double fb, double GB, double fc, double G);
    // Orfanidis's parametric equaliser: reference G0, centre gain G, band-edge gain GB, centre
    // fc and bandwidth df (upper minus lower band edge).
    void cookPeakingOrfanidis(double G0, double G, double GB, double fc, double df);
};

} // namespace lumo
