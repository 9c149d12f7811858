/*
 * Turns riff notes into one mono buffer of samples. Each note becomes string settings, then its
 * own string, which is added sample by sample into a shared mix at the place its ticks give. Only
 * the finished mix is filtered, faded and scaled, so overlapping notes share one pickup and one
 * level.
 */
#include "GuitarDI.h"

#include "Biquad.h"

#include <algorithm>
#include <cmath>

namespace lumo::guitar {

namespace {

constexpr double ReleaseS = 0.05;
// After the finger comes down the note is followed this long, past 60 dB of decay.
constexpr double ReleaseTailS = 0.12;
constexpr double FadeOutS = 0.01;

} // namespace

double midiNoteHz(int midiNote)
{
    // Note 69 is 440 Hz and twelve notes up double it; note 40 gives about 82.4 Hz.
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

PluckSettings noteSettings(const RiffNote& note, uint32_t seed, double rate)
{
    PluckSettings s;
    s.rate = rate;
    s.hz = midiNoteHz(note.midiNote);
    s.amplitude = note.velocity / 127.0;
    s.seed = seed;
    // Lower strings ring longer; the palm rests on the strings by the bridge.
    s.decayS = note.palmMuted ? 0.15 : 3.0 + 3.0 * std::clamp((64 - note.midiNote) / 24.0, 0.0, 1.0);
    s.brightnessHz = note.palmMuted ? 900.0 : 2500.0 + 30.0 * note.velocity;
    s.pickPosition = 0.16;
    s.pickupPosition = 0.11;
    return s;
}

std::vector<double> renderGuitarDI()
{
    return renderPhrase(riffNotes(), static_cast<size_t>(DIFrames), DIRate, DIPeak);
}

std::vector<double> renderPhrase(const std::vector<RiffNote>& notes, size_t frames, double rate, double peakLevel)
{
    std::vector<double> mix(frames, 0.0);
    for (size_t i = 0; i < notes.size(); ++i) {
        const RiffNote& note = notes[i];
        PluckedString string(noteSettings(note, static_cast<uint32_t>(i + 1), rate));
        // Clamped so that a note starting past the end of the mix leaves the loop empty instead of
        // writing outside it.
        const auto start = std::min(mix.size(), static_cast<size_t>(std::lround(secondsOfTicks(note.startTick) * rate)));
        const auto off = static_cast<size_t>(std::lround(secondsOfTicks(note.startTick + note.lengthTicks) * rate));
        const size_t end = std::min(mix.size(), off + static_cast<size_t>(ReleaseTailS * rate));
        for (size_t n = start; n < end; ++n) {
            // Damping is switched on once, at the release; a note still held when the mix ends
            // never gets here.
            if (n == off)
                string.damp(ReleaseS);
            mix[n] += string.next();
        }
    }

    generators::Biquad pickup = generators::Biquad::lowPass(rate, 3300.0, 2.5);
    generators::Biquad coupling = generators::Biquad::onePoleHighPass(rate, 30.0);
    double peak = 0.0;
    for (double& v : mix) {
        v = coupling.process(pickup.process(v));
        peak = std::max(peak, std::abs(v));
    }
    const size_t fade = std::min(mix.size(), static_cast<size_t>(FadeOutS * rate));
    // i counts back from the end, so the last sample becomes exactly zero.
    for (size_t i = 0; i < fade; ++i)
        mix[mix.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
    // A silent mix stays silent instead of dividing by zero.
    if (peak > 0.0)
        for (double& v : mix)
            v *= peakLevel / peak;
    return mix;
}

} // namespace lumo::guitar
