#pragma once
// The guitar inputs the voicing is judged on: three phrases that differ in register and
// playing (a palm-muted riff on the low strings, open chords strummed in the middle, a
// single-note line high up), each from two sources (the project's plucked-string model and a
// General MIDI sound font's sampled guitars rendered by fluidsynth) and at two picking
// strengths (hard, peaking at -6 dBFS; soft, peaking at -18 dBFS, with softer velocities, so
// duller as well as quieter). All at 48 kHz, mono, PhraseSeconds long. Last comes the start of
// the project's guitar DI (DravelGuitarDI.wav, the riff the bank was once fitted on), played hard.
//
// The output gains of the factory bank are fitted on the inputs marked fits (the riff and the
// chords from both sources, played hard); every other input (the high line, everything played
// soft, the DI) only checks them.
#include <string>
#include <vector>

namespace dravelmeasure {

constexpr double PhraseSeconds = 2.0;
constexpr double DISeconds = 4.0;
constexpr double HardPeakDbfs = -6.0;
constexpr double SoftPeakDbfs = -18.0;

struct GuitarInput {
    std::string name;       // "low palm-muted riff, plucked, -6 dBFS"
    std::string phrase;     // "low palm-muted riff"
    bool sampled = false;   // from the sound font, not the project's model
    bool fits = false;      // used to fit the output gains
    double peakDbfs = 0.0;
    std::vector<float> samples;
};

// Where the sampled inputs come from: a General MIDI sound font.
struct SampledSource {
    std::string soundFont;
};

// Every input, hard ones first, each phrase plucked before sampled, then the DI (given at 48 kHz,
// its peak at -6 dBFS); false with error set when a sampled render fails or the DI is too short.
bool makeGuitarInputs(const SampledSource& source, const std::vector<float>& guitarDI, std::vector<GuitarInput>& inputs,
                      std::string& error);

// The input resampled to rate by the project's resampler, the same signal at another rate.
std::vector<float> resampledInput(const std::vector<float>& input, double rate);

} // namespace dravelmeasure
