// Runs the saturation stage's update (CDSPModVizUvez::applySlots) once for each setting of a seeded
// sweep (SaturationSweep.h) and prints the settings, one a line, in the order it ran them:
//     lumo-sat-cost [COUNT [SEED]]
// Its cost per setting is read under callgrind, one dump per update (Tools/sat-cost/sat-cost-sweep
// runs it so and joins the counts to the settings). Each line: the index, the rate, Drive in dB,
// the slots in stored form (%.17g, so that a setting can be pasted back into a benchmark) and
// x-gain in dB.
#include "CDSPModVizUvez.h"
#include "SaturationSweep.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace lumo;

namespace {

// What is printed must not be derived before the update runs: the update is the only call
// between two dumps.
[[gnu::noinline]] void costedUpdate(CDSPModVizUvez& stage, const bench::CSaturationSetting& s)
{
    stage.applySlots(s.slots.data(), s.rate);
}

} // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 127;
    if (count <= 0 || count > 1000000) {
        std::fprintf(stderr, "lumo-sat-cost: COUNT is 1 to 1000000\n");
        return 2;
    }
    bench::CSaturationSweep sweep(seed);
    CDSPModVizUvez stage;
    for (long i = 0; i < count; ++i) {
        const bench::CSaturationSetting s = sweep.next();
        costedUpdate(stage, s);
        std::printf("%ld %.0f %.2f", i, s.rate, 20.0 * std::log10(s.slots[0]));
        for (double v : s.slots)
            std::printf(" %.17g", v);
        std::printf(" %.2f\n", 20.0 * std::log10(s.slots[8]));
    }
    return 0;
}
