// What one change of a saturation stage value costs the audio thread: the fresh module's update
// (CDSPModVizUvez::applySlots), which the node runs for every change of any of its slots, once per
// 15 ms crossfade and channel. BM_SaturationChange works every setting out as a setting not seen
// before (no hold cache); BM_SaturationChangeKept is the same change where the node's cache holds
// it, as for the second channel of a change or a setting gone back to. Cases: the
// costliest settings of the seeded sweep over the product's ranges (Tools/sat-cost), the amp modes
// at +60 dB of drive, the corners where every hold works (the level hold's search at its longest,
// the detector gain solved for), where the bias is held back (its search at its longest), "Broken"
// at +25 dB as picked and with its Hardness at the top, where the output gain brings a loud and a
// quiet note down, and "Broken" where its detectors' swing holds the bias back.
#include "CDSPModVizUvez.h"
#include "CSaturationHoldCache.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace satchange {

using namespace lumo;

constexpr double Rate = 48000.0;
const double FullDrive = std::pow(10.0, 60.0 / 20.0);

struct CChange {
    const char* name;
    std::vector<double> slots; // drive, h1, h2, hN, b1, lp, x-hp, x-lp, x-gain, x-solo, out-gain-corr
    double rate = Rate;
};

const std::vector<CChange>& changes()
{
    static const std::vector<CChange> list = {
        { "medium_60dB", { FullDrive, 0.001, 0.58, 0.25197033045294004, 0.33, 10200, 300, 5150, 1, 0, -0.41899967281898276 } },
        { "crisper_60dB", { FullDrive, 0.001, 0.8062874081489989, 0.5029406609058801, 0.6355768971689664,
                              10460.911852406232, 70, 5503.805550186422, 1, 0, -0.5180349506343249 } },
        { "harder_60dB", { FullDrive, 0.6797110675727335, 0.007547052098772376, 0.7517286406592293, 0.5787220693239159,
                             9174.775778327883, 117.16745363966922, 4052.504953152533, 1, 0, -0.5239391058336189 } },
        { "softer_60dB", { FullDrive, 0.001, 0.6033287930870561, 0.001, 0, 7213.449130190529, 20.55241705175677,
                             1653.486495815744, 1, 0, -0.37491385515514997 } },
        { "broken_60dB", { FullDrive, 0.6797110675727335, 0.1974115629631705, 0.4963936088071077, 0.8017679324083447,
                             9174.775778327883, 117.16745363966922, 604.7826834573863, 4.753459479870493, 0, -0.75 } },
        // Bias and knees at the top, crossover +24 dB, the drive level at its top.
        { "corner_all_holds", { FullDrive, 0.999, 0.999, 0.25, 1.0, 10200, 300, 5150, 15.848931924611133, 0, 0.2 } },
        // "Harder" with its bias at the top at +25 dB, which would expand: the bias held back.
        { "harder_bias_top_25dB", { std::pow(10.0, 25.0 / 20.0), 0.6797110675727335, 0.007547052098772376,
                                       0.7517286406592293, 1.0, 9174.775778327883, 117.16745363966922, 4052.504953152533,
                                       1, 0, -0.5239391058336189 } },
        // "Broken" with its bias at the top at +25 dB: the bias held back.
        { "broken_bias_top_25dB", { std::pow(10.0, 25.0 / 20.0), 0.6797110675727335, 0.1974115629631705,
                                       0.4963936088071077, 1.0, 9174.775778327883, 117.16745363966922, 604.7826834573863,
                                       4.753459479870493, 0, -0.75 } },
        // "Broken" as picked at +25 dB, whose loud note the output gain brings down, and with its
        // Hardness at the top, whose quiet note it brings down.
        { "broken_25dB", { std::pow(10.0, 25.0 / 20.0), 0.6797110675727335, 0.1974115629631705, 0.4963936088071077,
                              0.8017679324083447, 9174.775778327883, 117.16745363966922, 604.7826834573863,
                              4.753459479870493, 0, -0.75 } },
        { "broken_hardness_top_25dB", { std::pow(10.0, 25.0 / 20.0), 0.6797110675727335, 0.999, 0.4963936088071077,
                                           0.8017679324083447, 9174.775778327883, 117.16745363966922, 604.7826834573863,
                                           4.753459479870493, 0, -0.75 } },
        // "Broken" at 0 dB with its Hardness at the bottom and with its Bias at 0.9: the bias held
        // back by the detectors' swing, each trial of its search modelling the swing too.
        { "broken_hardness_bottom_0dB", { 1.0, 0.6797110675727335, 0.001, 0.4963936088071077,
                                           0.8017679324083447, 9174.775778327883, 117.16745363966922, 604.7826834573863,
                                           4.753459479870493, 0, -0.75 } },
        { "broken_bias_09_0dB", { 1.0, 0.6797110675727335, 0.1974115629631705, 0.4963936088071077,
                                           0.9, 9174.775778327883, 117.16745363966922, 604.7826834573863,
                                           4.753459479870493, 0, -0.75 } },
        // hardness1 0.999 and bias1 1.0, the setting that rang after a note.
        { "corner_ringing", { FullDrive, 0.999, 0.58, 0.25, 1.0, 10200, 300, 5150, 1, 0, -0.42 } },
        // The costliest settings of two seeded sweeps of 300,000 settings each (Tools/sat-cost, seeds 9
        // and 2026): Drive at its bottom, Bias high, Hardness low, the detectors past the swing's
        // gate: the bias's search at its longest, each trial modelling the detectors' swing too.
        { "sweep_costliest", { 0.31622776601683794, 0.81404448634501991, 0.038810081841024628, 0.41988401253162339,
                                 0.82485578278264882, 1924.9150356746654, 1, 240.02193438568244, 4.9365695738368691, 0,
                                 -0.10360911724216526 },
            96000.0 },
        { "sweep_costliest_2026", { 0.31622776601683794, 0.85251027547784697, 0.0079959521147695035,
                                      0.21164479509229583, 0.82713458514563376, 22000, 9721.2805504066018,
                                      11752.867064759399, 15.848931924611133, 0, -0.6627798110490275 },
            96000.0 },
        // "Broken" at -4 dB of drive with x-gain +24 dB, Hardness at its bottom and Bias at its top.
        { "broken_corner_minus4dB", { std::pow(10.0, -4.0 / 20.0), 0.6797110675727335, 0.001, 0.4963936088071077, 1.0,
                                        9174.775778327883, 117.16745363966922, 604.7826834573863,
                                        std::pow(10.0, 24.0 / 20.0), 0, -0.75 } },
    };
    return list;
}

void BM_SaturationChange(benchmark::State& state, size_t which)
{
    const std::vector<double>& v = changes()[which].slots;
    CDSPModVizUvez s;
    for (auto _ : state) {
        s.applySlots(v.data(), changes()[which].rate);
        benchmark::DoNotOptimize(&s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// The same change where the node's cache holds the setting.
void BM_SaturationChangeKept(benchmark::State& state, size_t which)
{
    const std::vector<double>& v = changes()[which].slots;
    CSaturationHoldCache kept;
    CDSPModVizUvez s;
    s.applySlots(v.data(), changes()[which].rate, &kept);
    for (auto _ : state) {
        s.applySlots(v.data(), changes()[which].rate, &kept);
        benchmark::DoNotOptimize(&s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

const bool Registered = [] {
    for (size_t i = 0; i < changes().size(); ++i) {
        benchmark::RegisterBenchmark((std::string("BM_SaturationChange/") + changes()[i].name).c_str(),
            BM_SaturationChange, i);
        benchmark::RegisterBenchmark((std::string("BM_SaturationChangeKept/") + changes()[i].name).c_str(),
            BM_SaturationChangeKept, i);
    }
    return true;
}();

} // namespace satchange
