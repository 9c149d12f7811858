// The reverb node: the values its update derives at 44.1 and 48 kHz with the product's slots, its
// output against the long-double model in sub-blocks of 1, 37 and 512 (damping fades and a
// feedback fade included), its fallbacks, a node without input channel, clear, a lowered
// op-count, warm sub-blocks without allocation or lock, and no subnormal number behind the
// anti-denormal node.
#include "ModuleHarness.h"

#include "CModOSReverb.h"
#include "CModOSReverbDef.h"
#include "KernelSignals.h"
#include "NonFiniteSupport.h"
#include "ParamRoadSupport.h"
#include "ReverbReference.h"
#include "WarmRunSupport.h"

#include <cmath>
#include <string>
#include <vector>

extern "C" const unsigned char lumo_test_description_reverbdefs[];
extern "C" const size_t lumo_test_description_reverbdefs_size;

namespace lumo {
namespace {

using namespace moduletest;

const char* const SlotNames[] = { "op-count", "vol-ramp", "delay-ramp", "len-ramp", "damp-lo", "damp-hi",
    "pre-delay", "space", "time", "width", "cross-gain", "ramp-type", "makeup-gain" };

class ModOSReverbTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        CObject::Creators[CString("audio:modOSReverb")] = CObject::CObjectCreator{ &CModOSReverb_create, &CObject::DefHandlers };
        moduleTags.push_back("audio:modOSReverb");
        CResourceReader::addMemoryResource(CString("reverbdefs.xml"), lumo_test_description_reverbdefs,
                                           static_cast<int>(lumo_test_description_reverbdefs_size));
        ASSERT_EQ(firstLine(CObject::SharedObject->loadXMLData(CString("reverbdefs.xml"), true)), "");
    }

    void TearDown() override
    {
        CResourceReader::MemoryResList.erase(CString("reverbdefs.xml"));
        ModuleTest::TearDown();
    }

    CModOSReverb* make(const char* defName = "modOSReverb")
    {
        const std::string name = "plugin.rev" + std::to_string(modules.size());
        const auto* definition = dynamic_cast<const CAudioProcessDefBase*>(
            CObject::SharedObject->findObject(CString("revs.") + CString(defName)));
        EXPECT_NE(definition, nullptr) << defName;
        auto* node = static_cast<CModOSReverb*>(makeModuleOf(name.c_str(), definition));
        nodeName = name;
        return node;
    }

    void set(int slot, double value) { setParam((nodeName + "." + SlotNames[slot]).c_str(), value); }

    // A stereo (or mono) graph around node at rate, run once for one sample so that its update
    // has run.
    CModuleGraph& started(CModOSReverb* node, double rate, bool mono = false)
    {
        std::vector<CAudioBlock> channels = { descriptor(0, 0, 0) };
        if (!mono)
            channels.push_back(descriptor(1, 0, 0));
        CModuleGraph& g = graphOf(node, channels, {}, 4, rate);
        g.step({ std::vector<double>(1, 0.0) }, 0, 1);
        return g;
    }

    std::string nodeName;
};

// Stereo noise for the first quarter, then silence, so the tail is heard.
CSignals burst(int length, int channels)
{
    CSignals in;
    for (int c = 0; c < channels; ++c) {
        in.push_back(testsupport::whiteNoise(static_cast<size_t>(length), 101 + c));
        std::fill(in.back().begin() + length / 4, in.back().end(), 0.0);
    }
    return in;
}

TEST_F(ModOSReverbTest, ProductValuesAt44100)
{
    CModOSReverb* node = make();
    started(node, 44100.0);
    ASSERT_EQ(node->opCount, 12);
    ASSERT_EQ(node->lines.getCount(), 24);
    const CModOSReverbDelay& first = node->lines[0];
    EXPECT_EQ(first.getBlockLength(), 2000);
    EXPECT_EQ(first.getCrossfadeLength(), 441);
    EXPECT_EQ(first.coefFadeLen, 662);

    struct Line {
        int m, pre, loop;
        double fb, gain; // 0: not stated
    };
    const Line lines[] = {
        { 0, 2205, 3087, 0.85114, 0.15450 },
        { 1, 2230, 3087, 0.85114, 0.15156 },
        { 2, 2407, 3271, 0.84302, 0.0 },
        { 3, 2380, 3271, 0.84302, 0.0 },
        { 22, 5165, 5827, 0.73766, 0.0 },
        { 23, 5107, 5827, 0.73766, 0.09937 },
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.m);
        CModOSReverbDelay& line = node->lines[l.m];
        EXPECT_EQ(line.outputTap().getDelay(), l.pre);
        EXPECT_EQ(line.outputTap().getFeedback(), 0.5);
        EXPECT_TRUE(line.isFeedbackMode());
        EXPECT_EQ(line.feedbackTap().getDelay(), l.loop);
        EXPECT_NEAR(line.feedbackTap().getFeedback(), l.fb, 5e-6);
        if (l.gain != 0.0) {
            EXPECT_NEAR(node->lineGains.getPtr()[l.m], l.gain, 5e-6);
        }
        EXPECT_NEAR(line.lpCoef, 0.52587, 5e-6);
        EXPECT_NEAR(line.hpCoef, 0.014146, 5e-7);
        EXPECT_EQ(line.coefFadeLeft, 0);
    }
    double sum = 0.0;
    for (int m = 0; m < 24; ++m) {
        sum += node->lineGains.getPtr()[m];
        if (m > 0) {
            EXPECT_LT(node->lineGains.getPtr()[m], node->lineGains.getPtr()[m - 1]) << m;
        }
    }
    EXPECT_NEAR(sum, 3.0, 1e-12);
    EXPECT_NEAR(node->crossGain, 0.12589, 5e-6);

    // The model derives the same taps and gains from the same formulas.
    reverbtest::CRefReverb model(reverbtest::productSlots(), 44100.0);
    for (int m = 0; m < 24; ++m) {
        EXPECT_EQ(node->lines[m].outputTap().getDelay(), model.preDelay(m)) << m;
        EXPECT_EQ(node->lines[m].feedbackTap().getDelay(), model.loop(m)) << m;
        EXPECT_NEAR(node->lineGains.getPtr()[m], static_cast<double>(model.gain(m)), 1e-15) << m;
    }
    // Two outputs, channels 0 and 1 of group 0.
    ASSERT_EQ(node->outputBlockCount, 2);
    EXPECT_EQ(node->outputBlocks[0].id, 0);
    EXPECT_EQ(node->outputBlocks[1].id, 1);
    EXPECT_EQ(node->outputBlocks[1].tag, 0);
}

TEST_F(ModOSReverbTest, VariantsOfTheValues)
{
    struct Case {
        const char* name;
        double rate;
        int slot;
        double value;
        // Pre-delays of lines 0, 1, 22, 23; block length, crossfade and fade lengths.
        int pre[4];
        int block, xfade, fade;
    };
    const Case cases[] = {
        { "product at 48 kHz", 48000.0, -1, 0.0, { 2400, 2427, 5621, 5559 }, 2177, 480, 720 },
        { "Log Down", 44100.0, 11, 1.0, { 5107, 5165, 2230, 2205 }, 2000, 441, 662 },
        { "width 0", 44100.0, 9, 0.0, { 2205, 2205, 5107, 5107 }, 2000, 441, 662 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModOSReverb* node = make();
        if (c.slot >= 0)
            set(c.slot, c.value);
        started(node, c.rate);
        const int ms[4] = { 0, 1, 22, 23 };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(node->lines[ms[i]].outputTap().getDelay(), c.pre[i]) << ms[i];
        EXPECT_EQ(node->lines[0].getBlockLength(), c.block);
        EXPECT_EQ(node->lines[23].getCrossfadeLength(), c.xfade);
        EXPECT_EQ(node->lines[23].coefFadeLen, c.fade);
    }
}

// The node's output against the model: stereo and mono input with the product's slots, at 44.1
// and 48 kHz, in sub-blocks of 1, 37 and 512. The product's run changes
// damp-hi (a fade), damp-hi again and damp-lo during it (one queued fade, the latest values) and
// the time during it (a feedback gain fade through the inline path).
TEST_F(ModOSReverbTest, MatchesTheModel)
{
    const int length = 12000;
    const std::vector<reverbtest::CEvent> changes = {
        { 6000, 5, 3000.0 }, { 6200, 5, 8000.0 }, { 6300, 4, 300.0 }, { 6400, 8, 1.0 } };
    struct Case {
        const char* def;
        bool mono;
        bool withChanges;
        int opCount;
    };
    // 12 stages run as groups of 4 and 2 stages side by side, 5 as 4 and 1.
    const Case cases[] = {
        { "modOSReverb", false, true, 12 },
        { "modOSReverb", true, false, 12 },
        { "modOSReverb", false, false, 5 },
    };
    for (const Case& c : cases) {
        for (double rate : testsupport::KernelRates) {
            const CSignals in = burst(length, c.mono ? 1 : 2);
            std::vector<double> slots = reverbtest::productSlots();
            slots[0] = c.opCount;
            const std::vector<reverbtest::CEvent> events = c.withChanges ? changes : std::vector<reverbtest::CEvent>{};
            const auto expected = reverbtest::CRefReverb(slots, rate).run(in, length, events);
            for (int chunk : testsupport::KernelChunks) {
                const std::string where = std::to_string(c.opCount) + (c.mono ? " mono" : " stereo") + " at "
                    + std::to_string(rate) + " chunk " + std::to_string(chunk);
                SCOPED_TRACE(where);
                CModOSReverb* node = make(c.def);
                set(0, c.opCount);
                std::vector<CAudioBlock> channels = { descriptor(0, 0, 0) };
                if (!c.mono)
                    channels.push_back(descriptor(1, 0, 0));
                CModuleGraph& g = graphOf(node, channels, {}, 4, rate);
                int t = 0;
                for (const reverbtest::CEvent& e : events) {
                    g.run(in, chunk, t, e.at);
                    set(e.slot, e.value);
                    t = e.at;
                }
                g.run(in, chunk, t, length);
                // A mono input comes out as its own channel alone.
                for (int k = 0; k < (c.mono ? 1 : 2); ++k) {
                    const std::vector<double> got = g.captured().signal(k);
                    ASSERT_EQ(got.size(), static_cast<size_t>(length));
                    EXPECT_LE(testsupport::relativeRmsError(got, expected[static_cast<size_t>(k)]), 1e-12) << k;
                }
                // The tail is there: the reverb does not stop with its input.
                EXPECT_NE(g.captured().signal(0).back(), 0.0);
            }
        }
    }
}

// A node whose definition binds no slot reads the fallbacks: its output is that of a node whose
// slots hold those values. (Against the long-double model the fallbacks' 5 Hz damping leaves
// only about 1e-10 of double precision, so the comparison is with the node itself.)
TEST_F(ModOSReverbTest, UnboundSlotsReadTheirFallbacks)
{
    const int length = 6000;
    const CSignals in = burst(length, 2);
    CModOSReverb* bare = make("modOSReverbBare");
    CModuleGraph& gb = graphOf(bare, { descriptor(0, 0, 0), descriptor(1, 0, 0) }, {}, 4, 44100.0);
    gb.run(in, 37);
    CModOSReverb* bound = make();
    const std::vector<double> fallbacks = reverbtest::fallbackSlots();
    for (int i = 0; i < CModOSReverb::SlotCount; ++i) {
        EXPECT_EQ(CModOSReverb::Fallbacks[i], fallbacks[static_cast<size_t>(i)]) << i;
        set(i, fallbacks[static_cast<size_t>(i)]);
    }
    CModuleGraph& g = graphOf(bound, { descriptor(0, 0, 0), descriptor(1, 0, 0) }, {}, 4, 44100.0);
    g.run(in, 512);
    EXPECT_EQ(bare->opCount, 3);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(gb.captured().signal(k), g.captured().signal(k)) << k;
        EXPECT_NE(gb.captured().signal(k).back(), 0.0) << k;
    }
    const auto model = reverbtest::CRefReverb(fallbacks, 44100.0).run(in, length);
    EXPECT_LE(testsupport::relativeRmsError(gb.captured().signal(0), model[0]), 1e-9);
}

// Lines run side by side give, bit for bit, what each line gives alone: eight lines of
// different loops, pre-delays, gains and damping, one set through processGroup, a twin set
// line by line, in chunks that cross the ring blocks and, with a loop of 32, the loop itself.
// Each channel's sum adds the lone lines' outputs in line order onto what it held, or starts
// from the first pair's where the chunk assigns.
TEST(ModOSReverbDelay, GroupedLinesEqualLinesAlone)
{
    CDSPBlockManager pool;
    CModOSReverbDelay grouped[8], alone[8];
    for (int g = 0; g < 8; ++g) {
        for (CModOSReverbDelay* line : { &grouped[g], &alone[g] }) {
            line->init(&pool, 300 + 50 * g, 441, false, 0);
            line->outputTap().setDelayAndFeedback(g == 3 ? 0 : 100 + 123 * g, 0.5);
            line->enableFeedback(32 + 200 * g);
            line->feedbackTap().setDelayAndFeedback(32 + 200 * g, 0.5 + 0.05 * g);
            line->setDamping(20.0 + 10 * g, 3000.0 + 500 * g, 44100.0);
        }
    }
    const int length = 6000;
    const std::vector<double> x[2] = { testsupport::whiteNoise(length, 3), testsupport::whiteNoise(length, 4) };
    const double gains[8] = { 0.31, 0.29, 0.27, 0.23, 0.19, 0.17, 0.13, 0.11 };
    std::vector<double> got[2] = { testsupport::whiteNoise(length, 5), testsupport::whiteNoise(length, 6) };
    const std::vector<double> base[2] = { got[0], got[1] };
    std::vector<double> expected[2] = { got[0], got[1] };
    std::vector<double> y(length);
    CModOSReverbDelay* group[8];
    for (int g = 0; g < 8; ++g)
        group[g] = &grouped[g];
    const double* src[2];
    double* sum[2];
    int chunks = 0;
    for (int t = 0, chunk = 1; t < length; t += chunk, chunk = chunk % 700 + 97, ++chunks) {
        const int n = std::min(chunk, length - t);
        const bool assign = chunks % 3 == 1;
        for (int g = 0; g < 8; ++g) {
            ASSERT_TRUE(grouped[g].isSteady());
            alone[g].process(x[g % 2].data() + t, y.data(), n);
            double* e = expected[g % 2].data() + t;
            for (int i = 0; i < n; ++i)
                e[i] = assign && g < 2 ? gains[g] * y[static_cast<size_t>(i)] : e[i] + gains[g] * y[static_cast<size_t>(i)];
        }
        for (int c = 0; c < 2; ++c) {
            src[c] = x[c].data() + t;
            sum[c] = got[c].data() + t;
        }
        CModOSReverbDelay::processGroup<8>(group, src, gains, sum, assign, n);
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(got[c], expected[c]) << c;
        EXPECT_NE(got[c].back(), base[c].back()) << c;
    }
    for (int g = 0; g < 8; ++g) {
        EXPECT_EQ(grouped[g].lpState, alone[g].lpState) << g;
        EXPECT_EQ(grouped[g].hpState, alone[g].hpState) << g;
    }
}

// A mono input feeds both channels with in x (1 + cross-gain): the output equals that of a stereo
// input carrying the same signal on both channels.
TEST_F(ModOSReverbTest, MonoInputFeedsBothChannels)
{
    const int length = 8000;
    const CSignals mono = burst(length, 1);
    CModOSReverb* a = make();
    CModuleGraph& ga = graphOf(a, { descriptor(0, 0, 0) }, {}, 4, 44100.0);
    ga.run(mono, 256);
    CModOSReverb* b = make();
    CModuleGraph& gb = graphOf(b, { descriptor(0, 0, 0), descriptor(1, 0, 0) }, {}, 4, 44100.0);
    gb.run({ mono[0], mono[0] }, 256);
    EXPECT_EQ(a->inIdx[0], 0);
    EXPECT_EQ(a->inIdx[1], 0);
    // The mono input's own channel alone comes out: a second channel would share its number.
    ASSERT_EQ(a->outputBlockCount, 1);
    EXPECT_EQ(ga.captured().last().size(), 1u);
    EXPECT_EQ(ga.captured().signal(0), gb.captured().signal(0));
}

// Channels are found by number: channel 0 and 1 of the reverb take the entries of those
// numbers; a missing channel 0 takes entry 0, a missing channel 1 entry 1 when there are two
// entries, else entry 0. (The port keeps its entries in channel order.) Each output goes out
// under its entry's number and group, once when both come from one entry.
TEST_F(ModOSReverbTest, InputChannelsAreFoundByNumber)
{
    struct Case {
        std::vector<int> ids;
        int in0, in1;
        std::vector<int> outIds; // the output channels: the numbers of the entries that feed them
    };
    const Case cases[] = {
        { { 0, 1 }, 0, 1, { 0, 1 } },
        { { 2, 3 }, 0, 1, { 2, 3 } },
        { { 1, 2 }, 0, 0, { 1 } },
        { { 0, 5 }, 0, 1, { 0, 5 } },
        { { 4 }, 0, 0, { 4 } },
        { { 1 }, 0, 0, { 1 } },
    };
    for (const Case& c : cases) {
        CModOSReverb* node = make();
        std::vector<CAudioBlock> channels;
        std::string ids;
        for (int id : c.ids) {
            // A group of its own: the outputs carry it on.
            channels.push_back(descriptor(id, 3, 0));
            ids += std::to_string(id) + " ";
        }
        SCOPED_TRACE(ids);
        CModuleGraph& g = graphOf(node, channels, {}, 4, 44100.0);
        g.step({ std::vector<double>(1, 0.0) }, 0, 1);
        ASSERT_EQ(node->mainInput->channelCount, static_cast<int>(c.ids.size()));
        EXPECT_EQ(node->inIdx[0], c.in0);
        EXPECT_EQ(node->inIdx[1], c.in1);
        EXPECT_EQ(node->mainInput->channels[node->inIdx[0]].id, c.ids[static_cast<size_t>(c.in0)]);
        ASSERT_EQ(node->outputBlockCount, static_cast<int>(c.outIds.size()));
        for (size_t k = 0; k < c.outIds.size(); ++k) {
            EXPECT_EQ(node->outputBlocks[k].id, c.outIds[k]) << k;
            EXPECT_EQ(node->outputBlocks[k].tag, 3) << k;
        }
        ASSERT_EQ(g.captured().last().size(), c.outIds.size());
    }
}

// Without any input channel the node sends two silent channels of the sub-block's length (it
// used to read a channel entry that does not exist).
TEST_F(ModOSReverbTest, NoInputChannelGivesTwoSilentChannels)
{
    CModOSReverb* node = make();
    CModuleGraph& g = graphOf(node, {}, {}, 4, 44100.0);
    const CSignals none = { std::vector<double>(3000, 1.0) };
    g.run(none, 512);
    const CSinkRecord& r = g.captured();
    ASSERT_EQ(r.last().size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const std::vector<double> out = r.signal(k);
        ASSERT_EQ(out.size(), 3000u) << k;
        EXPECT_EQ(out, std::vector<double>(3000, 0.0)) << k;
    }
}

// Lowering the op-count from 12 to 3 keeps lines 0 to 5, the same objects with what they hold,
// and destroys the rest; the gains are normalised for 3 stages.
TEST_F(ModOSReverbTest, LoweringTheOpCountKeepsTheFirstLines)
{
    CModOSReverb* node = make();
    CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0), descriptor(1, 0, 0) }, {}, 4, 44100.0);
    const CSignals in = burst(8000, 2);
    g.run(in, 500, 0, 4000);
    const CModOSReverbDelay* kept[6];
    for (int m = 0; m < 6; ++m)
        kept[m] = &node->lines[m];
    const int loop0 = node->lines[0].feedbackTap().getDelay();
    set(0, 3.0);
    g.run(in, 500, 4000, 8000);
    ASSERT_EQ(node->opCount, 3);
    ASSERT_EQ(node->lines.getCount(), 6);
    double sum = 0.0;
    for (int m = 0; m < 6; ++m) {
        EXPECT_EQ(&node->lines[m], kept[m]) << m;
        sum += node->lineGains.getPtr()[m];
    }
    EXPECT_NEAR(sum, 2.0 * (3.0 / 24.0 + 1.0), 1e-12);
    // Stage 0's loop is the same length; the stored signal still rings after the input ended.
    EXPECT_EQ(node->lines[0].feedbackTap().getDelay(), loop0);
    EXPECT_NE(g.captured().signal(0).back(), 0.0);
}

// Damping is refreshed only by a configuration change or a change of op-count, damp-lo or
// damp-hi; a change of another slot moves no coefficient.
TEST_F(ModOSReverbTest, OnlyDampingSlotsFadeTheCoefficients)
{
    const struct {
        int slot;
        double value;
        bool fades;
    } cases[] = { { 8, 1.0, false }, { 9, 0.2, false }, { 4, 200.0, true }, { 5, 4000.0, true }, { 0, 11.0, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(SlotNames[c.slot]);
        CModOSReverb* node = make();
        CModuleGraph& g = started(node, 44100.0);
        set(c.slot, c.value);
        g.step({ std::vector<double>(1, 0.0) }, 1, 1);
        EXPECT_EQ(node->lines[0].coefFadeLeft, c.fades ? 661 : 0);
    }
}

// clear: silence out of silence at once, and a running coefficient fade ends on its queued
// values.
TEST_F(ModOSReverbTest, ClearForgetsTheTailAndEndsFades)
{
    CModOSReverb* node = make();
    CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0), descriptor(1, 0, 0) }, {}, 4, 44100.0);
    const CSignals in = burst(16000, 2);
    g.run(in, 512, 0, 6000);
    set(5, 3000.0);
    g.run(in, 100, 6000, 6100);
    set(5, 8000.0);
    g.run(in, 100, 6100, 6200);
    ASSERT_GT(node->lines[0].coefFadeLeft, 0);
    node->clear();
    for (int m = 0; m < node->lines.getCount(); ++m) {
        EXPECT_EQ(node->lines[m].coefFadeLeft, 0);
        EXPECT_EQ(node->lines[m].lpCoef, CModOSReverbDelay::onePoleCoef(8000.0, 44100.0));
        EXPECT_EQ(node->lines[m].lpState, 0.0);
    }
    g.run(in, 512, 8000, 16000);
    const std::vector<double> out = g.captured().signal(1);
    EXPECT_EQ(std::vector<double>(out.end() - 8000, out.end()), std::vector<double>(8000, 0.0));
}

// A NaN or an infinity in either input channel empties the lines it reached at the end of its
// sub-block: both outputs are finite from the next sub-block on, and the reverb still sounds.
TEST_F(ModOSReverbTest, NonFiniteInputEmptiesTheLinesAtTheEndOfItsBlock)
{
    using namespace testsupport;
    constexpr int Block = 512;
    const int length = Block * 24;
    for (double bad : NonFiniteValues)
        for (size_t at : badPositions(Block))
            for (int channel : { 0, 1 }) {
                const std::string where = nonFiniteName(bad) + " at " + std::to_string(at) + " in channel "
                    + std::to_string(channel);
                SCOPED_TRACE(where);
                CSignals in = { whiteNoise(static_cast<size_t>(length), 111), whiteNoise(static_cast<size_t>(length), 112) };
                in[static_cast<size_t>(channel)][at] = bad;
                CModOSReverb* node = make();
                CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0), descriptor(1, 0, 0) }, {}, 4, 48000.0);
                g.run(in, Block, 0, length);
                for (int k = 0; k < 2; ++k) {
                    const std::vector<double> out = g.captured().signal(k);
                    ASSERT_EQ(out.size(), static_cast<size_t>(length));
                    EXPECT_EQ(firstNonFinite(out, nextBlockStart(at, Block)), out.size()) << k;
                    EXPECT_GT(rmsOf(out, out.size() - Block), 1e-3) << k;
                }
                for (int m = 0; m < node->lines.getCount(); ++m)
                    EXPECT_TRUE(std::isfinite(node->lines[m].lpState + node->lines[m].hpState)) << m;
            }
}

// Warm sub-blocks of random lengths, with damping and time changes now and then: nothing
// allocated, nothing locked.
TEST_F(ModOSReverbTest, WarmSubBlocksNeitherAllocateNorLock)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    CModOSReverb* node = make();
    CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
    const CSignals in = testSignals(CSignalKind::Noise, 2, 48000);
    const CWarmCount count = countWarmSubBlocks(g, in, [&](int i) {
        if (i % 97 == 50) {
            set(5, (i / 97) % 2 == 0 ? 4000.0 : 6000.0);
            set(8, (i / 97) % 2 == 0 ? 1.5 : 2.5);
        }
    });
    EXPECT_EQ(count.allocations, 0);
    EXPECT_EQ(count.locks, 0);
}

// Behind the anti-denormal node, a burst and then 30 s of silence: no subnormal number in the
// output, the long tail included, nor in the damping states.
TEST_F(ModOSReverbTest, NoSubnormalBehindTheAntiDenormalNode)
{
    const int rate = 48000;
    CAudioProcessBase* denorm = makeModule("plugin.denorm.rev", "modDenorm");
    CModOSReverb* node = make();
    CModuleGraph& g = *graphs.emplace_back(std::make_unique<CModuleGraph>(mainDef));
    g.add(denorm);
    g.add(node);
    g.feed(denorm, 0, rate, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
    g.link(denorm, node);
    g.sink(node);
    long nonzero = 0;
    EXPECT_EQ(subnormalsAfterBurst(g, rate, &nonzero), 0);
    EXPECT_GT(nonzero, 0);
    for (int m = 0; m < node->lines.getCount(); ++m) {
        EXPECT_FALSE(isSubnormal(node->lines[m].lpState)) << m;
        EXPECT_FALSE(isSubnormal(node->lines[m].hpState)) << m;
    }
}

} // namespace
} // namespace lumo
