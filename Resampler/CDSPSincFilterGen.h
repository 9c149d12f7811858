#pragma once
// Windowed-sinc generator: a plain record its user fills in and then drives. It produces
// the half of a symmetric low-pass kernel, or a fractional-delay kernel. Sines and window
// cosines come from second-order recurrences instead of per-tap trigonometric calls.

namespace q4s {

class CDSPSincFilterGen {
public:
    enum EWindowFunctionType {
        wftKaiser = 1,
        wftOskell = 3, // the library's four-cosine window
    };

    // Rows of the four-cosine window's coefficients by whole half length.
    static constexpr int OskellFirstRow = 3;
    static constexpr int OskellLastRow = 15;
    static const double OskellCoeffs[OskellLastRow - OskellFirstRow + 1][5];

    double halfLen = 0.0;
    int tapCount = 0;
    int halfLenInt = 0;
    double fracDelay = 0.0;
    double cutoff = 0.0;  // radians per sample
    double power = -1.0;  // window exponent; negative leaves the window unchanged

    double sincCur = 0.0;
    double sincPrev = 0.0;
    double sincTwoCos = 0.0;

    int windowPos = 0;
    double winCur[4] = {};
    double winPrev[4] = {};
    double winTwoCos[4] = {};

    double beta = 0.0;
    double besselDiv = 1.0;
    double kaiserOffset = 0.0;

    double (CDSPSincFilterGen::*windowFunc)() = nullptr;

    // Prepares the window for a kernel whose taps lie at t = -halfLenInt + fracDelay + m.
    // Kaiser: params = {beta, exponent}, the exponent used only with usePower.
    // Four-cosine: no params takes the table row of halfLenInt and its exponent; explicit
    // params are {k1, k2, k3, k4, exponent} (multipliers clamped to -4 ... 4, the exponent
    // used only with usePower). Centred set-ups are not provided: false is returned, as for
    // any set-up that cannot be made.
    bool setWindow(EWindowFunctionType type, const double* params, bool usePower, bool isCentered,
        double aFracDelay);

    // Kaiser window over n = 0 ... halfLenInt, as the low-pass design uses it.
    void setKaiserHalfWindow(double aBeta, double aPower);

    double calcWindowKaiser();
    double calcWindowOskell();

    // Sign-preserving exponent: |w|^power with the sign of w; unchanged for power < 0.
    double applyPower(double w) const;

    // Taps h(0) ... h(halfLenInt) of the symmetric low-pass kernel at cutoff.
    void generateLowPassHalf(double* op);

    // tapCount taps of the fractional-delay kernel, tap j at t = j - halfLenInt + fracDelay.
    void generateFracDelay(double* op);

    // Modified Bessel function I0 by the polynomial approximations of Abramowitz and Stegun
    // (9.8.1 below 3.75, 9.8.2 from there on).
    static double besselI0(double x);
};

} // namespace q4s
