#pragma once
// How long a designed band may ring. A narrow band at a low frequency has its poles so close to
// the unit circle that it rings for seconds after a note; boosting or cutting, so are its zeros,
// which are the poles of the band that undoes it on the far side of an amplifier stage, where it
// rings as long on what the stage makes there. A band so wide that its design degenerates near
// half the rate rings there, on a real root near -1. The designers widen the first and narrow the
// second just enough that every root that rings (a complex pair, or a negative real root) dies
// away by 1/e within MaxBandRingSeconds; the values asked for (and stored) stay as they are. A
// positive real root does not ring but lags, as a wide band's lower edge far below the audio band
// must, and is left as designed.
//
// The cookbook's designs damp a root pair of (X + b) + Y z^-1 + (X - b) z^-2 (X > 0) by b: while
// the pair is complex its radius is sqrt((X - b) / (X + b)), and a larger b takes it further in;
// once the roots are real, a larger b moves one of them out towards -1 (and one towards 1).
#include "DSPRingBound.h"

namespace lumo {

// As the tube stage's crossover band rings at most: a tail then falls 69 dB a second.
inline constexpr double MaxBandRingSeconds = MaxRingSeconds;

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

// The decay per sample (-ln of the radius) of the slower root of c0 + c1 z^-1 + c2 z^-2 that
// rings, with isPair set when that is a complex pair and clear when it is a negative real root;
// +inf when no root rings (both real and not negative), NaN when a coefficient is not finite or
// c0 is 0; 0 or less for a root on or outside the unit circle.
double ringingRootDecay(double c0, double c1, double c2, bool& isPair);

} // namespace lumo
