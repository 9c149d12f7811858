#pragma once
// The voicing's figures and rules, shared by dravel-measure (which writes the READMEs' tables)
// and the product tests (which hold the bank and the impulses to them).
//
// A preset: THD+N of a 220 Hz sine at -12 dBFS with the cabinet switched off, everything above
// a 330 Hz high-pass over the whole signal, taken over the second half of a one-second render;
// and the RMS of the guitar DI rendered through the preset as it stands. A name promises a
// class of distortion; the riff's level lies within LoudnessWindowDb of "Default".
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
constexpr double LoudnessWindowDb = 1.5;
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

struct PresetFigures {
    std::string name;
    double thdN = 0.0;   // fraction
    double riffRms = 0.0;
};

// Both figures of one preset; false with renderer.error() set.
bool measurePreset(BundleRenderer& renderer, const lumo::CAudioPreset& preset, const std::vector<float>& riff,
                   PresetFigures& figures);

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
