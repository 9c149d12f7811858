#pragma once
// How much a chain of bands may lift. A chain lifts no more at any frequency than the sum of what
// its bands ask (CAudioFilterGen::liftDB), and the emphasis equalizer plays each band before the
// amplifier stage and, its gain inverted, after it: what the stage makes where the bands cut comes
// out lifted by the sum of their cuts. Alike bands multiply, so a chain of many alike cuts would
// lift the stage's own noise far over full scale. A chain is therefore held to the most that the
// bands its editor offers can ask (its band count's default, each at an end of the gain's range):
// while its bands ask no more, every band plays as set; past it, every band's gain is drawn
// towards its neutral gain by one scale, in the log of the gain, just far enough that the sum on
// each side (the bands and their mirror) stays within the bound. One scale for all bands keeps
// the chain's shape, and a chain and its mirror, asking the same sums, draw their gains alike
// and stay each other's inverse. The stored values stay as they are.
#include "CAudioFilterGen.h"

namespace lumo {

class CAudioFilterGenArray;

// The peak of a second-order low- or high-pass of quality Q above its pass band, in dB:
// Q / sqrt(1 - 1 / (4 Q^2)) above Q = 1 / sqrt(2), none at or below (nor for what is not a number).
// The bilinear transform moves the peak, not its height.
double resonanceDB(double Q);

// g in dB when above 1; 0 otherwise (and for what is not a number).
double boostDB(double g);

// The asks of a chain's bands, summed.
struct CChainAsk {
    double own = 0.0;     // at the bands' gains
    double mirror = 0.0;  // at their inverses, as the chain that undoes them plays them
    double neutral = 0.0; // at their neutral gains: what no scale takes away

    // Adds one band's three asks; a non-finite ask (a design that yields nothing) adds nothing.
    void add(double ownDB, double mirrorDB, double neutralDB);
};

// Adds the asks of one band designed by gen from params (rate fs): at its gain (at position
// gainPosition of the values, which are written and restored), at the inverse gain, and at the
// neutral gain.
void addBandAsk(CChainAsk& ask, const CAudioFilterGen& gen, double fs, const CAudioFilterGen::CParams& params,
                int gainPosition);

// The most that `offered` bands of the array can ask: offered times the most that one band of any
// row asks, at 1 kHz and 1 octave, at either end of the gain's range (low and high, values not dB)
// or at their inverses. params names the values (their storage is scratch).
double offeredLiftBound(const CAudioFilterGenArray& rows, double fs, const CAudioFilterGen::CParams& params,
                        int gainPosition, int offered, double gainLow, double gainHigh);

// The scale s in [0, 1] that the chain's bound asks of every band: 1 while both sums lie within
// bound (dB; within 1e-9 dB, so that a chain at the bound plays as set); otherwise the largest s
// with neutral + s (sum - neutral) within bound on both sides, 0 when the neutral sum alone passes
// it. Sound because each band's ask is convex in the log of its gain about its neutral gain.
double chainLiftScale(const CChainAsk& ask, double bound);

// The gain drawn from neutral towards gain by scale, in the log: neutral (gain / neutral)^scale;
// gain itself, bit for bit, at scale 1.
double scaledGain(double gain, double neutral, double scale);

} // namespace lumo
