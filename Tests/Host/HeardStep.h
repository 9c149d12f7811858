#pragma once
// Whether a listener hears the step between two renders of a guitar phrase, and the phrase the
// amplifier knobs' travel tests play: the plucked-string model's palm-muted riff, which tuned none
// of the knobs' ranges.
//
// Heard: a third-octave band of the phrase's averaged spectrum (100 Hz to 12.7 kHz) that lies
// within 30 dB of the loudest band moves by 1 dB or more, or the phrase's loudness moves by 0.5 LU
// or more. About 1 dB is the smallest change of a band's level that listeners pick out, and
// 0.5 LU that of a whole sound's loudness; bands further down are masked by the loud ones or too
// faint to judge.
#include "GuitarDI.h"
#include "SignalFigures.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace dravelhost::test::heard {

constexpr double BandWindowDb = 30.0;
constexpr double HeardBandDb = 1.0;
constexpr double HeardLoudnessLu = 0.5;

// What a step is judged by: the phrase's third-octave bands and its loudness.
struct Sound {
    std::vector<double> bandsDb;
    double lufs = 0.0;
};

inline Sound soundOf(const dravelmeasure::Spectrum& averaged, const std::vector<float>& x, double rate)
{
    return { dravelmeasure::bandLevelsDb(averaged, 100.0, 12700.0, 3), dravelmeasure::loudnessLufs(x, rate) };
}

inline Sound soundOf(const std::vector<float>& x, double rate)
{
    return soundOf(dravelmeasure::averagedSpectrumOf(x, rate, 4096), x, rate);
}

// The largest move of a band that carries the sound, in dB, or of the loudness, in units of the
// heard band step: 1 or more is heard.
inline double heardStep(const Sound& a, const Sound& b)
{
    double loudest = -HUGE_VAL;
    for (size_t i = 0; i < a.bandsDb.size(); ++i)
        loudest = std::max({ loudest, a.bandsDb[i], b.bandsDb[i] });
    double step = std::fabs(a.lufs - b.lufs) / HeardLoudnessLu;
    for (size_t i = 0; i < a.bandsDb.size(); ++i)
        if (std::max(a.bandsDb[i], b.bandsDb[i]) > loudest - BandWindowDb)
            step = std::max(step, std::fabs(a.bandsDb[i] - b.bandsDb[i]) / HeardBandDb);
    return step;
}

// The four palm-muted low E eighths, an E5 and a G5 chord, struck hard: four beats at 120 bpm.
inline std::vector<float> palmMutedRiff(double rate, double seconds)
{
    const std::vector<lumo::guitar::RiffNote> notes = lumo::guitar::palmMutedRiffNotes();
    const std::vector<double> x =
        lumo::guitar::renderPhrase(notes, static_cast<size_t>(seconds * rate), rate, lumo::guitar::DIPeak);
    return std::vector<float>(x.begin(), x.end());
}

} // namespace dravelhost::test::heard
