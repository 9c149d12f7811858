// The amplifier nodes in a graph: the tube stage, the saturation stage and the transient
// compressor, each run on white noise, a 1 kHz sine at -6 dBFS and a burst followed by silence,
// at 44.1 and 48 kHz in sub-blocks of 1, 37 and 512, against the plain long-double models of
// their formulas; unbound slots reading their fallbacks; the tube's crossfade on a change; the
// gate sub-graph's settled gain; and warm sub-blocks without allocation or lock, rebuilds and an
// automated threshold included.
#include "ModuleHarness.h"

#include "AllocationCounter.h"
#include "CDSPModVizUvez.h"
#include "CDSPModXFade.h"
#include "CModAbsDef.h"
#include "CModMultDef.h"
#include "CModREZuze.h"
#include "CModREZuzeDef.h"
#include "CModTransComp.h"
#include "CModTransCompDef.h"
#include "CModVizUvez.h"
#include "CModVizUvezDef.h"
#include "ParamRoadSupport.h"
#include "SaturationReference.h"
#include "TransCompReference.h"
#include "TubeReference.h"
#include "WarmRunSupport.h"

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

extern "C" const unsigned char lumo_test_description_ampdefs[];
extern "C" const size_t lumo_test_description_ampdefs_size;

namespace lumo {
namespace {

using namespace moduletest;
using testsupport::AllocationCounter;

constexpr int Length = 4096;
const char* const TubeParams[] = { "limit1", "bias1", "knee1", "limit2", "bias2", "knee2", "gain2", "hpfreq",
    "hpfeedback", "lpenable", "lpfreq", "xovergain", "xoverbias", "xoverfltfreq", "xoverfltbw", "ingain", "inbias",
    "xovermon", "outgain1", "ogenable", "outgaincorr1", "outgaincorr2", "outgaincorr3", "outgain" };
const char* const SatParams[] = { "drive", "hardness1", "hardness2", "hardnessN", "bias1", "lp-freq", "x-hp-freq",
    "x-lp-freq", "x-gain", "x-solo", "out-gain-corr" };
const char* const CompParams[] = { "threshold", "ratio", "knee", "attack", "release", "auto-gain", "outgain1",
    "outgain2", "feedback", "gate", "mode" };

// Channel c of the input: noise, the sine at -6 dBFS, the burst; channels 4 to 6 the factors of
// the saturation's port 1.
CSignals ampSignals(double rate)
{
    CSignals out;
    for (const testsupport::CKernelSignal& s : testsupport::kernelSignals(Length, rate))
        out.push_back(s.samples);
    out.push_back(out[0]);
    out.push_back(testsupport::whiteNoise(Length, 41));
    out.push_back(testsupport::whiteNoise(Length, 43, 2.0));
    out.push_back(sine(Length, 50.0, rate)); // through zero
    return out;
}

class AmpStagesTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        const std::pair<const char*, CObject* (*)()> rows[] = {
            { "audio:modREZuze", &CModREZuze_create },
            { "audio:modVizUvez", &CModVizUvez_create },
            { "audio:modTransComp", &CModTransComp_create },
        };
        for (const auto& [tag, create] : rows) {
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, &CObject::DefHandlers };
            moduleTags.push_back(tag);
        }
        CResourceReader::addMemoryResource(CString("ampdefs.xml"), lumo_test_description_ampdefs,
                                           static_cast<int>(lumo_test_description_ampdefs_size));
        ASSERT_EQ(firstLine(CObject::SharedObject->loadXMLData(CString("ampdefs.xml"), true)), "");
    }

    void TearDown() override
    {
        CResourceReader::MemoryResList.erase(CString("ampdefs.xml"));
        ModuleTest::TearDown();
    }

    CAudioProcessBase* make(const char* defName)
    {
        const std::string name = "plugin.amp" + std::to_string(modules.size());
        const auto* definition = dynamic_cast<const CAudioProcessDefBase*>(
            CObject::SharedObject->findObject(CString("amps.") + CString(defName)));
        EXPECT_NE(definition, nullptr) << defName;
        CAudioProcessBase* node = makeModuleOf(name.c_str(), definition);
        nodeNames[node] = name;
        return node;
    }

    // The full name a node of make() got, for its parameters' names.
    std::string nameOf(CAudioProcessBase* node) { return nodeNames[node]; }

    void setSlots(CAudioProcessBase* node, const char* const* params, const std::vector<double>& values)
    {
        const std::string base = nameOf(node);
        for (size_t s = 0; s < values.size(); ++s)
            setParam((base + "." + params[s]).c_str(), values[s]);
    }

    // node on three channels of ampSignals (and port 1 on channels 4 to 6 when given), run in
    // sub-blocks of chunk; every output channel must be within tolerance of the reference.
    void expectMatches(CAudioProcessBase* node, double rate, int chunk, bool port1,
                       const std::function<testsupport::RefSignal(const CSignals&, int)>& reference,
                       double tolerance, const std::string& where)
    {
        const std::vector<CAudioBlock> channels = { descriptor(0, 0, 0), descriptor(1, 0, 0), descriptor(2, 0, 0) };
        CModuleGraph& g = graphOf(node, channels, port1 ? channels : std::vector<CAudioBlock>{}, 4, rate);
        const CSignals in = ampSignals(rate);
        g.run(in, chunk);
        for (int c = 0; c < 3; ++c) {
            const std::vector<double> got = g.captured().signal(c);
            ASSERT_EQ(got.size(), static_cast<size_t>(Length)) << where;
            ASSERT_TRUE(testsupport::allFinite(got)) << where << " channel " << c;
            EXPECT_LE(testsupport::relativeRmsError(got, reference(in, c)), tolerance) << where << " channel " << c;
        }
        // Fresh blocks every sub-block: the input is never passed on.
        for (const CCapturedBlock& b : g.captured().last())
            EXPECT_NE(b.block, g.published(0, b.id)) << where;
    }

    std::map<CAudioProcessBase*, std::string> nodeNames;
};

TEST_F(AmpStagesTest, TubeMatchesTheModelForEveryVoicingAndKernel)
{
    for (double rate : testsupport::KernelRates) {
        for (const tubetest::CVoicing& voicing : tubetest::voicings()) {
            for (const tubetest::CKernelChoice& choice : tubetest::KernelChoices) {
                std::vector<double> v = voicing.slots;
                if (choice.feedback >= 0)
                    v[8] = choice.feedback;
                v[17] = choice.monitor;
                for (int chunk : testsupport::KernelChunks) {
                    CAudioProcessBase* node = make("modREZuzeQuick");
                    setSlots(node, TubeParams, v);
                    expectMatches(node, rate, chunk, false,
                        [&](const CSignals& in, int c) { return tubetest::refTubeAsBounded<long double>(v, rate).run(in[c]); },
                        1e-12,
                        std::string(voicing.name) + " " + choice.name + " at " + std::to_string(rate) + " chunk "
                            + std::to_string(chunk));
                }
            }
        }
    }
}

TEST_F(AmpStagesTest, SaturationMatchesTheModelForEveryModeAndLoop)
{
    for (double rate : testsupport::KernelRates) {
        for (const sattest::CAmpMode& mode : sattest::ampModes()) {
            for (int loop = 0; loop < 4; ++loop) {
                std::vector<double> v = mode.slots;
                v[0] = sattest::dbToRatio(loop == 0 ? 0.0 : 30.0);
                v[9] = loop & 1 ? 1.0 : 0.0;
                const bool port1 = (loop & 2) != 0;
                for (int chunk : testsupport::KernelChunks) {
                    CAudioProcessBase* node = make("modVizUvezQuick");
                    setSlots(node, SatParams, v);
                    expectMatches(node, rate, chunk, port1,
                        [&](const CSignals& in, int c) {
                            CDSPModVizUvez stage;
                            stage.applySlots(v.data(), rate);
                            return sattest::CRefSat<long double>(v, rate, stage.getOutputGain())
                                .run(in[c], port1 ? &in[4 + c] : nullptr);
                        },
                        1e-12,
                        std::string(mode.name) + " loop " + std::to_string(loop) + " at " + std::to_string(rate)
                            + " chunk " + std::to_string(chunk));
                }
            }
        }
    }
}

TEST_F(AmpStagesTest, CompressorMatchesTheModelForEveryDetector)
{
    const std::vector<std::vector<double>> configs = { comptest::productSlots(), comptest::compressorSlots(1, 1, 1),
        comptest::compressorSlots(2, 0, 1), comptest::compressorSlots(0, 1, 0) };
    for (double rate : testsupport::KernelRates) {
        for (const std::vector<double>& v : configs) {
            for (int chunk : testsupport::KernelChunks) {
                CAudioProcessBase* node = make("modTransComp");
                setSlots(node, CompParams, v);
                expectMatches(node, rate, chunk, false,
                    [&](const CSignals& in, int c) { return comptest::CRefComp<long double>(v, rate).run(in[c]); },
                    1e-12, "mode " + std::to_string(v[10]) + " at " + std::to_string(rate) + " chunk " + std::to_string(chunk));
            }
        }
    }
}

TEST_F(AmpStagesTest, UnboundSlotsReadTheirFallbacks)
{
    struct Case {
        const char* def;
        int slots;
        std::function<testsupport::RefSignal(const CSignals&, int)> reference;
    };
    const Case cases[] = {
        { "modREZuzeBare", 24,
            [](const CSignals& in, int c) {
                return tubetest::CRefTube<long double>(
                    { CModREZuzeModule::Fallbacks, CModREZuzeModule::Fallbacks + 24 }, 48000.0)
                    .run(in[c]);
            } },
        { "modVizUvezBare", 11,
            [](const CSignals& in, int c) { return sattest::CRefSat<long double>(sattest::fallbackSlots(), 48000.0).run(in[c], nullptr); } },
        { "modTransCompBare", 11,
            [](const CSignals& in, int c) { return comptest::CRefComp<long double>(comptest::fallbackSlots(), 48000.0).run(in[c]); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.def);
        LogLines log;
        CAudioProcessBase* node = make(c.def);
        expectMatches(node, 48000.0, 37, false, c.reference, 1e-12, c.def);
        // Each of the three channels' modules logs every slot once, when it is made.
        ASSERT_EQ(log.lines.size(), static_cast<size_t>(3 * c.slots));
        EXPECT_EQ(log.lines[0], "regModuleParam error 0 // " + nameOf(node));
        EXPECT_EQ(log.lines[c.slots - 1], "regModuleParam error " + std::to_string(c.slots - 1) + " // " + nameOf(node));
    }
    // The slot tables' fallbacks are the record's.
    EXPECT_EQ(std::vector<double>(CModVizUvezModule::Fallbacks, CModVizUvezModule::Fallbacks + 11), sattest::fallbackSlots());
    EXPECT_EQ(std::vector<double>(CModTransCompModule::Fallbacks, CModTransCompModule::Fallbacks + 11), comptest::fallbackSlots());
}

// The compressor's update keeps the envelope on a threshold change and restarts it on a change of
// "gate" or "mode": the node's output equals the record driven the same way.
TEST_F(AmpStagesTest, CompressorRestartsOnlyOnGateOrModeChanges)
{
    struct Case {
        const char* param;
        int slot;
        double value;
        bool restart;
    };
    const Case cases[] = {
        { "threshold", 0, -40.0, false },
        { "release", 4, 0.05, false },
        { "gate", 9, 0.0, true },
        { "mode", 10, 1.0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        std::vector<double> v = comptest::productSlots();
        CAudioProcessBase* node = make("modTransComp");
        setSlots(node, CompParams, v);
        CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0) });
        CSignals in = { testsupport::whiteNoise(Length, 5, 0.05) };
        for (double& x : in[0])
            x = std::fabs(x);
        const int change = 2048;
        g.run(in, 256, 0, change);
        setParam((nameOf(node) + "." + c.param).c_str(), c.value);
        g.run(in, 256, change, Length);

        CDSPModTransComp record;
        record.applySlots(v.data(), 48000.0, true);
        std::vector<double> expected(Length);
        record.processBlock(in[0].data(), expected.data(), change);
        v[c.slot] = c.value;
        record.applySlots(v.data(), 48000.0, c.restart);
        record.processBlock(in[0].data() + change, expected.data() + change, Length - change);
        EXPECT_EQ(g.captured().signal(0), expected);

        // The node's clear is the record's: back to rest, the output gain at its target.
        node->clear();
        g.run(in, 256, 0, 512);
        record.clear();
        std::vector<double> again(512);
        record.processBlock(in[0].data(), again.data(), 512);
        const auto out = g.captured().signal(0);
        EXPECT_EQ(std::vector<double>(out.end() - 512, out.end()), again);
    }
}

// A change of one tube slot while the stage runs: the node builds a fresh module and fades from
// the old output to the new one over 15 ms, 662 samples at 44.1 kHz and 720 at 48 kHz.
TEST_F(AmpStagesTest, TubeChangeCrossfadesBetweenTheTwoStages)
{
    for (double rate : testsupport::KernelRates) {
        const int n = rate == 44100.0 ? 662 : 720;
        std::vector<double> before = tubetest::voicings()[1].slots, after = before;
        after[11] = 2.5; // xovergain
        CAudioProcessBase* node = make("modREZuze");
        setSlots(node, TubeParams, before);
        CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0) }, {}, 4, rate);
        const CSignals in = ampSignals(rate);
        const int change = 1000;
        g.run(in, 100, 0, change);
        setParam((nameOf(node) + ".xovergain").c_str(), after[11]);
        g.run(in, 100, change, Length);

        const auto out = g.captured().signal(0);
        ASSERT_EQ(out.size(), static_cast<size_t>(Length));
        // The fade itself, sample by sample, between the two stages run alone; and the whole
        // output against the mix of the two long-double models.
        const auto runAlone = [&](const std::vector<double>& v, const std::vector<double>& x) {
            CDSPModREZuze k;
            k.applySlots(v.data(), rate);
            std::vector<double> y(x.size());
            k.process(x.data(), y.data(), static_cast<int>(x.size()));
            return y;
        };
        const std::vector<double> tail(in[0].begin() + change, in[0].end());
        const std::vector<double> oldAlone = runAlone(before, in[0]), freshAlone = runAlone(after, tail);
        const testsupport::RefSignal oldModel = tubetest::refTubeAsBounded<long double>(before, rate).run(in[0]);
        const testsupport::RefSignal freshModel = tubetest::refTubeAsBounded<long double>(after, rate).run(tail);
        // The fade's weights as the node forms them (its recursion drifts from the cosine by
        // about 1e-12 over 700 samples).
        std::vector<double> mixed(n);
        CDSPModXFade fade;
        fade.init(n);
        fade.mix(mixed.data(), freshAlone.data(), oldAlone.data() + change, n);
        testsupport::RefSignal model(Length);
        for (int t = 0; t < Length; ++t) {
            double expected = oldAlone[t];
            model[t] = oldModel[t];
            if (t >= change + n) {
                expected = freshAlone[t - change];
                model[t] = freshModel[t - change];
            } else if (t >= change) {
                const long double e = 0.5L * std::cos(std::numbers::pi_v<long double> * (t - change) / n);
                expected = mixed[t - change];
                model[t] = (0.5L - e) * freshModel[t - change] + (0.5L + e) * oldModel[t];
            }
            ASSERT_NEAR(out[t], expected, 1e-12) << rate << " at " << t;
        }
        EXPECT_LE(testsupport::relativeRmsError(out, model), 1e-12) << rate;
    }
}

// The product's gate: abs -> compressor -> port 1 of a multiply whose port 0 is the signal. At a
// constant -60 dBFS, 30 dB under the threshold, the expander's 20:1 slope settles at -28.5 dB.
TEST_F(AmpStagesTest, GateSubGraphSettlesToTheCurvesGain)
{
    CAudioProcessBase* abs = makeModule("plugin.gate.abs", "modAbs");
    CAudioProcessBase* comp = make("modTransComp");
    setParam((nameOf(comp) + ".threshold").c_str(), -30.0);
    CAudioProcessBase* mult = makeModule("plugin.gate.mult", "modMult");
    CModuleGraph& g = *graphs.emplace_back(std::make_unique<CModuleGraph>(mainDef));
    g.add(abs);
    g.add(comp);
    g.add(mult);
    g.feed(abs, 0, 48000.0, { descriptor(0, 0, 0) });
    g.feed(mult, 0, 48000.0, { descriptor(0, 0, 0) });
    g.link(abs, comp);
    g.link(comp, mult, 1);
    g.sink(mult);
    const CSignals in = { std::vector<double>(48000, -0.001) };
    g.run(in, 512);
    const auto out = g.captured().signal(0);
    ASSERT_EQ(out.size(), in[0].size());
    EXPECT_NEAR(20.0 * std::log10(out.back() / in[0].back()), -28.5, 0.1);
}

// Warm sub-blocks of every node, with the tube and saturation rebuilt on changes (also at a bias's
// ends, a high crossover gain and an In gain past the voicings', where their loops run hottest and
// their bounds are worked out)
// and the compressor's threshold automated every sub-block (each update re-runs its calibration):
// nothing allocated, nothing locked.
TEST_F(AmpStagesTest, WarmSubBlocksNeitherAllocateNorLock)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    struct Case {
        const char* def;
        const char* param;
        double a, b;
        bool everyBlock;
    };
    const Case cases[] = {
        { "modREZuze", "xovergain", 2.0, 3.0, false },
        { "modREZuze", "bias2", -2.0, 2.0, false },
        // Into and out of a stage driven past every voicing, whose crossover and loop are designed twice.
        { "modREZuze", "ingain", 1.0, 31.6, false },
        { "modVizUvez", "x-gain", 1.0, 2.0, false },
        { "modVizUvez", "x-gain", 1.0, 63.0, false },
        { "modTransComp", "threshold", -30.0, -40.0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.def);
        CAudioProcessBase* node = make(c.def);
        CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
        const CSignals in = testSignals(CSignalKind::Noise, 2, 48000);
        const std::string param = nameOf(node) + "." + c.param;
        const CWarmCount count = countWarmSubBlocks(g, in, [&](int i) {
            if (c.everyBlock || i % 97 == 50)
                setParam(param.c_str(), (i / (c.everyBlock ? 1 : 97)) % 2 == 0 ? c.a : c.b);
        });
        EXPECT_EQ(count.allocations, 0);
        EXPECT_EQ(count.locks, 0);
    }
}

// Behind the anti-denormal node, a burst and then 30 s of silence leave no subnormal number in
// any output block or in the stages' states.
TEST_F(AmpStagesTest, NoSubnormalBehindTheAntiDenormalNode)
{
    const int rate = 48000;
    for (const char* def : { "modREZuze", "modVizUvez", "modTransComp" }) {
        SCOPED_TRACE(def);
        CAudioProcessBase* denorm = makeModule((std::string("plugin.denorm.") + def).c_str(), "modDenorm");
        CAudioProcessBase* node = make(def);
        CModuleGraph& g = *graphs.emplace_back(std::make_unique<CModuleGraph>(mainDef));
        g.add(denorm);
        g.add(node);
        g.feed(denorm, 0, rate, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
        g.link(denorm, node);
        g.sink(node);
        EXPECT_EQ(subnormalsAfterBurst(g, rate), 0);
        for (int m = 0; m < 2; ++m) {
            std::vector<double> states;
            if (std::string(def) == "modREZuze") {
                const auto& k = moduleOf<CModREZuzeModule>(node, m)->kernel;
                states = { k.getS1(), k.getS2() };
            } else if (std::string(def) == "modVizUvez") {
                const auto& st = moduleOf<CModVizUvezModule>(node, m)->stage;
                for (int i = 0; i < 3; ++i) {
                    const auto& r = st.getStage(i);
                    states.insert(states.end(), { r.a, r.b, r.p, r.q, r.r, r.o });
                }
            } else {
                const auto& c = moduleOf<CModTransCompModule>(node, m)->comp;
                states = { c.getDetectorGain(), c.getOnsetAverage(), c.getOutGain() };
            }
            for (double v : states)
                EXPECT_FALSE(isSubnormal(v)) << "module " << m << " state " << v;
        }
    }
}

} // namespace
} // namespace lumo
