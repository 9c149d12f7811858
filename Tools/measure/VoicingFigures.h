#pragma once
// The voicing's figures and rules, shared by dravel-measure (which writes the READMEs' tables)
// and the product tests (which hold the bank and the impulses to them).
//
// A preset: THD+N of a 220 Hz sine at -12 dBFS with the cabinet switched off, everything above
// a 330 Hz high-pass over the whole signal, taken over the second half of a one-second render. A
// name promises a class of distortion.
//
// On guitar inputs (GuitarInputs.h), each rendered through the preset as it stands: the
// integrated loudness (BS.1770), and two tonal figures from the averaged spectrum: brightness,
// the 2-6 kHz level over the 200-800 Hz level, and mids, the 500-1200 Hz level over the mean of
// the 100-300 Hz and 2-5 kHz levels. With hard picking every preset plays every input within
// LoudnessWindowLu of "Default"; a name with a tonal word moves its figure the named way from
// "Default"'s: by ToneMarginDb at least on the mean over the hard inputs, and on none of them by
// more than ToneReverseLimitDb the other way. The hard riffs resampled to HighRate play within RateWindowDb of their loudness at
// 48 kHz.
//
// An impulse: a -40 dBFS click rendered through the default settings with that impulse
// selected, over the same click with the cabinet switched off, which leaves the cabinet's own
// response. Its bass lift is the mean level from 60 to 120 Hz over that from 1 to 3 kHz; two
// impulses' distance is the level-aligned RMS difference of their sixth-octave levels from
// 80 Hz to 8 kHz.
#include "BundleRenderer.h"
#include "SignalFigures.h"

#include <string>
#include <vector>

namespace dravelmeasure {

constexpr double SineHz = 220.0;
constexpr double SineDbfs = -12.0;
constexpr double ThdCutHz = 330.0;
constexpr double LoudnessWindowLu = 3.0;
constexpr double ToneMarginDb = 1.5;
constexpr double ToneReverseLimitDb = 2.0;
constexpr double HighRate = 384000.0;
constexpr double RateWindowDb = 1.0;
// The rate comparison plays the start of the hard riffs this long.
constexpr double RateCheckSeconds = 1.0;
constexpr double MinImpulseDistanceDb = 2.0;
constexpr double MaxBassLiftDb = 4.0;

// A class of distortion, by THD+N as a fraction.
struct VoiceClass {
    const char* name;
    double minThd;
    double maxThd;
};

extern const VoiceClass CleanClass;     // at most 3 %
extern const VoiceClass DrivenClass;    // 5 to 20 %
extern const VoiceClass SaturatedClass; // 20 % and more

// The class a preset's name promises: a word of the name ("Clean"; "Push", "Crunch", "Combo";
// "Lead", "Heavy", "Stack", "Fuzz"), else the class the bank gives the name. Null for a name
// the bank does not know.
const VoiceClass* classOfPreset(const std::string& name);

// What a name's tonal word promises against "Default": "Bright" and "Crisp" more brightness,
// "Dark" less, "Scoop" fewer mids.
enum class Tone { None, Brighter, Darker, Scooped };
Tone toneOfPreset(const std::string& name);
const char* toneName(Tone tone);

// One preset on one input.
struct InputFigures {
    double lufs = 0.0;
    double brightnessDb = 0.0;
    double midsDb = 0.0;
};

struct PresetFigures {
    std::string name;
    double thdN = 0.0;   // fraction
    std::vector<InputFigures> inputs;  // in the order of the inputs given
    std::vector<double> rateDiffDb;    // HighRate less 48 kHz loudness, per hard riff
};

// The THD+N of one preset; false with renderer.error() set.
bool measurePreset(BundleRenderer& renderer, const lumo::CAudioPreset& preset, PresetFigures& figures);

struct GuitarInput;
// The figures of every input, and unless withRates is false the rate comparison on the hard
// riffs; false with renderer.error() set.
bool measurePresetOnInputs(BundleRenderer& renderer, const lumo::CAudioPreset& preset,
                           const std::vector<GuitarInput>& inputs, PresetFigures& figures, bool withRates = true);

struct ImpulseFigures {
    int id = 0;
    double bassLiftDb = 0.0;
    std::vector<double> bandsDb;
    int nearestId = 0;
    double nearestDb = 0.0;
};

// Every impulse of the probe bank: its first preset has the cabinet off, each further one
// selects the impulse its name gives ("Drvl:7" selects impulse 7); nearest neighbours filled
// in. False with renderer.error() set.
bool measureImpulses(BundleRenderer& renderer, const lumo::CAudioPresetBank& probe, std::vector<ImpulseFigures>& out);

} // namespace dravelmeasure
