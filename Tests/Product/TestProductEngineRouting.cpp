// The product's graph (its own description, creator table and impulses, in-process) with four
// host channels: channel groups keep to their own channels at every grouping, and an equaliser
// with no band is flat. The instance core is started as the host binding starts one, with the
// routing parameters set as the editor sets them.
#include "ProductCoreFixture.h"

#include "Application.h"
#include "CAppDataLocal.h"
#include "CAudioParam.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDist.h"
#include "CAudioParamStorage.h"
#include "CAudioWrapper.h"
#include "CResourceReader.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"
#include "ProductTestResources.h"

#include "ProductTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumo {
namespace {

using producttest::ProductApplicationTest;
using producttest::str;
using Channels = std::vector<std::vector<float>>;
using ::producttest::sine;

constexpr double Rate = 48000.0;
constexpr int RoutingBlockLength = 512;
constexpr double Pi = 3.141592653589793;

// An instance core with no host behind it, started as the host binding starts one for a host of
// `channels` inputs and outputs.
class RoutedCore : public CAudioWrapper {
public:
    void setAutomationValue(int, double) override { }
    void updateProgramDisplay() override { }
    void performBeginParamEdit(int) override { }
    void performEndParamEdit(int) override { }

    void start(int count)
    {
        channels = count;
        {
            CSyncKeeper keeper(routingLock);
            for (int c = 0; c < count; ++c)
                inputChannelLabels.add(CString(("IN" + std::to_string(c + 1)).c_str()));
            updateRouting(true, nullptr, nullptr);
        }
        setInputFormat(count, false, false, 0, false, false);
        setOutputChannelCount(count);
        setOutputFormat(false, false, count);
        updateSampleRate(Rate);
        startProcessing();
    }

    // Elements from offset of group 0, queued for the audio thread as the editor's changes are.
    void set(const char* name, const std::vector<double>& values, int offset = 0)
    {
        CAudioParam* param = getParamCollector()->getParam(CString(name));
        ASSERT_NE(param, nullptr) << name;
        CAudioParamChangeData record;
        record.elementOffset = offset;
        record.elementCount = static_cast<int32_t>(values.size());
        record.storageInfo = param->getAudioStorage().getInfo();
        record.values = values.data();
        param->setElements(record, nullptr, CAudioParamDist());
    }

    // The inputs through the core in host blocks; at sample `at` (if any) runs change first.
    template <class Change = void (*)()>
    Channels render(const Channels& in, size_t at = SIZE_MAX, Change change = [] {})
    {
        Channels out(static_cast<size_t>(channels), std::vector<float>(in[0].size()));
        std::vector<std::vector<float>> inBlock(static_cast<size_t>(channels), std::vector<float>(RoutingBlockLength));
        std::vector<std::vector<float>> outBlock(static_cast<size_t>(channels), std::vector<float>(RoutingBlockLength));
        std::vector<void*> inputs, outputs;
        for (int c = 0; c < channels; ++c) {
            inputs.push_back(inBlock[static_cast<size_t>(c)].data());
            outputs.push_back(outBlock[static_cast<size_t>(c)].data());
        }
        for (size_t pos = 0; pos < in[0].size(); pos += RoutingBlockLength) {
            if (pos == at)
                change();
            const int n = static_cast<int>(std::min<size_t>(RoutingBlockLength, in[0].size() - pos));
            for (size_t c = 0; c < inBlock.size(); ++c)
                std::copy_n(in[c].begin() + static_cast<long>(pos), n, inBlock[c].begin());
            performProcess(inputs.data(), outputs.data(), n);
            for (size_t c = 0; c < outBlock.size(); ++c)
                std::copy_n(outBlock[c].begin(), n, out[c].begin() + static_cast<long>(pos));
        }
        return out;
    }

    int channels = 0;
};

class ProductRouting : public ProductApplicationTest {
protected:
    void TearDown() override
    {
        cores.clear();
        ProductApplicationTest::TearDown();
    }

    RoutedCore& makeCore(int channels)
    {
        cores.push_back(std::make_unique<RoutedCore>());
        RoutedCore& core = *cores.back();
        EXPECT_EQ(str(getErrorChainText(core.init())), "");
        core.postInit();
        core.start(channels);
        return core;
    }

    std::vector<std::unique_ptr<RoutedCore>> cores;
};

// The level of frequency f in x[from ...], Hann-windowed (Goertzel), as an amplitude.
double levelAt(const std::vector<float>& x, size_t from, double f)
{
    const size_t n = x.size() - from;
    const double w = 2.0 * Pi * f / Rate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * Pi * static_cast<double>(i) / static_cast<double>(n));
        const double v = window * x[from + i];
        re += v * std::cos(w * static_cast<double>(i));
        im -= v * std::sin(w * static_cast<double>(i));
        windowSum += window;
    }
    return 2.0 * std::hypot(re, im) / windowSum;
}

// Every way to split n channels into groups, as a group index per channel (the first channel
// of each group names it by order of appearance).
void partitions(int n, std::vector<int>& current, int groups, std::vector<std::vector<int>>& out)
{
    if (static_cast<int>(current.size()) == n) {
        out.push_back(current);
        return;
    }
    for (int g = 0; g <= groups; ++g) {
        current.push_back(g);
        partitions(n, current, std::max(groups, g + 1), out);
        current.pop_back();
    }
}

// Four host channels routed straight through, every partition of them into channel groups (the
// group numbers spread over the parameter's range 0 ... 7), each group fed its own sine on all
// its channels: no output holds anything of another group's frequency, and the first two
// channels of each group (its chain is mono, widened to two) hold its own. With the reverb on
// too, and with two host channels.
TEST_F(ProductRouting, EachChannelGroupKeepsToItsOwnChannels)
{
    const double frequencies[] = {200.0, 290.0, 370.0, 530.0};
    const double groupValues[] = {5.0, 0.0, 7.0, 2.0};
    const size_t length = static_cast<size_t>(0.75 * Rate);
    const size_t from = length / 3;
    for (int channels : {2, 4}) {
        std::vector<std::vector<int>> splits;
        std::vector<int> current;
        partitions(channels, current, 0, splits);
        for (bool reverb : {false, true})
            for (const std::vector<int>& split : splits) {
                std::string name = std::to_string(channels) + " channels, groups";
                std::vector<double> grouping, routing;
                for (int c = 0; c < channels; ++c) {
                    name += " " + std::to_string(static_cast<int>(groupValues[split[static_cast<size_t>(c)]]));
                    grouping.push_back(groupValues[split[static_cast<size_t>(c)]]);
                    routing.push_back(c + 1);
                }
                name += reverb ? ", reverb on" : "";
                SCOPED_TRACE(name);
                RoutedCore& core = makeCore(channels);
                core.set("plugin.modMain.io-params.in-routing", routing);
                core.set("plugin.modMain.io-params.out-routing", routing);
                core.set("plugin.modMain.io-params.grouping", grouping);
                core.set("plugin.modMain.modDravel.reverb-enable", {reverb ? 1.0 : 0.0});
                Channels in;
                for (int c = 0; c < channels; ++c)
                    in.push_back(sine(frequencies[split[static_cast<size_t>(c)]], 0.25, length));
                const Channels out = core.render(in);
                for (int c = 0; c < channels; ++c) {
                    const int own = split[static_cast<size_t>(c)];
                    const std::vector<float>& y = out[static_cast<size_t>(c)];
                    const long rank = std::count(split.begin(), split.begin() + c, own);
                    const double ownLevel = levelAt(y, from, frequencies[own]);
                    if (rank < 2) {
                        EXPECT_GT(ownLevel, 0.01) << "output " << c;
                    }
                    for (int g = 0; g < channels; ++g) {
                        if (g == own || std::find(split.begin(), split.end(), g) == split.end())
                            continue;
                        EXPECT_LE(levelAt(y, from, frequencies[g]), std::max(ownLevel, 0.01) * 1e-3)
                            << "output " << c << " holds group " << g << "'s frequency";
                    }
                }
            }
    }
}

// An equaliser with no band is flat: band count 0 renders as the default count of bands that
// are all off, from the start and when the count drops to 0 and comes back while audio runs.
TEST_F(ProductRouting, BandCountZeroIsAFlatEqualiser)
{
    const size_t length = static_cast<size_t>(0.5 * Rate);
    const Channels in = {sine(220.0, 0.3, length), sine(330.0, 0.2, length)};
    RoutedCore& reference = makeCore(2);
    const Channels expected = reference.render(in);
    ASSERT_GT(levelAt(expected[0], length / 2, 220.0), 0.01);

    RoutedCore& none = makeCore(2);
    none.set("plugin.modMain.modDravel.eq-params.band-count", {0.0});
    const Channels flat = none.render(in);

    RoutedCore& dropping = makeCore(2);
    const Channels dropped = dropping.render(in, 8 * RoutingBlockLength, [&] {
        dropping.set("plugin.modMain.modDravel.eq-params.band-count", {0.0});
    });
    RoutedCore& returning = makeCore(2);
    returning.set("plugin.modMain.modDravel.eq-params.band-count", {0.0});
    const Channels returned = returning.render(in, 8 * RoutingBlockLength, [&] {
        returning.set("plugin.modMain.modDravel.eq-params.band-count", {3.0});
    });
    // The renders differ only by each instance's anti-denormal noise (about 1e-11).
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < length; ++i) {
            ASSERT_NEAR(flat[c][i], expected[c][i], 1e-6) << "band count 0, channel " << c << " at " << i;
            ASSERT_NEAR(dropped[c][i], expected[c][i], 1e-6) << "dropping to 0, channel " << c << " at " << i;
            ASSERT_NEAR(returned[c][i], expected[c][i], 1e-6) << "back to 3, channel " << c << " at " << i;
        }
}

} // namespace
} // namespace lumo
