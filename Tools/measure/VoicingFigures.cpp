#include "VoicingFigures.h"

#include "CAudioPresetBank.h"

#include <cmath>
#include <cstring>

namespace dravelmeasure {

const VoiceClass CleanClass = {"clean", 0.0, 0.03};
const VoiceClass DrivenClass = {"driven", 0.05, 0.20};
const VoiceClass SaturatedClass = {"saturated", 0.20, 1.0};

namespace {

struct NamedClass {
    const char* text;
    const VoiceClass* voice;
};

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

} // namespace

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

bool measurePreset(BundleRenderer& renderer, const lumo::CAudioPreset& preset, const std::vector<float>& riff,
                   PresetFigures& figures)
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
    figures.thdN = thdPlusNoise(std::vector<float>(out.begin() + static_cast<std::ptrdiff_t>(frames / 2), out.end()),
                                BundleRenderer::Rate, ThdCutHz);

    auto riffInstance = renderer.instance(preset);
    if (!riffInstance)
        return false;
    const std::vector<float> played = renderer.render(*riffInstance, riff);
    if (played.size() != riff.size())
        return false;
    figures.riffRms = rmsOf(played);
    return true;
}

bool measureImpulses(BundleRenderer& renderer, const lumo::CAudioPresetBank& probe, std::vector<ImpulseFigures>& out)
{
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
    for (ImpulseFigures& a : out) {
        a.nearestDb = HUGE_VAL;
        for (const ImpulseFigures& b : out) {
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
