#pragma once
// How long a designed band may ring. A narrow band at a low frequency has its poles so close to
// the unit circle that it rings for seconds after a note; boosting or cutting, so are its zeros,
// which are the poles of the band that undoes it on the far side of an amplifier stage, where it
// rings as long on what the stage makes there. A band so wide that its design degenerates near
// half the rate rings there, on a real root near -1. The designers widen the first and narrow the
// second just enough that every root that rings (a complex pair, or a negative real root) dies
// away by 1/e within MaxBandRingSeconds; the values asked for (and stored) stay as they are.
//
// A positive real root does not ring but lags, as a wide band's lower edge far below the audio
// band must. The lag of the bands that lift is held too: a shelf's inverse after the stage lifts
// everything below its lower edge, down to 0 Hz, by its whole gain, a wide peaking band the slow
// drift about its lower edge, and what the stage makes of the notes there (its level rising and
// falling with them) comes out lifted as much, falling only as fast as that root lets it. The
// designers narrow such a band just enough that its positive real roots die away by 1/e within
// MaxBandLagSeconds.
//
// The cookbook's designs damp a root pair of (X + b) + Y z^-1 + (X - b) z^-2 (X > 0) by b: while
// the pair is complex its radius is sqrt((X - b) / (X + b)), and a larger b takes it further in;
// once the roots are real, a larger b moves one of them out towards -1 and one towards 1.
namespace lumo {

// Alike bands multiply: five bands cutting 15 dB before the stage lift what the stage makes there
// by 75 dB after it, and their tails add up to one that falls as t^4 e^(-t / T). Held to this, the
// tail of five alike bands at any drive falls below -90 dBFS within two seconds (docs/equalizer.md).
inline constexpr double MaxBandRingSeconds = 0.0625;

// How long the positive real roots of a peaking band may lag, for the same reason.
inline constexpr double MaxBandLagSeconds = 0.0625;

// How long a shelf's positive real roots may lag. A shelf's inverse lifts a drift e^(-s t) not by
// its gain but by what its transfer function gives at z = e^(-s / rate), which grows without bound
// as the lagging root's rate p nears s (to first order a root lifts by (A p - s) / (p - s) where it
// asks A). The amplifier stage's slowest drift dies at its DC removal's floor, s0 = 2 pi 1.9 Hz:
// at 0.0625 s five shelves cutting 15 dB at 20 Hz (the lowest, and the most the gain and the width
// allow) lifted it by 119 dB where they lift 0 Hz by 75. Past the five offered bands each shelf
// lags for its share (CParams::ringShare, 5 / n), and n shelves drawn to the chain's lift bound
// (76.97 dB) lift such a drift by what the bound and the share leave: the shorter the bound, the
// less five lift it, but the more 32 do, whose shares then meet the shelf's step without overshoot
// and its faster root. This bound is where the loudest of 5 to 32 alike shelves lifts the drift
// least, 87.5 dB (at every rate; six and 32 shelves, five 86.5). That is 12.5 dB past the 75 dB
// the stage's loop reckons with, left to how far a drift lies below the loudest output the loop
// reckons from and to the loop's 3 dB under the tests' silence (docs/tube-stage.md).
inline constexpr double MaxShelfLagSeconds = 0.025;

// The least decay per sample (-ln r) of a root of radius r that dies away by 1/e within
// MaxBandRingSeconds at the rate.
inline double leastRootDecay(double sampleRate)
{
    return 1.0 / (MaxBandRingSeconds * sampleRate);
}

// The least b with which a complex pair of (X + b) + Y z^-1 + (X - b) z^-2 dies away in time:
// X tanh(x), x the least decay.
double leastRootDamping(double sampleRate, double X);

// The most b with which no real root of (X + b) + Y z^-1 + (X - b) z^-2 lies at or beyond -r, r
// the radius that dies away in time: X coth(x) - Y / (2 sinh(x)).
double mostRootDamping(double sampleRate, double X, double Y);

// The most b with which no real root of (X + b) + Y z^-1 + (X - b) z^-2 lies at or beyond r, r the
// radius of a positive real root that dies away by 1/e within seconds: X coth(x) + Y / (2 sinh(x)),
// x = 1 / (seconds x the rate).
double mostLagDamping(double sampleRate, double seconds, double X, double Y);

// The decay per sample (-ln of the radius) of the slower root of c0 + c1 z^-1 + c2 z^-2 that
// rings, with isPair set when that is a complex pair and clear when it is a negative real root;
// +inf when no root rings (both real and not negative), NaN when a coefficient is not finite or
// c0 is 0; 0 or less for a root on or outside the unit circle.
double ringingRootDecay(double c0, double c1, double c2, bool& isPair);

// The decay per sample (-ln of the root) of the larger positive real root of c0 + c1 z^-1 + c2 z^-2;
// +inf when it has none, NaN when a coefficient is not finite or c0 is 0.
double laggingRootDecay(double c0, double c1, double c2);

} // namespace lumo
