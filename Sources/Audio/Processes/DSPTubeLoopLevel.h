#pragma once
// How much louder (or quieter) the tube kernel's control loop makes the stage play. The loop feeds
// the output back through the crossover low-pass into the blend of the load lines; where moving
// the blend moves the shaped signal (the lines' biases, thresholds or knees differ where the blend
// rests), the loop amplifies or attenuates what is played by 1 / (1 - L) at each frequency, L being
// the loop's gain there. A bias knob moves the blend's rest to where the lines differ most, and the
// loop then turned it into a volume knob (up to 18 dB louder over the notes below the crossover's
// resonance); the lines' makeup alone cannot see that.
//
// tubeLoopLevel first keeps the loop away from the critical point at every phase, not only on the
// real axis (which the loop bound holds): the closed loop's gain over the open one, 1 / |1 - L|,
// stays at or below TubePeakBound at the points it looks at (the guitar's band in half octaves and
// the crossover's resonance) and, for a narrow band, over the circle its resonance traces whole
// between two of those points. A loop that came closer played the notes
// near its peak up to 25 dB louder than the others, and rang on after them; its gain is scaled
// down (scale) until it keeps the distance.
//
// It then gives the loop's effect on the level as a factor of amplitude: the small-signal gain of
// the closed loop over the open one, as a power mean over a guitar's band (80 Hz to 2.56 kHz in
// half octaves, the lower ones weighted more, as a played string's energy lies there), at least 1:
// where the loop attenuates, its control curve lets go of loud playing, and making that up would
// make hard playing louder than the setting. The kernel divides its output by it and multiplies
// the crossover's gain from the output by it, so that the loop itself, and with it the loop bound
// and the sound's character, stay as they were. Where the loop attenuates by more than
// TubeQuietFreeDb, its gain is scaled down further (quietScale) until it takes what
// tubeQuietAllowedDb allows.
//
// Pure arithmetic on numbers of init, no library calls but a square root where the peak bites and
// a logarithm and an exponential where the attenuation is held, no allocation: a small amount of
// work (a few steps over the band's points where the attenuation is held).
#include "DSPTubeLoopBound.h"

#include <cmath>

namespace lumo {

// The largest closed loop's gain over the open one at any frequency, at rest (16 dB): above what
// the voicings reach ("Soft" peaks at 11.6 dB below a guitar's lowest note).
inline constexpr double TubePeakBound = 6.309573444801933;

// What the loop may take from a small signal, in dB. Its control curve lets go of loud playing, so
// that what it takes from a quiet note it gives back to a hard one, and a loop that took much made
// the stage expand (Load 1 bias up on a driven preset took 10 dB and rose 1.25 LU a dB of input).
// Up to TubeQuietFreeDb it takes what it takes (the voicings' loops take at most 0.9 dB); beyond,
// TubeQuietShare of each dB more, eased into TubeQuietMostDb, so that every setting that takes more
// still takes more, and a knob that moves the loop is heard moving it.
inline constexpr double TubeQuietFreeDb = 1.5;
inline constexpr double TubeQuietShare = 0.6;
inline constexpr double TubeQuietMostDb = 4.5;

// x (at or above 0) eased into a bound: x where it lies far below most, rising towards most and
// never reaching it, x / (1 + (x / most)^8)^(1/8). Continuous and rising, so that a value moved
// towards a bound keeps moving the result. Written about the larger of the two, most / (1 +
// (most / x)^8)^(1/8) above most, so that no power overflows (an infinite x gives most).
inline double tubeEased(double x, double most)
{
    const auto root8 = [](double r) {
        const double r2 = r * r;
        const double r4 = r2 * r2;
        return std::sqrt(std::sqrt(std::sqrt(1.0 + r4 * r4)));
    };
    return x <= most ? x / root8(x / most) : most / root8(most / x);
}

// The attenuation (dB) the loop may keep of what it would take (dB).
inline double tubeQuietAllowedDb(double takenDb)
{
    if (!(takenDb > TubeQuietFreeDb))
        return takenDb;
    return TubeQuietFreeDb + tubeEased(TubeQuietShare * (takenDb - TubeQuietFreeDb), TubeQuietMostDb - TubeQuietFreeDb);
}

struct CTubeLoopLevel {
    double scale = 1.0; // the factor (at most 1) for the loop's gain that keeps its peak bounded
    // The further factor (at most 1) that keeps what the loop so scaled takes from a small signal
    // to what tubeQuietAllowedDb allows; nothing of what it still takes is made up.
    double quietScale = 1.0;
    double level = 1.0; // the loop's effect on the level, with its gain scaled by both
};

// The loop as the kernel runs it: the bound's view of it and the crossover gain after the bound.
// The level is 1 where the loop has no gain at rest (no shape differs there, or no crossover gain),
// where it attenuates, or where the setting is not finite.
CTubeLoopLevel tubeLoopLevel(const CTubeLoop& loop, double loopGain);

// The loop's gain at rest without its filters: the control curve's slope at the crossover bias, the
// loop gain, the shaped signal's sensitivity to the blend and the output gain there.
double tubeRestLoopGain(const CTubeLoop& loop, double loopGain);

// The share (at most 1) of loopGain that keeps the loop from the critical point as a loud note
// swings the clip from a rest past its threshold back towards it, as far as a full-scale input
// reaches: deep in the knee the clip's slope is shallow, and with it the blend's effect on what it
// shapes, so that the loop's gain there grows with playing, and with it what the loop adds to a
// note. 1 where the rest lies short of the threshold, and in the feedback mode, whose integrator
// holds the clip's input at no bias.
double tubeSwingPeakScale(const CTubeLoop& loop, double loopGain);

} // namespace lumo
