#pragma once
// The guitar DI: every note of the riff on its own plucked string, the strings summed, then
// the pickup's resonance (its inductance against the cable's capacitance) and the input's
// coupling high-pass. Peak normalised to -6 dBFS; equal programs give equal samples.
#include "PluckedString.h"
#include "Riff.h"

#include <vector>

namespace lumo::guitar {

constexpr double DIRate = 48000.0;
constexpr int DIFrames = static_cast<int>(secondsOfTicks(RiffTicks) * DIRate);
constexpr double DIPeak = 0.50118723362727224;  // -6 dBFS

double midiNoteHz(int midiNote);

// The string of one riff note: held notes ring, palm-muted ones die fast and dull.
PluckSettings noteSettings(const RiffNote& note, uint32_t seed, double rate = DIRate);

std::vector<double> renderGuitarDI();

// Any phrase played as the DI plays its riff: frames long at the rate, peak normalised to peak.
// The riff's DI is renderPhrase(riffNotes(), DIFrames, DIRate, DIPeak).
std::vector<double> renderPhrase(const std::vector<RiffNote>& notes, size_t frames, double rate, double peak);

} // namespace lumo::guitar
