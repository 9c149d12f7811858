// Prints the dependency floors of the amplifier stages' sample loops on this machine, on the
// signals and settings their benchmarks run, beside the budgets of the nodes through the graph:
//     build/Tools/amp-floor/lumo-amp-floor
// The graph's nodes run two channels in one pass, as the lanes of one register, and the pairs are
// traced as they run. Exits with 1 when a traced loop does not reproduce its processor's output
// bit for bit.
#include "AmpBenchSignals.h"
#include "AmpBenchSlots.h"
#include "AmpFloor.h"
#include "LatencyProbe.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumo;
using namespace lumo::ampfloor;

namespace {

constexpr int BlockLength = 512;
constexpr int Blocks = 16;
constexpr double Rate = 48000.0;

// A channel of the module benchmarks' block, which they hand the node every sub-block.
std::vector<double> graphChannel(int channel)
{
    std::vector<double> v(BlockLength * Blocks);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = bench::graphSignalAt(channel, static_cast<int>(i % BlockLength));
    return v;
}

struct CRow {
    const char* name;
    std::vector<double> slots;
    bool tube;
    double budget;
};

} // namespace

int main()
{
    const CLatencies lat = measureLatencies();
    std::printf("Latencies, ns (dependent chains of packed doubles): add %.3f, multiply %.3f, divide %.3f, "
                "and %.3f\n\n",
        lat.add, lat.mul, lat.div, lat.logic);

    const std::vector<double> lanes[2] = { graphChannel(0), graphChannel(1) };
    const std::vector<double> guitar = bench::guitarLikeSignal(1.0);
    // The kernel benchmarks' second channel: the same signal three blocks on.
    std::vector<double> guitarRight(guitar.size());
    for (size_t i = 0; i < guitar.size(); ++i)
        guitarRight[i] = guitar[(i + 3 * BlockLength) % guitar.size()];
    const CRow rows[] = {
        { "tube highpass", bench::tubeSlots(false, false), true, 8.0 },
        { "tube feedback", bench::tubeSlots(true, false), true, 8.0 },
        { "tube monitor", bench::tubeSlots(false, true), true, 8.0 },
        { "saturation plain", bench::saturationSlots(false), false, 15.0 },
        { "saturation solo", bench::saturationSlots(true), false, 15.0 },
    };

    std::printf("%-18s %s\n%-18s %s\n", "", "one channel, ns per sample   pair, ns per channel-sample", "",
        "graph 1  graph 2  guitar       graph     guitar   budget");
    bool allMatch = true;
    const auto checked = [&](const CFloor& f) {
        allMatch = allMatch && f.matches;
        return f.perSample;
    };
    for (const CRow& row : rows) {
        const auto floorOf = [&](const std::vector<double>& in) {
            return checked(row.tube ? tubeFloor(row.slots, in, lat, Rate) : saturationFloor(row.slots, in, lat, Rate));
        };
        const double first = floorOf(lanes[0]), second = floorOf(lanes[1]), noise = floorOf(guitar);
        const auto pairOf = [&](const std::vector<double>& left, const std::vector<double>& right) {
            return checked(row.tube ? tubePairFloor(row.slots, left, right, lat, Rate)
                                    : saturationPairFloor(row.slots, left, right, lat, Rate));
        };
        std::printf("%-18s %7.2f  %7.2f  %6.2f     %7.2f    %7.2f   %6.1f\n", row.name, first, second, noise,
            pairOf(lanes[0], lanes[1]), pairOf(guitar, guitarRight), row.budget);
    }
    if (!allMatch) {
        std::printf("\nA traced loop differs from its processor: the floors above do not follow the code.\n");
        return 1;
    }
    return 0;
}
