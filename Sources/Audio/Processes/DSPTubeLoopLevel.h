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
// TubeLeastLevel, its gain is scaled down further (quietScale) until it does not.
//
// Pure arithmetic on numbers of init, no library calls but a square root where the peak bites, no
// allocation: a small amount of work (a few steps over the band's points where the attenuation is
// held).
#include "DSPTubeLoopBound.h"

namespace lumo {

// The largest closed loop's gain over the open one at any frequency, at rest (16 dB): above what
// the voicings reach ("Soft" peaks at 11.6 dB below a guitar's lowest note).
inline constexpr double TubePeakBound = 6.309573444801933;

// The most the loop may attenuate a small signal, as the level it leaves (-3 dB): its control curve
// lets go of loud playing, so that what it takes from a quiet note it gives back to a hard one, and
// a loop that took more made the stage expand (Load 1 bias up on a driven preset rose 1.25 LU a dB
// of input). The voicings' loops take at most 0.9 dB.
inline constexpr double TubeLeastLevel = 0.7079457843841379;

struct CTubeLoopLevel {
    double scale = 1.0; // the factor (at most 1) for the loop's gain that keeps its peak bounded
    // The further factor (at most 1) that keeps what the loop so scaled takes from a small signal
    // within TubeLeastLevel; nothing of what it still takes is made up.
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

} // namespace lumo
