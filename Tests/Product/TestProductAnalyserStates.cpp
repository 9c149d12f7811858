// Which of the product graph's bypass states may switch without fading the sound: only those
// that start and stop the spectrum analyser and the meters an editor listens to. Every state of
// every container of the graph is classified here, so that a state added later is looked at;
// and a core whose analysers are switched on and off while it plays renders what one left alone
// renders.
#include "ProductCoreFixture.h"

#include "CAudioProcess.h"
#include "CAudioProcessBypassStateDef.h"
#include "CAudioParamDef.h"
#include "CAudioProcessDef.h"

#include <algorithm>
#include <functional>
#include <numbers>
#include <set>

namespace lumo::producttest {
namespace {

class ProductAnalyserStates : public ProductApplicationTest { };

TEST_F(ProductAnalyserStates, OnlyTheAnalysersSwitchBesideTheSignalPath)
{
    const struct {
        const char* container;
        // The states that only switch analysers; every other state of the container cuts the path.
        std::set<int> analysers;
        // All the container's states.
        std::set<int> states;
    } containers[] = {
        // The meters on the output and on the difference, the spectrum; the anti-denormal node
        // and the group solo sit in the chain.
        {"audio.modMain", {0, 1, 30}, {0, 1, 11, 30, 35}},
        // Reverb, cabinet, gate and mode: all in the amplifier's signal.
        {"audio.modMain.modDravel", {}, {0, 1, 2, 3, 4, 5, 6}},
        // The gate's own meter.
        {"audio.modMain.modDravel.modGate", {50}, {50}},
    };
    for (const auto& c : containers) {
        SCOPED_TRACE(c.container);
        const auto* def = dynamic_cast<const CAudioProcessDef*>(CObject::SharedObject->findObject(CString(c.container)));
        ASSERT_NE(def, nullptr);
        std::set<int> found;
        for (int i = 0; i < def->bypassStateDefs.getCount(); ++i) {
            const int id = def->bypassStateDefs[i]->id;
            found.insert(id);
            EXPECT_EQ(bypassStateCutsSignalPath(*def, id), c.analysers.count(id) == 0) << "state " << id;
        }
        EXPECT_EQ(found, c.states);
    }
}

// The enable parameters through which the visualisation collector starts an analyser for its
// first listener: the spectrum, the output and difference meters and the gate's meter.
const char* const AnalyserEnables[] = {
    "plugin.modMain.modSpectrum-enable",
    "plugin.modMain.modMeterOut-enable",
    "plugin.modMain.modMeterIODiff-enable",
    "plugin.modMain.modDravel.modGate.modMeter-enable",
};
constexpr int AnalyserBlocks = 32;

class ProductAnalyserSwitch : public ProductCoreTest {
protected:
    // Decaying harmonics of 82 Hz, plucked again every 0.1 s.
    static float analyserInput(int channel, long long t)
    {
        const double since = static_cast<double>(t % 4800) / 48000.0;
        double x = 0.0;
        for (int h = 1; h <= 5; ++h)
            x += std::sin(2.0 * std::numbers::pi * 82.0 * h * static_cast<double>(t) / 48000.0 + channel) / h;
        return static_cast<float>(0.3 * std::exp(-10.0 * since) * x);
    }

    // Turns an analyser on or off as the visualisation collector does for its first listener
    // and after its last: the enable parameter gets the shared description when it has none.
    void switchAnalyser(const char* name, bool on)
    {
        const auto* description =
            dynamic_cast<const CAudioParamDef*>(CObject::SharedObject->findObject(CString("audio.param-enable-viz")));
        ASSERT_NE(description, nullptr);
        CAudioParam* param = core->param(name);
        CAudioParamSync sync(param, nullptr);
        if (!sync.getStorage().isDefined())
            param->assignParamInfo(description->info, &sync, CAudioParamDist());
        param->setSingleElement(on ? 1.0 : 0.0, nullptr, &sync);
    }

    // Both channels, interleaved, of a fresh core with the gate on, playing the input in host
    // blocks; beforeBlock(b) runs before block b.
    std::vector<float> renderAnalysed(const std::function<void(int)>& beforeBlock)
    {
        makeCore();
        core->setValues("plugin.modMain.modDravel.gate-enable", {1.0});
        constexpr int n = ProductCore::BlockLength;
        std::vector<float> in[ProductCore::Channels], out[ProductCore::Channels];
        void* inputs[ProductCore::Channels] = {};
        void* outputs[ProductCore::Channels] = {};
        for (int c = 0; c < ProductCore::Channels; ++c) {
            in[c].resize(n);
            out[c].resize(n);
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
        std::vector<float> rendered;
        for (int b = 0; b < AnalyserBlocks; ++b) {
            beforeBlock(b);
            for (int c = 0; c < ProductCore::Channels; ++c)
                for (int i = 0; i < n; ++i)
                    in[c][static_cast<size_t>(i)] = analyserInput(c, static_cast<long long>(b) * n + i);
            core->performProcess(inputs, outputs, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < ProductCore::Channels; ++c)
                    rendered.push_back(out[c][static_cast<size_t>(i)]);
        }
        core.reset();
        return rendered;
    }
};

// Each core seeds its anti-denormal noise apart (some 1e-14), so the two renders may differ in
// the last bit of a float sample, far below what a fade of the output would change.
TEST_F(ProductAnalyserSwitch, AnalysersSwitchedWhileItPlaysLeaveTheSound)
{
    const std::vector<float> alone = renderAnalysed([](int) {});
    const std::vector<float> switched = renderAnalysed([this](int b) {
        // All on, all off, then each one on and off by itself.
        double on = -1.0;
        if (b == 4)
            on = 1.0;
        else if (b == 10)
            on = 0.0;
        if (on >= 0.0)
            for (const char* name : AnalyserEnables)
                switchAnalyser(name, on == 1.0);
        const int single = (b - 14) / 4;
        if (b >= 14 && single < static_cast<int>(std::size(AnalyserEnables)) && (b - 14) % 4 < 2)
            switchAnalyser(AnalyserEnables[single], (b - 14) % 4 == 0);
    });
    ASSERT_EQ(alone.size(), switched.size());
    float peak = 0.0f;
    for (const float x : alone)
        peak = std::max(peak, std::fabs(x));
    ASSERT_GT(peak, 0.01f);
    for (size_t i = 0; i < alone.size(); ++i)
        ASSERT_NEAR(switched[i], alone[i], 1e-6) << "frame " << i / 2 << " of channel " << i % 2;
}

} // namespace
} // namespace lumo::producttest
