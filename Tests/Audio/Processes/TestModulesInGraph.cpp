// Every node type of the simple modules run in a graph on white noise and a 1 kHz sine at
// 48 kHz: its output equals the plain reference loop computed here, exactly, in sub-blocks of
// 1, 37 and 512 samples; 10,000 sub-blocks with parameter changes (and so crossfades) give
// every block back to the pool; warm sub-blocks allocate nothing and lock nothing; and behind
// the anti-denormal node 30 s of silence after a burst yields no subnormal sample.
#include "ModuleHarness.h"

#include "AllocationCounter.h"
#include "DSPNoise.h"

#include <cmath>
#include <map>
#include <random>
#include <string>

namespace lumo {
namespace {

using namespace moduletest;
using testsupport::AllocationCounter;

// The start value of the noise generators. The first test stores it in CAudioEnv::rndinit, and the
// references count up from it by channel, so both sides must use this constant.
constexpr uint32_t Seed = 1000;
// Index of the first input signal that feeds port 1. Signals 0 to 7 are left for port 0, of which
// the largest case uses five, and port 1 reads signals 8 and 9.
constexpr int Port1Signals = 8;

using CExpected = std::map<int, std::vector<double>>;

// One node setup with its expected output. The three tests share these cases, but only the first
// calls reference; the other two use the setup and, for the crossfades, the toggle.
struct CModuleCase {
    const char* name;
    const char* def;
    std::vector<std::pair<const char*, std::vector<double>>> params;
    int port0;
    int port1;
    // A parameter switched between two values every few hundred sub-blocks (null: none).
    const char* toggle;
    // The even-numbered changes of a pass, counted from 0, set toggleB and the odd ones toggleA.
    double toggleA;
    double toggleB;
    // The outputs by channel number, from the whole input signals.
    std::function<CExpected(const CSignals&, int)> reference;
};

// Each output channel c of a per-channel node: f(c, t).
CExpected perChannel(int channels, int length, const std::function<double(int, int)>& f)
{
    // Channels are filled one after the other, each in time order. A channel enters the map with
    // its first sample, so a length of 0 gives an empty map.
    CExpected out;
    for (int c = 0; c < channels; ++c)
        for (int t = 0; t < length; ++t)
            out[c].push_back(f(c, t));
    return out;
}

// The noise of the generator seeded with seed, over length samples.
std::vector<double> noiseFrom(uint32_t seed, int length)
{
    // The masked bit is either 0 or 8388608, and 8388608 * 2.384185791015625e-18 is 2e-11, so each
    // sample is about +1e-11 or -1e-11. The seed advances before its first use: 1000 becomes
    // 30043011, which has the bit set, so the first sample is the positive one. The unsigned
    // product wraps modulo 2^32, which the sequence relies on.
    std::vector<double> out(length);
    for (int t = 0; t < length; ++t) {
        seed = seed * 30013u + 30011u;
        out[t] = static_cast<double>(seed & 0x800000u) * 2.384185791015625e-18 - 1e-11;
    }
    return out;
}

// Each channel c: the noise of the module seeded Seed + c.
CExpected noiseChannels(int channels, int length)
{
    // This is also the expected output of the muted gain, the silent bypass and the group solo:
    // those nodes put out the tiny noise, not zeros.
    CExpected out;
    for (int c = 0; c < channels; ++c)
        out[c] = noiseFrom(Seed + c, length);
    return out;
}

// The reference formulas are compared bit for bit, so the order of their floating-point operations
// matters. Rewriting one into an algebraically equal form can change the last bit and fail the
// test.
std::vector<CModuleCase> moduleCases()
{
    // The raised-cosine weight for a mix of 0.3, about 0.206. The curve runs from 0 at mix 0 to 1
    // at mix 1, so it is not the parameter value itself.
    const double k = 0.5 - 0.5 * std::cos(std::numbers::pi * 0.3);
    return {
        { "gain", "modGain", { { "gain", { 0.7 } } }, 2, 0, "gain", 0.7, 1.5,
          [](const CSignals& in, int n) { return perChannel(2, n, [&](int c, int t) { return in[c][t] * 0.7; }); } },
        { "gain inverted", "modGain", { { "gain", { 0.5 } }, { "phase-invert", { 1.0 } } }, 2, 0, "gain", 0.5, 1.0,
          [](const CSignals& in, int n) { return perChannel(2, n, [&](int c, int t) { return in[c][t] * -0.5; }); } },
        { "gain muted", "modGain", { { "mute", { 1.0 } } }, 2, 0, "mute", 1.0, 0.0,
          [](const CSignals&, int n) { return noiseChannels(2, n); } },
        { "mix", "modMix", { { "mix", { 0.3 } } }, 2, 2, "mix", 0.3, 0.8,
          [k](const CSignals& in, int n) {
              return perChannel(2, n, [&](int c, int t) {
                  const double a = in[c][t];
                  const double b = in[Port1Signals + c][t];
                  // A weight of 0 leaves the port 0 sample and a weight of 1 gives that of port 1.
                  return (b - a) * k + a;
              });
          } },
        { "router average of five", "modInRouter", { { "routing", { 1.0, 1.0, 1.0, 1.0, 1.0 } } }, 5, 0, "routing",
          1.0, 2.0,
          [](const CSignals& in, int n) {
              return perChannel(1, n, [&](int, int t) {
                  double sum = 0.0;
                  for (int s = 0; s < 5; ++s)
                      sum = sum + in[s][t];
                  // Multiplies by the reciprocal instead of dividing by 5; 1.0 / 5 is itself
                  // rounded, so the two can differ in the last bit.
                  return sum * (1.0 / 5);
              });
          } },
        { "output router", "modOutRouter", {}, 2, 0, "routing", 2.0, 1.0,
          [](const CSignals& in, int n) { return perChannel(2, n, [&](int c, int t) { return in[c][t]; }); } },
        { "force mono", "modForceMono", {}, 2, 0, "enable", 1.0, 0.0,
          [](const CSignals& in, int n) { return perChannel(1, n, [&](int, int t) { return in[0][t]; }); } },
        { "dual mono", "modDualMono", {}, 1, 0, "lr-swap", 0.0, 1.0,
          [](const CSignals& in, int n) { return perChannel(2, n, [&](int, int t) { return in[0][t]; }); } },
        { "junction", "modNode", {}, 2, 0, nullptr, 0.0, 0.0,
          [](const CSignals& in, int n) { return perChannel(2, n, [&](int c, int t) { return in[c][t]; }); } },
        { "anti-denormal noise", "modDenorm", {}, 2, 0, nullptr, 0.0, 0.0,
          [](const CSignals& in, int n) {
              CExpected out;
              for (int c = 0; c < 2; ++c) {
                  // Each channel has a generator of its own that starts at Seed + c and keeps
                  // running over the whole signal, whatever the sub-block length.
                  uint32_t s = Seed + c;
                  for (int t = 0; t < n; ++t) {
                      s = s * 30013u + 30011u;
                      // The offset is subtracted from the input before the bit's value is added.
                      // Forming the noise sample first, as noiseFrom does, could round
                      // differently.
                      out[c].push_back((in[c][t] - 1e-11) + static_cast<double>(s & 0x800000u) * 2.384185791015625e-18);
                  }
              }
              return out;
          } },
        { "bypass to dry", "modBypass", { { "enable", { 1.0 } } }, 2, 2, "enable", 1.0, 0.0,
          [](const CSignals& in, int n) {
              // With the bypass enabled and a second port connected, the output is the port 1
              // signal, here signals 8 and 9.
              return perChannel(2, n, [&](int c, int t) { return in[Port1Signals + c][t]; });
          } },
        { "bypass silence", "modBypass", { { "enable", { 1.0 } } }, 2, 0, "group-solo", 0.0, 1.0,
          [](const CSignals&, int n) { return noiseChannels(2, n); } },
        { "group solo", "modBypass", { { "group-solo", { 0.0, 1.0 } } }, 2, 0, "enable", 0.0, 1.0,
          [](const CSignals&, int n) { return noiseChannels(2, n); } },
        { "multiply", "modMult", {}, 2, 2, nullptr, 0.0, 0.0,
          [](const CSignals& in, int n) {
              return perChannel(2, n, [&](int c, int t) { return in[c][t] * in[Port1Signals + c][t]; });
          } },
        { "divide", "modDiv", {}, 2, 2, nullptr, 0.0, 0.0,
          [](const CSignals& in, int n) {
              return perChannel(2, n, [&](int c, int t) { return in[c][t] / in[Port1Signals + c][t]; });
          } },
        { "absolute value", "modAbs", {}, 2, 0, nullptr, 0.0, 0.0,
          [](const CSignals& in, int n) { return perChannel(2, n, [&](int c, int t) { return std::fabs(in[c][t]); }); } },
    };
}

// Channel numbers start at 0 for either port. Which input signals they read is set by the offset
// given to feed, not by the descriptor.
std::vector<CAudioBlock> channels(int count)
{
    std::vector<CAudioBlock> out;
    for (int c = 0; c < count; ++c)
        out.push_back(descriptor(c, 0, 0));
    return out;
}

// Holds the graph setup that the three tests share, with each case's node either fed directly or
// placed behind another node.
class ModulesInGraphTest : public ModuleTest {
protected:
    // The case's node named name in g, its ports fed by hand, or linked from upstream when
    // given; one sink.
    CAudioProcessBase* build(const CModuleCase& c, const std::string& name, CModuleGraph& g,
                             CAudioProcessBase* upstream = nullptr)
    {
        CAudioProcessBase* node = makeModule(name.c_str(), c.def);
        for (const auto& [param, values] : c.params) {
            // Multi-valued solo parameters are one value per group; the rest one row.
            if (std::string(param) == "group-solo") {
                // The values { 0.0, 1.0 } set group 0 to 0 and group 1 to 1. Other parameters pass
                // their whole vector in one call, as the five routing values of the router do.
                for (size_t grp = 0; grp < values.size(); ++grp)
                    setParam((name + "." + param).c_str(), values[grp], static_cast<int>(grp));
            } else
                setParam((name + "." + param).c_str(), values);
        }
        // A node with two ports gets the same upstream output at both, so a mix or multiply case
        // then works on one signal twice.
        if (upstream != nullptr) {
            g.link(upstream, node, 0);
            if (c.port1 > 0)
                g.link(upstream, node, 1);
        } else {
            g.feed(node, 0, 48000.0, channels(c.port0), 0);
            if (c.port1 > 0)
                g.feed(node, 1, 48000.0, channels(c.port1), Port1Signals);
        }
        // An upstream node must already have been added by the caller, as the guard is in the
        // silence test; build adds only its own node.
        g.add(node);
        g.sink(node);
        return node;
    }

    void toggle(const CModuleCase& c, const std::string& name, bool second)
    {
        // Junction, noise, multiply, divide and absolute value have no toggle, so they run without
        // parameter changes.
        if (c.toggle != nullptr)
            setParam((name + "." + c.toggle).c_str(), second ? c.toggleB : c.toggleA);
    }

    // Numbers the node names so that they stay distinct within a test. GoogleTest makes a new
    // fixture for each test, so it starts at 0 again.
    int count = 0;
};

TEST_F(ModulesInGraphTest, OutputsEqualTheReferenceLoopsInEverySubBlockLength)
{
    const int total = 2048;
    for (const CModuleCase& c : moduleCases()) {
        for (CSignalKind kind : { CSignalKind::Noise, CSignalKind::Sine }) {
            CSignals in = testSignals(kind, Port1Signals + 2, total);
            // Computed once from the whole signal and reused for the three lengths, so state that
            // did not carry over a sub-block boundary would show as a difference.
            const CExpected expected = c.reference(in, total);
            for (int length : { 1, 37, 512 }) {
                SCOPED_TRACE(std::string(c.name) + (kind == CSignalKind::Noise ? ", noise" : ", sine") +
                             ", sub-blocks of " + std::to_string(length));
                // Must come before the graph and node are made. Each run puts the start seed back,
                // so the noise of channel c can be compared with the sequence that starts at Seed
                // + c.
                CAudioEnv::rndinit.store(static_cast<int32_t>(Seed));
                CModuleGraph g(mainDef);
                build(c, "plugin.n" + std::to_string(count++), g);
                g.run(in, length);
                // Rounds up, because the last sub-block may be shorter: 2048 samples in blocks of
                // 37 make 56 blocks, the last with 13 samples.
                ASSERT_EQ(g.captured().blocks.size(), static_cast<size_t>((total + length - 1) / length));
                // The loop below looks only at expected channels, so this count is what catches an
                // extra one.
                ASSERT_EQ(g.captured().last().size(), expected.size());
                for (const auto& [id, want] : expected) {
                    const std::vector<double> got = g.captured().signal(id);
                    ASSERT_EQ(got.size(), want.size()) << "channel " << id;
                    for (int t = 0; t < total; ++t)
                        ASSERT_EQ(got[t], want[t]) << "channel " << id << " sample " << t;
                }
            }
        }
    }
}

TEST_F(ModulesInGraphTest, ManySubBlocksWithCrossfadesGiveEveryBlockBackAndWarmOnesAreQuiet)
{
    const CSignals in = testSignals(CSignalKind::Noise, Port1Signals + 2, 48000);
    for (const CModuleCase& c : moduleCases()) {
        SCOPED_TRACE(c.name);
        const std::string name = "plugin.p" + std::to_string(count++);
        CModuleGraph g(mainDef);
        CAudioProcessBase* node = build(c, name, g);
        // One pass of the sequence warms the pools and the spare modules; a second of the
        // same lengths and changes must need nothing new.
        auto pass = [&](int steps, unsigned seed, bool counted, long& allocations, long& locks) {
            // The seed fixes the sequence of lengths, so two passes with the same seed and step
            // count ask for the same blocks in the same order.
            std::mt19937 rng(seed);
            std::uniform_int_distribution<int> lengthOf(1, 512);
            int t = 0;
            for (int i = 0; i < steps; ++i) {
                // Changes fall on steps 50, 147, 244 and so on. A pass of 1000 steps has ten of
                // them, the last at step 923 back to toggleA, which leaves 76 steps for that
                // crossfade to end.
                if (i % 97 == 50)
                    toggle(c, name, (i / 97) % 2 == 0);
                const int length = lengthOf(rng);
                if (counted) {
                    // The counter lives only around the step, so what setParam or the random
                    // generator does is not counted. Frees count as well as allocations.
                    AllocationCounter counter;
                    g.step(in, t, length, false);
                    allocations += counter.allocations() + counter.frees();
                    locks += counter.locks();
                } else
                    g.step(in, t, length, false);
                // Wraps to the start of the signal: a step of 200 samples from 47900 continues at
                // 100.
                t = (t + length) % 48000;
            }
        };
        long allocations = 0;
        long locks = 0;
        pass(1000, 31, false, allocations, locks);
        // Taken after the warm-up, when the blocks the node keeps for itself are already out of
        // the pool. A count taken earlier would differ without any block being lost.
        const int free = freeBlocks(node->blockManager);
        // Without an active counter the zeros would prove nothing, so the counted pass is left
        // out.
        if (AllocationCounter::isActive()) {
            pass(1000, 31, true, allocations, locks);
            EXPECT_EQ(allocations, 0);
            EXPECT_EQ(locks, 0);
        }
        pass(10000, 32, false, allocations, locks);
        // The long pass makes its last change at step 9944, to toggleB. Repeating the warm-up
        // sequence returns the node to toggleA and to the same lengths as when the free blocks
        // were counted, so the two counts can be compared.
        pass(1000, 31, false, allocations, locks);
        EXPECT_EQ(freeBlocks(node->blockManager), free) << "every block back in the pool";
    }
}

TEST_F(ModulesInGraphTest, NoSubnormalBehindTheAntiDenormalNode)
{
    const int rate = 48000;
    const int burst = rate / 10;
    const int silence = 30 * rate;
    // Past its end a signal reads as silence.
    const CSignals in = testSignals(CSignalKind::Noise, 5, burst);
    for (const CModuleCase& c : moduleCases()) {
        SCOPED_TRACE(c.name);
        CModuleGraph g(mainDef);
        CAudioProcessBase* guard = makeModule(("plugin.d" + std::to_string(count)).c_str(), "modDenorm");
        // The guard gets as many channels as the wider port needs, since both ports of the node
        // behind it are linked to its output.
        g.feed(guard, 0, 48000.0, channels(std::max(c.port0, c.port1)), 0);
        g.add(guard);
        build(c, "plugin.s" + std::to_string(count++), g, guard);
        long subnormal = 0;
        long seen = 0;
        // Set before the run so that it sees the first block. Null blocks hold no samples to
        // classify and do not count as seen.
        g.observer = [&](const double* block, int length) {
            if (block == nullptr)
                return;
            // The smallest normal double is about 2.2e-308. The guard's offset of 1e-11 lies far
            // above it, and so does the product of two such offsets, 1e-22.
            for (int i = 0; i < length; ++i)
                subnormal += std::fpclassify(block[i]) == FP_SUBNORMAL ? 1 : 0;
            seen += length;
        };
        g.run(in, 512, 0, burst + silence, false);
        EXPECT_EQ(subnormal, 0);
        // Keeps the test from passing with nothing checked. It is a lower bound because samples
        // are counted per block, and nodes with two channels can deliver more than one block for
        // the same stretch of time.
        EXPECT_GE(seen, static_cast<long>(burst + silence));
    }
}

} // namespace
} // namespace lumo
