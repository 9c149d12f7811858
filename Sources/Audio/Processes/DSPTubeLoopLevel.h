#pragma once
// How much louder (or quieter) the tube kernel's control loop makes the stage play. The loop feeds
// the output back through the crossover low-pass into the blend of the load lines; where moving
// the blend moves the shaped signal (the lines' biases, thresholds or knees differ where the blend
// rests), the loop amplifies or attenuates what is played by 1 / (1 - L) at each frequency, L being
// the loop's gain there. A bias knob moves the blend's rest to where the lines differ most, and the
// loop then turned it into a volume knob (up to 18 dB louder over the notes below the crossover's
// resonance); the lines' makeup alone cannot see that.
//
// tubeLoopLevel gives the loop's effect on the level as a factor of amplitude: the small-signal
// gain of the closed loop over the open one, as a power mean over a guitar's band (80 Hz to 2.56
// kHz in half octaves, the lower ones weighted more, as a played string's energy lies there), at
// least 1: where the loop attenuates, its control curve lets go of loud playing, and making that
// up would make hard playing louder than the setting. The kernel divides its output by it and
// multiplies the crossover's gain from the output by it, so that the loop itself, and with it the
// loop bound and the sound's character, stay as they were. A loop whose response peaks sharply (a
// narrow crossover band) still plays the notes at the peak louder than the others.
//
// Pure arithmetic on numbers of init, no library calls, no allocation: a fixed, small amount of
// work.
#include "DSPTubeLoopBound.h"

namespace lumo {

// The loop as the kernel runs it: the bound's view of it and the crossover gain after the bound.
// 1 where the loop has no gain at rest (no shape differs there, or no crossover gain), where it
// attenuates, or where the setting is not finite.
double tubeLoopLevel(const CTubeLoop& loop, double loopGain);

// The loop's gain at rest without its filters: the control curve's slope at the crossover bias, the
// loop gain, the shaped signal's sensitivity to the blend and the output gain there.
double tubeRestLoopGain(const CTubeLoop& loop, double loopGain);

} // namespace lumo
