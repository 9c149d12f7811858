// The product bundle as a host plays it, under faults a host hands it: NaN and infinite input
// samples in both amplifier modes with the cabinet on and off, and the switches of "Mode" and
// "CabEnab" while a sine plays, which must not step the signal. No full block after the first
// two allocates or frees system memory, across the switches included.
#include "AllocationCounter.h"
#include "ProductBundleFixture.h"

#include "ProductTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace dravelhost {
namespace {

using Channels = std::vector<std::vector<float>>;
using producttest::sine;

constexpr double Rate = 48000.0;
constexpr int Block = 512;

class ProductFaults : public ProductBundleTest {
protected:
    // The inputs in host blocks; before the block that starts at a key of changes, its text
    // settings are made. The full blocks from WarmBlocks on that allocate or free system memory
    // are described in systemMemoryCalls.
    Channels render(HostedInstance& instance, const Channels& in,
                    const std::vector<std::pair<size_t, std::pair<const char*, const char*>>>& changes = {})
    {
        const size_t channels = in.size();
        Channels inBlock(channels, std::vector<float>(Block)), outBlock(channels, std::vector<float>(Block));
        Channels out(channels, std::vector<float>(in[0].size()));
        std::vector<float*> inPtr, outPtr;
        for (size_t c = 0; c < channels; ++c) {
            inPtr.push_back(inBlock[c].data());
            outPtr.push_back(outBlock[c].data());
        }
        for (size_t pos = 0; pos < in[0].size(); pos += Block) {
            for (const auto& [at, setting] : changes)
                if (at == pos)
                    setText(instance, setting.first, setting.second);
            const int n = static_cast<int>(std::min<size_t>(Block, in[0].size() - pos));
            for (size_t c = 0; c < channels; ++c)
                std::copy_n(in[c].begin() + static_cast<long>(pos), n, inBlock[c].begin());
            {
                lumo::testsupport::AllocationCounter counter;
                EXPECT_TRUE(instance.process(inPtr.data(), outPtr.data(), n));
                // A shorter block than any before may draw samples of a new size from the pools.
                if (pos >= WarmBlocks * Block && n == Block && (counter.allocations() != 0 || counter.frees() != 0))
                    systemMemoryCalls += "block at " + std::to_string(pos) + ": " + counter.describe() + "; ";
            }
            for (size_t c = 0; c < channels; ++c)
                std::copy_n(outBlock[c].begin(), n, out[c].begin() + static_cast<long>(pos));
        }
        return out;
    }


    // Expects that no block rendered since the last call allocated or freed system memory.
    void expectNoSystemMemoryCalls()
    {
        if (lumo::testsupport::AllocationCounter::isActive()) {
            EXPECT_EQ(systemMemoryCalls, "");
        }
        systemMemoryCalls.clear();
    }

    // Blocks a new instance may allocate in.
    static constexpr size_t WarmBlocks = 2;

    std::string systemMemoryCalls;
};

// NaN, +inf and -inf at the start, inside and at the end of a host block, in one channel or the
// other, in both amplifier modes with the cabinet on and off, mono and stereo: the output is
// finite from the block after the bad sample (the input is cleaned where the host hands it over,
// so in fact from the bad sample on), and the guitar still sounds at the end.
TEST_F(ProductFaults, NonFiniteInputSamplesLeaveTheOutputFinite)
{
    const size_t length = static_cast<size_t>(0.5 * Rate);
    const float bads[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
    const size_t positions[] = {Block * 3, Block * 5 + 200, Block * 8 - 1};
    for (int channels : {1, 2})
        for (const char* mode : {"Type 1", "Type 2"})
            for (const char* cabinet : {"On", "Off"}) {
                auto instance = makeInstance(channels);
                setText(*instance, "Mode", mode);
                setText(*instance, "CabEnab", cabinet);
                Channels in(static_cast<size_t>(channels), sine(220.0, 0.3, length));
                // Each bad sample in a block of its own.
                size_t k = 0;
                for (float bad : bads)
                    for (size_t at : positions) {
                        in[k % static_cast<size_t>(channels)][at + k * Block * 2] = bad;
                        ++k;
                    }
                const Channels out = render(*instance, in);
                expectNoSystemMemoryCalls();
                for (size_t c = 0; c < out.size(); ++c) {
                    SCOPED_TRACE(std::to_string(channels) + " channels, " + mode + ", cabinet " + cabinet +
                                 ", output " + std::to_string(c));
                    const auto bad = std::find_if(out[c].begin(), out[c].end(),
                                                  [](float v) { return !std::isfinite(v); });
                    EXPECT_EQ(bad, out[c].end()) << "at " << (bad - out[c].begin());
                    double sum = 0.0;
                    for (size_t i = length - Block * 4; i < length; ++i)
                        sum += static_cast<double>(out[c][i]) * out[c][i];
                    EXPECT_GT(std::sqrt(sum / (Block * 4)), 0.01);
                }
            }
}

// The largest sample step of x over [from, to).
double largestStep(const std::vector<float>& x, size_t from, size_t to)
{
    double step = 0.0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i)
        step = std::max(step, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    return step;
}

// A 240 Hz sine at -12 dBFS while "Mode" goes Type 1 -> Type 2 -> Type 1 and "CabEnab" Off ->
// On -> Off: the largest sample step within 50 ms after each switch stays within 6 dB of the
// largest step away from the switches.
TEST_F(ProductFaults, SwitchingModeOrCabinetDoesNotStepTheSignal)
{
    const size_t length = static_cast<size_t>(2.0 * Rate);
    const size_t window = static_cast<size_t>(0.05 * Rate);
    struct Switch {
        const char* id;
        const char* from;
        const char* to;
    };
    const Switch switches[] = {{"Mode", "Type 1", "Type 2"}, {"CabEnab", "Off", "On"}};
    for (int channels : {1, 2})
        for (const Switch& s : switches) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + s.id);
            auto instance = makeInstance(channels);
            setText(*instance, s.id, s.from);
            const std::vector<size_t> at = {Block * 40, Block * 100, Block * 160};
            const Channels in(static_cast<size_t>(channels), sine(240.0, std::pow(10.0, -12.0 / 20.0), length));
            // Both settings played once before: the pools then hold what the nodes of each take.
            render(*instance, Channels(static_cast<size_t>(channels), std::vector<float>(Block * 8)),
                   {{Block * 2, {s.id, s.to}}, {Block * 5, {s.id, s.from}}});
            systemMemoryCalls.clear();
            const Channels out =
                render(*instance, in, {{at[0], {s.id, s.to}}, {at[1], {s.id, s.from}}, {at[2], {s.id, s.to}}});
            expectNoSystemMemoryCalls();
            for (size_t c = 0; c < out.size(); ++c) {
                // Elsewhere: from 0.2 s (past the start) on, outside the switches' windows.
                double elsewhere = 0.0;
                size_t from = static_cast<size_t>(0.2 * Rate);
                for (size_t a : at) {
                    elsewhere = std::max(elsewhere, largestStep(out[c], from, a));
                    from = a + window;
                }
                elsewhere = std::max(elsewhere, largestStep(out[c], from, length));
                ASSERT_GT(elsewhere, 0.0);
                for (size_t a : at) {
                    const double near = largestStep(out[c], a, a + window);
                    EXPECT_LE(20.0 * std::log10(near / elsewhere), 6.0)
                        << "switch at " << a << ": " << near << " against " << elsewhere << " elsewhere";
                }
            }
        }
}

// "CabEnab" Off and On again while a sine plays: once the switch's fades and the impulse's
// length have passed, the output is the output of an instance that was never switched, the
// kernels kept across the switch starting from silence as new ones would.
TEST_F(ProductFaults, TheCabinetSwitchedOffAndOnSoundsAsOneNeverSwitched)
{
    const size_t length = static_cast<size_t>(3.0 * Rate);
    const size_t off = Block * 40, on = Block * 80;
    const size_t settled = on + static_cast<size_t>(1.5 * Rate);
    for (int channels : {1, 2}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        auto plain = makeInstance(channels);
        auto toggled = makeInstance(channels);
        const Channels in(static_cast<size_t>(channels), sine(240.0, 0.25, length));
        const Channels expected = render(*plain, in);
        const Channels out = render(*toggled, in, {{off, {"CabEnab", "Off"}}, {on, {"CabEnab", "On"}}});
        expectNoSystemMemoryCalls();
        for (size_t c = 0; c < out.size(); ++c) {
            double difference = 0.0, peak = 0.0, offPart = 0.0;
            for (size_t i = settled; i < length; ++i) {
                difference = std::max(difference, std::fabs(static_cast<double>(out[c][i]) - expected[c][i]));
                peak = std::max(peak, std::fabs(static_cast<double>(expected[c][i])));
            }
            // The switch itself was heard: the cabinet off sounds otherwise.
            for (size_t i = off + Block * 8; i < on; ++i)
                offPart = std::max(offPart, std::fabs(static_cast<double>(out[c][i]) - expected[c][i]));
            ASSERT_GT(peak, 0.01);
            EXPECT_GT(offPart, 0.1 * peak) << "output " << c;
            EXPECT_LE(difference, 1e-6) << "output " << c << ", against a peak of " << peak;
        }
    }
}

} // namespace
} // namespace dravelhost
