// dravel-measure presets BUNDLE BANK.cbf GUITAR_DI.wav SOUND_FONT [README.md]
//                                                        the factory presets' tables
// dravel-measure impulses BUNDLE PROBE.cbf                the cabinet impulses' table
// dravel-measure fit BUNDLE BANK.cbf GUITAR_DI.wav FLUIDSYNTH SOUND_FONT
//                                                        per preset: output gain to fit, THD+N,
//                                                        loudness re Default per input, tone
//
// Renders through the product bundle and prints the figures as the READMEs show them
// (Tools/generators/bank/README.md, Tools/generators/impulses/README.md). Given the bank's
// README, the presets' tables replace the measured part of it; the output-gain changes that
// would fit each preset to "Default" go to standard error.
#include "CAudioPresetBank.h"
#include "CabinetTable.h"
#include "GuitarInputs.h"
#include "VoicingFigures.h"
#include "VoicingTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace dravelmeasure;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: dravel-measure presets BUNDLE BANK.cbf GUITAR_DI.wav FLUIDSYNTH SOUND_FONT [README.md]\n"
                         "       dravel-measure fit BUNDLE BANK.cbf GUITAR_DI.wav FLUIDSYNTH SOUND_FONT\n"
                         "       dravel-measure impulses BUNDLE PROBE.cbf\n");
    return 2;
}

int failed(const std::string& message)
{
    std::fprintf(stderr, "dravel-measure: %s\n", message.c_str());
    return 1;
}

// Every preset of the bank over the guitar inputs (and, with withRates, at the other rates);
// false with the error set.
bool measureBank(BundleRenderer& renderer, const lumo::CAudioPresetBank& bank, const std::vector<float>& riff,
                 const SampledSource& source, bool withRates, std::vector<GuitarInput>& inputs,
                 std::vector<PresetFigures>& figures, std::string& error)
{
    if (!makeGuitarInputs(source, riff, inputs, error))
        return false;
    for (int i = 0; i < bank.getItemCount(); ++i) {
        PresetFigures f;
        if (!measurePreset(renderer, bank[i], f) || !measurePresetOnInputs(renderer, bank[i], inputs, f, withRates)) {
            error = renderer.error();
            return false;
        }
        figures.push_back(std::move(f));
    }
    return true;
}

int presets(BundleRenderer& renderer, const lumo::CAudioPresetBank& bank, const std::vector<float>& riff,
            const SampledSource& source, const char* readmePath)
{
    std::vector<GuitarInput> inputs;
    std::vector<PresetFigures> figures;
    std::string error;
    if (!measureBank(renderer, bank, riff, source, true, inputs, figures, error))
        return failed(error);
    const std::string tables = voicingTables(figures, inputs);
    if (readmePath == nullptr) {
        std::fputs(tables.c_str(), stdout);
        return 0;
    }
    std::ifstream in(readmePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string readme = text.str();
    if (!in || !replaceTables(readme, tables))
        return failed(std::string("no measured part to replace in ") + readmePath);
    // Written beside it and renamed over it, so that a failed write leaves the README whole.
    const std::string written = std::string(readmePath) + ".new";
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out << readme;
        if (!out)
            return failed("cannot write " + written);
    }
    return std::rename(written.c_str(), readmePath) == 0 ? 0 : failed(std::string("cannot replace ") + readmePath);
}

// One line per preset for fitting the bank by hand: the output-gain change, THD+N, brightness and
// mids re "Default" (lowest and highest over the hard inputs) and the loudness re "Default" on
// every input.
int fit(BundleRenderer& renderer, const lumo::CAudioPresetBank& bank, const std::vector<float>& riff,
        const SampledSource& source)
{
    std::vector<GuitarInput> inputs;
    std::vector<PresetFigures> figures;
    std::string error;
    if (!measureBank(renderer, bank, riff, source, false, inputs, figures, error))
        return failed(error);
    for (size_t p = 0; p < figures.size(); ++p) {
        double bright[2] = {HUGE_VAL, -HUGE_VAL}, mids[2] = {HUGE_VAL, -HUGE_VAL};
        for (size_t i = 0; i < inputs.size(); ++i)
            if (inputs[i].peakDbfs == HardPeakDbfs) {
                const double b = figures[p].inputs[i].brightnessDb - figures[0].inputs[i].brightnessDb;
                const double m = figures[p].inputs[i].midsDb - figures[0].inputs[i].midsDb;
                bright[0] = std::min(bright[0], b), bright[1] = std::max(bright[1], b);
                mids[0] = std::min(mids[0], m), mids[1] = std::max(mids[1], m);
            }
        std::printf("%s|%+.2f|%.1f|%+.1f %+.1f|%+.1f %+.1f|", figures[p].name.c_str(), fittedGainChangeDb(figures, p, inputs),
                    100.0 * figures[p].thdN, bright[0], bright[1], mids[0], mids[1]);
        for (size_t i = 0; i < inputs.size(); ++i)
            std::printf(" %+.2f", loudnessReDefault(figures, p, i));
        std::printf("\n");
    }
    return 0;
}

std::string placementOf(const lumo::impulses::Placement& p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g cm, %s%s", p.distanceCm,
                  p.offset < 0.1 ? "dust cap" : p.offset < 0.3 ? "near the cap" : p.offset < 0.6 ? "mid-cone" : "cone edge",
                  p.angleDeg > 0.0 ? ", 45 deg" : "");
    return text;
}

int impulses(BundleRenderer& renderer, const lumo::CAudioPresetBank& probe)
{
    std::vector<ImpulseFigures> figures;
    if (!measureImpulses(renderer, probe, figures))
        return failed(renderer.error());
    std::printf("| id | name | cabinet | speaker | back | microphone | bass lift dB | nearest | distance dB |\n"
                "|---|---|---|---|---|---|---|---|---|\n");
    const auto& table = lumo::impulses::impulseTable();
    for (const ImpulseFigures& f : figures) {
        if (f.id < 1 || f.id > static_cast<int>(table.size()))
            return failed("the probe names no impulse " + std::to_string(f.id));
        const lumo::impulses::ImpulseEntry& e = table[static_cast<size_t>(f.id - 1)];
        std::printf("| %d | %s | %s | %s | %s | %s, %s | %+.1f | %d | %.1f |\n", f.id, e.name, e.cabinet->description,
                    e.cabinet->speaker.model,
                    e.cabinet->openBack ? "open" : "closed", e.microphone->name, placementOf(e.placement).c_str(),
                    f.bassLiftDb, f.nearestId, f.nearestDb);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool isPresets = (argc == 6 || argc == 7) && std::strcmp(argv[1], "presets") == 0;
    const bool isImpulses = argc == 4 && std::strcmp(argv[1], "impulses") == 0;
    const bool isFit = argc == 6 && std::strcmp(argv[1], "fit") == 0;
    if (!isPresets && !isImpulses && !isFit)
        return usage();
    BundleRenderer renderer;
    if (!renderer.load(argv[2]))
        return failed(renderer.error());
    lumo::CAudioPresetBank bank;
    if (!loadBank(argv[3], bank))
        return failed(std::string("cannot read the bank ") + argv[3]);
    if (isImpulses)
        return impulses(renderer, bank);
    const std::vector<float> riff = readWave(argv[4]);
    if (riff.empty())
        return failed(std::string("cannot read ") + argv[4]);
    if (isFit)
        return fit(renderer, bank, riff, SampledSource{argv[5]});
    return presets(renderer, bank, riff, SampledSource{argv[5]}, argc == 7 ? argv[6] : nullptr);
}
