// dravel-levels tube|saturation BUNDLE PRESET_DIR [SHARD COUNT] [--detail TEXT]
//
// How loud each stage plays a guitar at every playing strength, through the product bundle: every
// tube mode and Type 1 factory preset, or every amp mode at Drive -10 to +60 dB and Type 2 factory
// preset, as picked and with each shape knob at either end, on the plucked model's phrases and on
// phrases of notes that sox plucks (`sox synth pluck`, when sox is on the path) and on the model's
// phrases played by the General MIDI sound font the build found (fluidsynth), each at peaks of
// -24, -18, -12, -6 and -1 dBFS (StageLevels.h: ungated loudness, gate and reverb off).
//
// One line per state: the steepest rise of its loudness per dB of input, how far it plays above
// (and below) the setting as picked on the same phrase at the same peak, its loudest output peak
// with the setting's own there, and its loudest peak over 0 dBFS on a phrase and peak where the
// setting's own stays under; "where" names the phrase and the peak. With
// SHARD and COUNT it plays every COUNT-th setting from the SHARD-th, so that runs can share cores.
// With --detail, the states whose name holds TEXT also print, per phrase, their loudness at each
// peak against the setting as picked.
#include "StageLevels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace dravelmeasure;

namespace {

const std::vector<double> DrivesDb = { -10.0, 0.0, 12.0, 25.0, 40.0, 60.0 };

int usage()
{
    std::fprintf(stderr, "usage: dravel-levels tube|saturation BUNDLE PRESET_DIR [SHARD COUNT] [--detail TEXT]\n");
    return 2;
}

std::string peakName(int k)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g dBFS", LevelPeaksDbfs[k]);
    return text;
}

void report(const std::string& name, const PlayedLevels& own, const PlayedLevels* picked,
            const std::vector<LevelPhrase>& phrases, bool detail)
{
    const Rise rise = steepestRise(own);
    double above = -1e9, below = -1e9, peak = -1e9, pickedPeak = -1e9, over = -1e9, overPicked = -1e9;
    std::string aboveAt, belowAt, peakAt, overAt;
    for (size_t p = 0; p < phrases.size(); ++p)
        for (int k = 0; k < LevelPeakCount; ++k) {
            const std::string at = phrases[p].name + " at " + peakName(k);
            if (own.peakDbfs[p][static_cast<size_t>(k)] > peak) {
                peak = own.peakDbfs[p][static_cast<size_t>(k)];
                pickedPeak = picked ? picked->peakDbfs[p][static_cast<size_t>(k)] : peak;
                peakAt = at;
            }
            if (!picked)
                continue;
            if (picked->peakDbfs[p][static_cast<size_t>(k)] <= 0.0 && own.peakDbfs[p][static_cast<size_t>(k)] > over) {
                over = own.peakDbfs[p][static_cast<size_t>(k)];
                overPicked = picked->peakDbfs[p][static_cast<size_t>(k)];
                overAt = at;
            }
            const double d = own.loudness[p][static_cast<size_t>(k)] - picked->loudness[p][static_cast<size_t>(k)];
            if (d > above)
                above = d, aboveAt = at;
            if (-d > below)
                below = -d, belowAt = at;
        }
    std::printf("%s | rise %.3f LU/dB (%s, %s to %s)", name.c_str(), rise.luPerDb, phrases[static_cast<size_t>(rise.phrase)].name.c_str(),
        peakName(rise.peak - 1).c_str(), peakName(rise.peak).c_str());
    if (picked)
        std::printf(" | above %+.2f LU (%s) | below %.2f LU (%s)", above, aboveAt.c_str(), below, belowAt.c_str());
    std::printf(" | peak %+.2f dBFS, as picked %+.2f (%s)", peak, pickedPeak, peakAt.c_str());
    if (picked && over > 0.0)
        std::printf(" | over 0 dBFS where the setting is not: %+.2f, as picked %+.2f (%s)", over, overPicked, overAt.c_str());
    std::printf("\n");
    if (detail && picked)
        for (size_t p = 0; p < phrases.size(); ++p) {
            std::printf("    %s, LU against the setting from the softest peak up:", phrases[p].name.c_str());
            for (int k = 0; k < LevelPeakCount; ++k)
                std::printf(" %+.2f", own.loudness[p][static_cast<size_t>(k)] - picked->loudness[p][static_cast<size_t>(k)]);
            std::printf("\n");
        }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::string detail;
    if (argc >= 6 && std::strcmp(argv[argc - 2], "--detail") == 0) {
        detail = argv[argc - 1];
        argc -= 2;
    }
    if ((argc != 4 && argc != 6) || (std::strcmp(argv[1], "tube") != 0 && std::strcmp(argv[1], "saturation") != 0))
        return usage();
    const bool saturation = std::strcmp(argv[1], "saturation") == 0;
    const int shard = argc == 6 ? std::atoi(argv[4]) : 0;
    const int count = argc == 6 ? std::max(1, std::atoi(argv[5])) : 1;
    BundleRenderer renderer;
    ShippedSettings shipped;
    std::string error;
    if (!renderer.load(argv[2]) || !loadShippedSettings(renderer, argv[3], shipped, error)) {
        std::fprintf(stderr, "dravel-levels: %s\n", error.empty() ? renderer.error().c_str() : error.c_str());
        return 1;
    }
    std::vector<LevelPhrase> phrases = pluckedLevelPhrases();
    const std::vector<LevelPhrase> fromSox = soxPluckedPhrases("sox");
    if (fromSox.empty())
        std::fprintf(stderr, "dravel-levels: sox cannot be run; the plucked model's phrases alone\n");
    phrases.insert(phrases.end(), fromSox.begin(), fromSox.end());
    const std::vector<LevelPhrase> sampled = sampledLevelPhrases(DRAVEL_LEVELS_SOUND_FONT);
    if (sampled.empty())
        std::fprintf(stderr, "dravel-levels: no sound font plays (%s); no sampled phrases\n", DRAVEL_LEVELS_SOUND_FONT);
    phrases.insert(phrases.end(), sampled.begin(), sampled.end());
    const std::vector<StageSetting> settings = saturation ? saturationSettings(shipped, DrivesDb) : tubeSettings(shipped);
    for (size_t i = static_cast<size_t>(shard); i < settings.size(); i += static_cast<size_t>(count)) {
        const StageSetting& s = settings[i];
        PlayedLevels picked;
        std::vector<KnobEnd> ends;
        if (!playLevels(renderer, s, phrases, picked) || !shapeKnobEnds(renderer, s, ends)) {
            std::fprintf(stderr, "dravel-levels: %s: %s\n", s.name.c_str(), renderer.error().c_str());
            return 1;
        }
        report(s.name + ", as picked", picked, nullptr, phrases, false);
        for (const KnobEnd& end : ends) {
            PlayedLevels played;
            if (!playLevels(renderer, withKnob(s, end), phrases, played)) {
                std::fprintf(stderr, "dravel-levels: %s: %s\n", s.name.c_str(), renderer.error().c_str());
                return 1;
            }
            const std::string name = s.name + ", " + end.name;
            report(name, played, &picked, phrases, !detail.empty() && name.find(detail) != std::string::npos);
        }
    }
    return 0;
}
