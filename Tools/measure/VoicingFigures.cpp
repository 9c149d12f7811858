/*
 * Renders presets through the bundle and reduces the output to numbers: distortion, loudness,
 * tonal balance, agreement between sample rates and cabinet responses. measurePreset and
 * measurePresetOnInputs fill different fields of the same PresetFigures, apart from the name, so
 * they can run in either order. The name lookups render nothing and work from fixed tables. A
 * measuring function returns false at its first failed step and leaves what it has written by
 * then, so its output counts only after true.
 */
#include "VoicingFigures.h"

#include "CAudioPresetBank.h"
#include "GuitarInputs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dravelmeasure {

// Bounds are fractions, so 0.03 is 3 %. The classes leave a gap: 0.04 lies between clean and
// driven, while 0.20 bounds both driven and saturated.
const VoiceClass CleanClass = {"clean", 0.0, 0.03};
const VoiceClass DrivenClass = {"driven", 0.05, 0.20};
const VoiceClass SaturatedClass = {"saturated", 0.20, 1.0};

namespace {

struct NamedClass {
    const char* text;
    const VoiceClass* voice;
};

// Searched from the top, so the first word found decides: a name holding both Clean and Lead is
// classed clean.
const NamedClass ClassWords[] = {
    {"Clean", &CleanClass}, {"Push", &DrivenClass},      {"Crunch", &DrivenClass},     {"Combo", &DrivenClass},
    {"Lead", &SaturatedClass}, {"Heavy", &SaturatedClass}, {"Stack", &SaturatedClass}, {"Fuzz", &SaturatedClass},
};

// Names that carry no class word: the bank's own choice for each.
const NamedClass BankClasses[] = {
    {"Default", &CleanClass},           {"Bright Tube", &CleanClass},   {"Rhythm Saturation", &DrivenClass},
    {"Crisp Saturation", &DrivenClass}, {"Mid Scoop", &SaturatedClass}, {"Tight Gate", &SaturatedClass},
    {"Dark Box", &CleanClass},          {"Open Back", &DrivenClass},    {"Direct Amp", &DrivenClass},
    {"Plain Boost", &DrivenClass},
};

// Matches whole words only, case-sensitive and divided by spaces alone. "Cleaner Clean" holds
// Clean: the hit at 0 fails because an e follows it, the search resumes at 1, and the hit at 8
// reaches the end of the name.
bool hasWord(const std::string& name, const char* word)
{
    const size_t length = std::strlen(word);
    for (size_t at = name.find(word); at != std::string::npos; at = name.find(word, at + 1)) {
        const bool startsWord = at == 0 || name[at - 1] == ' ';
        const bool endsWord = at + length == name.size() || name[at + length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

constexpr double SineSeconds = 1.0;
constexpr double ClickSeconds = 1.0;
constexpr double ClickLead = 0.1;
constexpr float ClickLevel = 0.01f;
constexpr size_t ResponseSize = 65536;
constexpr size_t ToneFrame = 4096;
// The phrase the rate comparison plays: its palm-muted attacks drive the stages hardest.
constexpr const char* RatePhrase = "low palm-muted riff";

struct ToneWord {
    const char* text;
    Tone tone;
};

const ToneWord ToneWords[] = {
    {"Bright", Tone::Brighter}, {"Crisp", Tone::Brighter}, {"Dark", Tone::Darker}, {"Scoop", Tone::Scooped}};

double loudnessOf(const std::vector<float>& x, double rate)
{
    const double lufs = loudnessLufs(x, rate);
    // A preset that gates a soft input away counts as very quiet rather than breaking the sums.
    return std::isfinite(lufs) ? lufs : -120.0;
}

} // namespace

// Class words come before the bank's list, and that list needs the full name: "Bright Tube" has no
// class word and is found there, while "Bright Tube 2" gives null.
const VoiceClass* classOfPreset(const std::string& name)
{
    for (const NamedClass& word : ClassWords)
        if (hasWord(name, word.text))
            return word.voice;
    for (const NamedClass& bank : BankClasses)
        if (name == bank.text)
            return bank.voice;
    return nullptr;
}

Tone toneOfPreset(const std::string& name)
{
    for (const ToneWord& word : ToneWords)
        if (hasWord(name, word.text))
            return word.tone;
    return Tone::None;
}

const char* toneName(Tone tone)
{
    switch (tone) {
    case Tone::Brighter:
        return "brighter";
    case Tone::Darker:
        return "darker";
    case Tone::Scooped:
        return "scooped";
    case Tone::None:
        break;
    }
    return "";
}

bool measurePresetOnInputs(BundleRenderer& renderer, const lumo::CAudioPreset& preset,
                           const std::vector<GuitarInput>& inputs, PresetFigures& figures, bool withRates)
{
    figures.name = presetName(preset);
    figures.inputs.clear();
    figures.rateDiffDb.clear();
    for (const GuitarInput& input : inputs) {
        auto instance = renderer.instance(preset);
        if (!instance)
            return false;
        const std::vector<float> out = renderer.render(*instance, input.samples);
        if (out.size() != input.samples.size())
            return false;
        // brightnessDb and midsDb stay 0.0 on inputs that are not hard, so a reader must apply the
        // same peak test before using them.
        InputFigures f;
        f.lufs = loudnessOf(out, BundleRenderer::Rate);
        // Tone is judged on the hard inputs alone.
        if (input.peakDbfs == HardPeakDbfs) {
            const Spectrum s = averagedSpectrumOf(out, BundleRenderer::Rate, ToneFrame);
            f.brightnessDb = bandLevelDb(s, 2000.0, 6000.0) - bandLevelDb(s, 200.0, 800.0);
            // With mids at -20 dB, lows at -26 and highs at -30, the figure is -20 + 28 = +8 dB.
            // As a difference of levels it does not depend on the overall gain.
            f.midsDb = bandLevelDb(s, 500.0, 1200.0)
                       - 0.5 * (bandLevelDb(s, 100.0, 300.0) + bandLevelDb(s, 2000.0, 5000.0));
        }
        // Added for hard and soft inputs alike, so that entry i belongs to inputs[i]; the tables
        // index both by the same i.
        figures.inputs.push_back(f);
    }
    const size_t checked = static_cast<size_t>(RateCheckSeconds * BundleRenderer::Rate);
    for (const GuitarInput& input : inputs) {
        // Inputs passed over here add no entry, so rateDiffDb does not run parallel to inputs and
        // can be empty although the function succeeds.
        if (!withRates || input.peakDbfs != HardPeakDbfs || input.phrase != RatePhrase)
            continue;
        const std::vector<float> base(input.samples.begin(),
                                      input.samples.begin() + static_cast<std::ptrdiff_t>(std::min(checked, input.samples.size())));
        const std::vector<float> high = resampledInput(base, HighRate);
        auto low = renderer.instance(preset);
        auto fast = renderer.instance(preset, HighRate);
        if (!low || !fast || high.empty())
            return false;
        const std::vector<float> lowOut = renderer.render(*low, base);
        const std::vector<float> highOut = renderer.render(*fast, high);
        if (lowOut.size() != base.size() || highOut.size() != high.size())
            return false;
        // Positive when the high-rate render is louder: -18.2 against -18.5 LUFS gives +0.3.
        figures.rateDiffDb.push_back(loudnessOf(highOut, HighRate) - loudnessOf(lowOut, BundleRenderer::Rate));
    }
    return true;
}

bool measurePreset(BundleRenderer& renderer, const lumo::CAudioPreset& preset, PresetFigures& figures)
{
    figures.name = presetName(preset);
    auto sineInstance = renderer.instance(preset);
    if (!sineInstance || !renderer.setText(*sineInstance, "CabEnab", "Off"))
        return false;
    const double amplitude = std::pow(10.0, SineDbfs / 20.0);
    const size_t frames = static_cast<size_t>(SineSeconds * BundleRenderer::Rate);
    std::vector<float> sine(frames);
    for (size_t i = 0; i < frames; ++i)
        sine[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * SineHz * static_cast<double>(i) / BundleRenderer::Rate));
    const std::vector<float> out = renderer.render(*sineInstance, sine);
    if (out.size() != frames)
        return false;
    // The first half is dropped so that the onset does not count as distortion. The 330 Hz cut
    // lies between the 220 Hz sine and its second harmonic at 440 Hz, and the half second kept
    // holds 110 whole cycles.
    figures.thdN = thdPlusNoise(std::vector<float>(out.begin() + static_cast<std::ptrdiff_t>(frames / 2), out.end()),
                                BundleRenderer::Rate, ThdCutHz);
    return true;
}

bool measureImpulses(BundleRenderer& renderer, const lumo::CAudioPresetBank& probe, std::vector<ImpulseFigures>& out)
{
    // At 48 kHz the click sits at index 4800 of 52800 samples, which leaves 48000 samples of
    // response from the click on.
    const size_t lead = static_cast<size_t>(ClickLead * BundleRenderer::Rate);
    std::vector<float> click(lead + static_cast<size_t>(ClickSeconds * BundleRenderer::Rate));
    click[lead] = ClickLevel;
    // The settled response after the click; the lead lets the state's switches finish.
    const auto responseOfPreset = [&](const lumo::CAudioPreset& preset, Spectrum& spectrum) {
        auto instance = renderer.instance(preset);
        if (!instance)
            return false;
        const std::vector<float> rendered = renderer.render(*instance, click);
        if (rendered.size() != click.size())
            return false;
        spectrum = spectrumOf(std::vector<float>(rendered.begin() + static_cast<std::ptrdiff_t>(lead), rendered.end()),
                              BundleRenderer::Rate, ResponseSize, false);
        return true;
    };
    out.clear();
    Spectrum dry;
    if (probe.getItemCount() < 2 || !responseOfPreset(probe[0], dry))
        return false;
    for (int i = 1; i < probe.getItemCount(); ++i) {
        Spectrum wet;
        if (!responseOfPreset(probe[i], wet))
            return false;
        const Spectrum cabinet = responseOf(wet, dry);
        ImpulseFigures figures;
        figures.id = std::atoi(presetName(probe[i]).c_str());
        figures.bassLiftDb = bandLevelDb(cabinet, 60.0, 120.0) - bandLevelDb(cabinet, 1000.0, 3000.0);
        figures.bandsDb = bandLevelsDb(cabinet, 80.0, 8000.0, 6);
        out.push_back(std::move(figures));
    }
    // This needs a second pass, since an impulse's nearest may come later in the bank. A tie keeps
    // the earlier one; with a single impulse nearestDb stays infinite and nearestId 0.
    for (ImpulseFigures& a : out) {
        a.nearestDb = HUGE_VAL;
        for (const ImpulseFigures& b : out) {
            // Compared by address, not by id, so two entries with the same id are still measured
            // against each other.
            if (&a == &b)
                continue;
            const double d = levelAlignedDistanceDb(a.bandsDb, b.bandsDb);
            if (d < a.nearestDb) {
                a.nearestDb = d;
                a.nearestId = b.id;
            }
        }
    }
    return true;
}

} // namespace dravelmeasure
