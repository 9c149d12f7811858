// dravel-measure presets BUNDLE BANK.cbf GUITAR_DI.wav    the factory presets' table
// dravel-measure impulses BUNDLE PROBE.cbf                the cabinet impulses' table
//
// Renders through the product bundle and prints the figures as the READMEs show them
// (Tools/generators/bank/README.md, Tools/generators/impulses/README.md).
#include "CAudioPresetBank.h"
#include "CabinetTable.h"
#include "VoicingFigures.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace dravelmeasure;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: dravel-measure presets BUNDLE BANK.cbf GUITAR_DI.wav\n"
                         "       dravel-measure impulses BUNDLE PROBE.cbf\n");
    return 2;
}

int failed(const std::string& message)
{
    std::fprintf(stderr, "dravel-measure: %s\n", message.c_str());
    return 1;
}

int presets(BundleRenderer& renderer, const lumo::CAudioPresetBank& bank, const std::vector<float>& riff)
{
    std::printf("| preset | class | THD+N %% | riff RMS dBFS | re Default dB |\n|---|---|---|---|---|\n");
    double reference = 0.0;
    for (int i = 0; i < bank.getItemCount(); ++i) {
        PresetFigures figures;
        if (!measurePreset(renderer, bank[i], riff, figures))
            return failed(renderer.error());
        if (i == 0)
            reference = figures.riffRms;
        const VoiceClass* voice = classOfPreset(figures.name);
        std::printf("| %s | %s | %.1f | %.1f | %+.1f |\n", figures.name.c_str(), voice != nullptr ? voice->name : "none",
                    100.0 * figures.thdN, toDb(figures.riffRms), toDb(figures.riffRms / reference));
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
    const bool isPresets = argc == 5 && std::strcmp(argv[1], "presets") == 0;
    const bool isImpulses = argc == 4 && std::strcmp(argv[1], "impulses") == 0;
    if (!isPresets && !isImpulses)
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
    return presets(renderer, bank, riff);
}
