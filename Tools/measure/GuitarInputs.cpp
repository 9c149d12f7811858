/*
 * Builds the list of test signals from short note lists. A phrase's notes are scaled in velocity,
 * then rendered twice, by the plucked-string model and, encoded as MIDI, by the sound font;
 * levelled cuts or pads both to the same length and sets their peak. The start of a recorded DI is
 * levelled the same way and added last. resampledInput stands apart and converts a finished 48 kHz
 * input to another rate.
 */
#include "GuitarInputs.h"

#include "GuitarDI.h"
#include "MidiFile.h"
#include "Resampler/CDSPResampler16.h"
#include "SoundFontRenderer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace dravelmeasure {

using lumo::guitar::RiffNote;
using lumo::guitar::TicksPerBeat;

namespace {

constexpr int Eighth = TicksPerBeat / 2;
constexpr double Rate = 48000.0;
// Soft picking: velocities scaled down, which also dulls the plucked model's attack.
constexpr double SoftVelocity = 0.45;

// General MIDI programs, counted from 0.
constexpr int JazzGuitar = 26;
constexpr int CleanGuitar = 27;
constexpr int MutedGuitar = 28;

// Notes start spacing ticks apart but end together, since what is added to the start is taken off
// the length. With six notes and a spacing of 10, the last starts 50 ticks late and is 50 ticks
// shorter. The length must exceed the total offset.
void strum(std::vector<RiffNote>& out, int start, int length, std::initializer_list<int> notes, int velocity,
           int spacing)
{
    int offset = 0;
    for (int note : notes) {
        out.push_back({start + offset, length - offset, note, velocity, false});
        offset += spacing;
    }
}

void muted(std::vector<RiffNote>& out, int start, int count, int note, int velocity)
{
    // The closing true sets these notes apart from the strummed and single ones, which pass false.
    for (int i = 0; i < count; ++i)
        out.push_back({start + i * Eighth, 200, note, velocity, true});
}

// Four beats at 120 bpm, PhraseSeconds: four muted low E eighths, an E5 and a G5 chord.
std::vector<RiffNote> lowRiff()
{
    std::vector<RiffNote> out;
    muted(out, 0, 4, 40, 100);
    strum(out, 4 * Eighth, 2 * Eighth, {40, 47, 52}, 112, 8);
    strum(out, 6 * Eighth, 2 * Eighth, {43, 50, 55}, 112, 8);
    return out;
}

// Open E and A major strummed down, two beats each.
std::vector<RiffNote> openChords()
{
    std::vector<RiffNote> out;
    strum(out, 0, 4 * Eighth, {40, 47, 52, 56, 59, 64}, 100, 10);
    strum(out, 4 * Eighth, 4 * Eighth, {45, 52, 57, 61, 64}, 96, 10);
    return out;
}

// A line round the twelfth fret and above, ending on a held note.
std::vector<RiffNote> highLine()
{
    std::vector<RiffNote> out;
    int at = 0;
    for (int note : {76, 79, 81, 79, 76, 74}) {
        // Ends 20 ticks before the next note starts, so the 76 that follows 79 and the others do
        // not overlap.
        out.push_back({at, Eighth - 20, note, 104, false});
        at += Eighth;
    }
    // Six eighths came before, so this two-eighth note fills the phrase to the same eight eighths
    // as the other two.
    out.push_back({at, 2 * Eighth, 76, 110, false});
    return out;
}

struct Phrase {
    const char* name;
    std::vector<RiffNote> (*notes)();
    // Goes to the MIDI encoder together with MutedGuitar; the plucked model does not use it.
    int heldProgram;
    bool fits;  // played hard, the phrase fits the output gains
};

const Phrase Phrases[] = {
    {"low palm-muted riff", &lowRiff, CleanGuitar, true},
    {"open chords", &openChords, JazzGuitar, true},
    {"high single-note line", &highLine, CleanGuitar, false},
};

std::vector<RiffNote> played(std::vector<RiffNote> notes, double velocityScale)
{
    // Rounds after scaling: 112 at 0.45 is 50.4, so 50. The lower limit is 1 because a MIDI
    // note-on with velocity 0 means note-off.
    for (RiffNote& n : notes)
        n.velocity = std::clamp(static_cast<int>(std::lround(n.velocity * velocityScale)), 1, 127);
    return notes;
}

// The first frames of x (completed with silence), peak normalised to peakDbfs.
std::vector<float> levelled(const std::vector<double>& x, size_t frames, double peakDbfs)
{
    std::vector<float> out(frames, 0.0f);
    // The peak is sought just in the frames that are kept, so a louder sample after the cut cannot
    // lower the result.
    double peak = 0.0;
    for (size_t i = 0; i < std::min(frames, x.size()); ++i)
        peak = std::max(peak, std::abs(x[i]));
    // For -6 dBFS the target is about 0.501, so a peak of 2.0 gives a scale of about 0.251.
    // Silence gets a scale of 0 instead of a division by zero.
    const double scale = peak > 0.0 ? std::pow(10.0, peakDbfs / 20.0) / peak : 0.0;
    for (size_t i = 0; i < std::min(frames, x.size()); ++i)
        out[i] = static_cast<float>(x[i] * scale);
    return out;
}

std::string levelText(double peakDbfs)
{
    return std::to_string(static_cast<int>(std::lround(peakDbfs))) + " dBFS";
}

} // namespace

// Two strengths, three phrases and two sources give twelve inputs, and the DI makes thirteen. On
// failure, inputs keeps those made so far, so callers must go by the return value.
bool makeGuitarInputs(const SampledSource& source, const std::vector<float>& guitarDI, std::vector<GuitarInput>& inputs,
                      std::string& error)
{
    inputs.clear();
    const size_t frames = static_cast<size_t>(PhraseSeconds * Rate);
    SoundFontRenderer fonts(source.soundFont);
    for (const double peakDbfs : {HardPeakDbfs, SoftPeakDbfs}) {
        // An exact comparison works here because the loop runs over the very constant it is
        // compared with.
        const bool hard = peakDbfs == HardPeakDbfs;
        for (const Phrase& phrase : Phrases) {
            // Softness enters twice: as lower velocities here, and as the lower peak in levelled.
            // Both sources play these same notes.
            const std::vector<RiffNote> notes = played(phrase.notes(), hard ? 1.0 : SoftVelocity);
            GuitarInput plucked;
            plucked.phrase = phrase.name;
            plucked.name = plucked.phrase + ", plucked, " + levelText(peakDbfs);
            plucked.fits = hard && phrase.fits;
            plucked.peakDbfs = peakDbfs;
            plucked.samples = levelled(lumo::guitar::renderPhrase(notes, frames, Rate, 1.0), frames, peakDbfs);
            inputs.push_back(std::move(plucked));

            const std::vector<float> rendered = fonts.render(
                lumo::guitar::encodePhraseMidi(notes, phrase.heldProgram, MutedGuitar, phrase.name), Rate);
            if (rendered.empty()) {
                error = fonts.error();
                return false;
            }
            GuitarInput sampled;
            sampled.phrase = phrase.name;
            sampled.name = sampled.phrase + ", sampled, " + levelText(peakDbfs);
            sampled.sampled = true;
            sampled.fits = hard && phrase.fits;
            sampled.peakDbfs = peakDbfs;
            sampled.samples = levelled(std::vector<double>(rendered.begin(), rendered.end()), frames, peakDbfs);
            inputs.push_back(std::move(sampled));
        }
    }
    // 4 s at 48 kHz is 192000 samples. The length is checked first because the copy below reads
    // that many without a further test.
    const size_t diFrames = static_cast<size_t>(DISeconds * Rate);
    if (guitarDI.size() < diFrames) {
        error = "the guitar DI is shorter than " + std::to_string(DISeconds) + " s";
        return false;
    }
    // sampled and fits keep their false defaults, so the DI takes no part in fitting the gains.
    GuitarInput di;
    di.phrase = "DI riff";
    di.name = "DI riff, plucked, " + levelText(HardPeakDbfs);
    di.peakDbfs = HardPeakDbfs;
    di.samples = levelled(std::vector<double>(guitarDI.begin(), guitarDI.begin() + static_cast<std::ptrdiff_t>(diFrames)),
                          diFrames, HardPeakDbfs);
    inputs.push_back(std::move(di));
    return true;
}

// At 48 kHz the input comes back unchanged. Otherwise the length follows the ratio of the rates,
// so 96000 samples become 88200 at 44.1 kHz. An empty result means that the resampler failed.
std::vector<float> resampledInput(const std::vector<float>& input, double rate)
{
    if (rate == Rate)
        return input;
    q4s::CDSPResampler16 resampler(Rate, rate, 4096, 2.0, 136.45, q4s::fprLinearPhase, true);
    std::vector<double> in(input.begin(), input.end());
    const int outLength = static_cast<int>(std::lround(static_cast<double>(input.size()) * rate / Rate));
    // Holds at least one sample, so that data() points at real storage even when the length rounds
    // to 0.
    std::vector<double> out(static_cast<size_t>(std::max(outLength, 1)));
    if (!resampler.isValid() || !resampler.oneshot(4096, in.data(), static_cast<int>(in.size()), out.data(), outLength))
        return {};
    return std::vector<float>(out.begin(), out.end());
}

} // namespace dravelmeasure
