// Runs the saturation stage's update (CDSPModVizUvez::applySlots) on settings of a seeded sweep
// (SaturationSweep.h), each as a setting not seen before (no hold cache: each worked out):
//     lumo-sat-cost COUNT SEED            runs the first COUNT settings of the sweep;
//     lumo-sat-cost rank COUNT SEED KEEP  times each of them natively (the best of three runs) and
//                                         prints the KEEP slowest, slowest first;
//     lumo-sat-cost replay                runs the settings read back from what rank printed.
// Every run prints the settings it ran, one a line, in order. Their cost is read under callgrind,
// one dump per update (Tools/sat-cost/sat-cost-sweep runs it so and joins the counts to the
// settings). Each line: the index in the sweep, the rate, Drive in dB, the slots in stored form
// (%.17g, so that a setting can be pasted back into a benchmark) and x-gain in dB.
#include "CDSPModVizUvez.h"
#include "SaturationSweep.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace lumo;

namespace {

struct CIndexed {
    long index = 0;
    bench::CSaturationSetting setting;
    double seconds = 0.0;
};

// The only call between two dumps.
[[gnu::noinline]] void costedUpdate(CDSPModVizUvez& stage, const bench::CSaturationSetting& s)
{
    stage.applySlots(s.slots.data(), s.rate);
}

void print(const CIndexed& r)
{
    const bench::CSaturationSetting& s = r.setting;
    std::printf("%ld %.0f %.2f", r.index, s.rate, 20.0 * std::log10(s.slots[0]));
    for (double v : s.slots)
        std::printf(" %.17g", v);
    std::printf(" %.2f\n", 20.0 * std::log10(s.slots[8]));
}

void run(const std::vector<CIndexed>& settings)
{
    CDSPModVizUvez stage;
    for (const CIndexed& r : settings) {
        costedUpdate(stage, r.setting);
        print(r);
    }
}

std::vector<CIndexed> sweep(long count, unsigned long long seed)
{
    bench::CSaturationSweep sweep(seed);
    std::vector<CIndexed> settings(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i)
        settings[static_cast<size_t>(i)] = { i, sweep.next(), 0.0 };
    return settings;
}

int usage()
{
    std::fprintf(stderr, "usage: lumo-sat-cost COUNT SEED | rank COUNT SEED KEEP | replay (COUNT and KEEP 1 to 10000000)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const auto number = [](const char* text, long& n) {
        char* end = nullptr;
        n = std::strtol(text, &end, 10);
        return *end == '\0' && n >= 1 && n <= 10000000;
    };
    long count = 0, keep = 0;
    if (argc == 3 && number(argv[1], count)) {
        run(sweep(count, std::strtoull(argv[2], nullptr, 10)));
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "rank") == 0 && number(argv[2], count) && number(argv[4], keep)) {
        std::vector<CIndexed> settings = sweep(count, std::strtoull(argv[3], nullptr, 10));
        CDSPModVizUvez stage;
        for (CIndexed& r : settings) {
            r.seconds = 1e300;
            for (int k = 0; k < 3; ++k) {
                const auto start = std::chrono::steady_clock::now();
                costedUpdate(stage, r.setting);
                r.seconds = std::min(r.seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
        }
        std::sort(settings.begin(), settings.end(), [](const CIndexed& a, const CIndexed& b) { return a.seconds > b.seconds; });
        settings.resize(std::min(settings.size(), static_cast<size_t>(keep)));
        for (const CIndexed& r : settings)
            print(r);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "replay") == 0) {
        std::vector<CIndexed> settings;
        CIndexed r;
        double driveDb = 0.0, xGainDb = 0.0;
        r.setting.slots.resize(CDSPModVizUvez::SlotCount);
        double* v = r.setting.slots.data();
        while (std::scanf("%ld %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &r.index, &r.setting.rate, &driveDb,
                   &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &xGainDb)
            == 15)
            settings.push_back(r);
        run(settings);
        return 0;
    }
    return usage();
}
