#pragma once
// How loud the amplifier's two stages play a guitar at every playing strength, through the product
// bundle as a host restores a session: each setting is a whole state (a shipped tube mode or amp
// mode at a drive on the defaults, or a factory preset), its shape knobs placed at the ends the
// instance itself keeps, and every phrase is played at peaks from -24 to -1 dBFS.
//
// The level is the K-weighted mean square of the whole phrase (BS.1770's weighting without its
// gates, "ungated loudness", in LU): the relative gate drops the quiet parts of a render that a
// knob made quieter and keeps them in the setting's own, so that two gated figures would measure
// different parts of the phrase. The gate and the reverb are off (neither is the stage); the
// cabinet and everything else play as the state holds them.
//
// Main thread only: the renderer's instances are made and played on the calling thread.
#include "BundleRenderer.h"
#include "CAudioPreset.h"

#include <string>
#include <vector>

namespace dravelmeasure {

// The peaks every phrase is played at: a guitar picked softly to one played as hard as it goes.
inline constexpr double LevelPeaksDbfs[] = { -24.0, -18.0, -12.0, -6.0, -1.0 };
inline constexpr int LevelPeakCount = static_cast<int>(std::size(LevelPeaksDbfs));

// A phrase, its peak at full scale.
struct LevelPhrase {
    std::string name;
    std::vector<float> samples;
};

// The plucked-string model's phrases that no range, taper, makeup or bound was chosen on: single
// low notes A1, D2 and E2 let ring (1.5 s each), C major and A minor open chords strummed, and a
// crescendo of low eighths from barely touched to struck hard (2 s each).
std::vector<LevelPhrase> pluckedLevelPhrases();

// The same kinds of phrase made of notes the sox program (its path or its name on the path)
// plucks, `sox synth pluck`, repeatable: A1, D2 and E2 alone (1.5 s), G and D major strummed and a
// crescendo of low eighths from -24 dB to full scale (2 s each). Empty when sox cannot be run.
std::vector<LevelPhrase> soxPluckedPhrases(const std::string& sox);

// The plucked model's phrases played by a General MIDI sound font's clean electric guitar through
// fluidsynth. Empty when the font cannot be played.
std::vector<LevelPhrase> sampledLevelPhrases(const std::string& soundFont);

// A whole state and what it is.
struct StageSetting {
    std::string name;     // "tube mode \"Soft\"", "amp mode \"Harder\" at +60 dB", "factory preset \"Default\""
    bool saturation = false;
    lumo::CAudioPreset state;
};

// A shape knob at one end of its travel, as the stored value the instance keeps.
struct KnobEnd {
    std::string name;     // "In bias at its bottom"
    std::string key;      // "modDravel.rezuze-params.inbias"
    double value = 0.0;
};

// What one state played: [phrase][peak], the ungated loudness in LUFS and the output's peak in dBFS.
struct PlayedLevels {
    std::vector<std::vector<double>> loudness;
    std::vector<std::vector<double>> peakDbfs;
};

// The preset item's numbers all set to value; false when the state has no such item of numbers.
bool setStoredNumber(lumo::CAudioPreset& state, const std::string& key, double value);
// The first number the item holds; NaN when there is none.
double storedNumber(const lumo::CAudioPreset& state, const std::string& key);

// Everything a host needs beside the bundle: the defaults as a fresh instance saves them and the
// shipped lists. False with error set.
struct ShippedSettings {
    lumo::CAudioPreset defaults;
    std::vector<lumo::CAudioPreset> tubeModes, ampModes, factory;
};
bool loadShippedSettings(BundleRenderer& renderer, const std::string& presetDir, ShippedSettings& out,
                         std::string& error);

// The ten tube modes on the defaults, then the factory presets in "Type 1".
std::vector<StageSetting> tubeSettings(const ShippedSettings& shipped);
// The amp modes at each drive (dB) on the defaults, then the factory presets in "Type 2" at their own.
std::vector<StageSetting> saturationSettings(const ShippedSettings& shipped, const std::vector<double>& drivesDb);

// The shape knobs of the setting's stage at both ends (tube: In bias and Load 1 bias; saturation:
// Bias and Hardness), each end the value the instance keeps of a stored value far past it.
bool shapeKnobEnds(BundleRenderer& renderer, const StageSetting& setting, std::vector<KnobEnd>& out);

// The state with the knob at its end.
StageSetting withKnob(const StageSetting& setting, const KnobEnd& end);

// Every phrase at every peak, softest first, each phrase through a fresh instance of the state, gate
// and reverb off.
bool playLevels(BundleRenderer& renderer, const StageSetting& setting, const std::vector<LevelPhrase>& phrases,
                PlayedLevels& out);

// The steepest rise of the output's loudness per dB of input from one peak to the next louder,
// with the phrase and peaks where it is (phrase index, index of the louder peak).
struct Rise {
    double luPerDb = -1e9;
    int phrase = -1, peak = -1;
};
Rise steepestRise(const PlayedLevels& levels);

} // namespace dravelmeasure
