// The evaluator in the editor tree: how many curves it has, which become stale on a change, when
// it says "update", the sum and weighted read-outs, band value reports and the precedence of
// spline parameters.
#include "CLevelMeterListener.h"
#include "FilterResponseFixture.h"

#include <algorithm>
#include <limits>

LUMO_SOURCE_FILE("Tests/UI/TestFilterResponseCurves")

namespace lumo::bridgetest {
namespace {

class ResponseCurveSet : public FilterResponseTest {
protected:
    // Reads every curve so that nothing is stale, and forgets the events so far.
    void settle(CFilterResponse* response)
    {
        response->getSumPlot();
        takeEvents();
    }
    std::vector<bool> staleFlags(CFilterResponse* response)
    {
        std::vector<bool> out;
        for (int i = 0; i < response->getPlotCount(); ++i)
            out.push_back(response->getPlotRecord(i)->stale);
        return out;
    }
    // Fills curve i with the level values given, as if it had been evaluated.
    static void setLevels(CFilterResponse* response, int i, const std::vector<double>& levels)
    {
        CFilterResponse::CFilterPlot* plot = response->getPlotRecord(i);
        plot->stale = false;
        plot->level.allocinit(static_cast<int>(levels.size()));
        plot->power.allocinit(static_cast<int>(levels.size()));
        for (size_t k = 0; k < levels.size(); ++k) {
            plot->level[static_cast<int>(k)] = levels[k];
            plot->power[static_cast<int>(k)] = std::pow(10.0, levels[k] / 10.0);
        }
    }
};

TEST_F(ResponseCurveSet, TheBandCountSetsTheCurves)
{
    watch("ui.filter-response", "update");
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->getPlotCount(), 5);
    response->updateVisibleArea(20.0, 20000.0, 100);
    settle(response);

    setBandCount(3);
    EXPECT_EQ(response->getPlotCount(), 3);
    EXPECT_EQ(takeEvents(), Strings{ "update" });
    setBandCount(3);
    EXPECT_TRUE(takeEvents().empty());
    setBandCount(5);
    ASSERT_EQ(response->getPlotCount(), 5);
    EXPECT_EQ(staleFlags(response), (std::vector<bool>{ false, false, false, true, true }));
    EXPECT_EQ(response->getPlotRecord(4)->weight, 1.0);
    EXPECT_EQ(response->getPlotRecord(4)->level.getCapacity(), 0);

    // Rounded half away from zero.
    const struct {
        double value;
        int curves;
    } rounding[] = { { 2.5, 3 }, { 2.49, 2 }, { 0.5, 1 }, { 0.49, 0 }, { 32.0, 32 } };
    for (const auto& r : rounding) {
        setBandCount(r.value);
        EXPECT_EQ(response->getPlotCount(), r.curves) << r.value;
    }
}

TEST_F(ResponseCurveSet, AnInactiveParameterLeavesNoCurve)
{
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    // A handle on a bridge whose parameter the engine does not define stays inactive.
    ASSERT_NE(bridge("eq-q-bridge", "plugin.modMain.eq-params.q"), nullptr);
    CUIParam* q = handle(response, "q-param", { { "bridge", "ui.eq-q-bridge" }, { "genname", "q" } });
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->checkActiveState());
    EXPECT_EQ(response->getPlotCount(), 0);
    EXPECT_EQ(response->getSumPlot(), nullptr);
    EXPECT_EQ(response->getPlot(0), nullptr);
    EXPECT_EQ(response->getWeightedPlot(0), nullptr);
}

TEST_F(ResponseCurveSet, AChangeMarksTheCurvesOfItsElements)
{
    watch("ui.filter-response", "update");
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    response->updateVisibleArea(20.0, 20000.0, 100);
    const struct {
        const char* name;
        CUIParam* param;
        int first, count;
        std::vector<bool> stale;
        Strings events;
    } cases[] = {
        { "frequency of bands 2 and 3", freqParam, 2, 2, { false, false, true, true, false }, { "update" } },
        { "every element", freqParam, 0, 0, { true, true, true, true, true }, { "update" } },
        { "type of band 4 and beyond", typeParam, 4, 3, { false, false, false, false, true }, { "update" } },
        { "beyond the bands: nothing stale, still an update", gainParam, 7, 1,
          { false, false, false, false, false }, { "update" } },
        { "the band count, unchanged", countParam, 0, 0, { false, false, false, false, false }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settle(response);
        EXPECT_EQ(response->updateParamState(c.param, c.first, c.count), 0);
        EXPECT_EQ(staleFlags(response), c.stale);
        EXPECT_EQ(takeEvents(), c.events);
    }

    // A new band value arrives as an engine record and marks its band only.
    settle(response);
    freqBridge->onParamChange(change(freqInfo.storageInfo, 0, 1, { 440.0 }));
    EXPECT_EQ(staleFlags(response), (std::vector<bool>{ false, true, false, false, false }));
    EXPECT_FALSE(takeEvents().empty());
}

TEST_F(ResponseCurveSet, WhenUpdateIsSent)
{
    watch("ui.filter-response", "update");
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    takeEvents();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    response->updateVisibleArea(20.0, 20000.0, 512);
    response->updateVisibleArea(20.0, 20000.0, 512);
    EXPECT_EQ(takeEvents(), Strings{ "update" });
    response->updateVisibleArea(20.0, 20000.0, 511);
    response->updateVisibleArea(nan, 20000.0, 511);
    response->updateVisibleArea(nan, 20000.0, 511);
    EXPECT_EQ(takeEvents().size(), 3u);
    response->updateFilterCount();
    EXPECT_TRUE(takeEvents().empty());
    // Every time, changed or not.
    response->forceFullUpdate();
    response->forceFullUpdate();
    EXPECT_EQ(response->onSampleRateChange(), 0);
    response->handleNewBandValue(0, -1, 0.0);
    EXPECT_EQ(takeEvents().size(), 4u);
    // The monitor's "update" reaches the evaluator.
    settle(response);
    setRate(48000.0);
    EXPECT_EQ(takeEvents(), Strings{ "update" });
    EXPECT_EQ(staleFlags(response), std::vector<bool>(5, true));
}

TEST_F(ResponseCurveSet, TheSumTakesTheShortestCurve)
{
    setBandCount(3);
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    ASSERT_EQ(response->getPlotCount(), 3);
    std::vector<double> a(512), b(300);
    for (int k = 0; k < 512; ++k)
        a[k] = 0.01 * k;
    for (int k = 0; k < 300; ++k)
        b[k] = -0.5 * k;
    setLevels(response, 0, a);
    setLevels(response, 1, b);
    setLevels(response, 2, {});
    const std::vector<double> sum = values(response->getSumPlot());
    ASSERT_EQ(sum.size(), 300u);
    for (int k = 0; k < 300; ++k)
        EXPECT_EQ(sum[k], a[k] + b[k]) << k;

    // An empty curve 0 empties the sum.
    response->forceFullUpdate();
    setLevels(response, 0, {});
    setLevels(response, 1, b);
    setLevels(response, 2, a);
    const CBuffer<double, 48>* empty = response->getSumPlot();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getCapacity(), 0);
}

TEST_F(ResponseCurveSet, WeightsBlendTowardZeroDecibels)
{
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    const struct {
        double weight;
        double expected; // at power 4 (+6.02 dB)
    } cases[] = {
        { 0.5, 20.0 * std::log10(0.5 + 0.5 * 2.0) },
        { 0.0, 0.0 },
        { 0.25, 20.0 * std::log10(0.75 + 0.25 * 2.0) },
        { 0.99, 10.0 * std::log10(4.0) },
        { 1.0, 10.0 * std::log10(4.0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        setLevels(response, 0, { 10.0 * std::log10(4.0) });
        CFilterResponse::CFilterPlot* plot = response->getPlotRecord(0);
        plot->weight = c.weight;
        plot->weightedStale = true;
        const std::vector<double> weighted = values(response->getWeightedPlot(0));
        ASSERT_EQ(weighted.size(), 1u);
        EXPECT_NEAR(weighted[0], c.expected, 1e-12);
        EXPECT_FALSE(plot->weightedStale);
    }
    EXPECT_NEAR(20.0 * std::log10(1.5), 3.52, 0.005);
}

TEST_F(ResponseCurveSet, BandValueReports)
{
    watch("ui.filter-response", "update");
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    for (int i = 0; i < 5; ++i)
        response->getPlotRecord(i)->weight = 0.5;
    takeEvents();

    // Newer reports move the band's time on; an older one is ignored altogether.
    response->handleNewBandValue(0, 2, 3.0);
    EXPECT_EQ(response->getPlotRecord(2)->lastTime, 3.0);
    response->handleNewBandValue(0, 2, 2.0);
    EXPECT_EQ(response->getPlotRecord(2)->lastTime, 3.0);
    EXPECT_EQ(response->getPlotRecord(1)->weight, 0.5);
    EXPECT_TRUE(takeEvents().empty());

    // Band -1: every weight back to 1 and every weighted curve stale.
    response->handleNewBandValue(0, -1, -1.0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(response->getPlotRecord(i)->weight, 1.0);
        EXPECT_TRUE(response->getPlotRecord(i)->weightedStale);
    }
    EXPECT_EQ(takeEvents(), Strings{ "update" });
    EXPECT_TRUE(response->getIsRawData());
}

TEST_F(ResponseCurveSet, BandLevelsOfAListenerWeighTheBands)
{
    watch("ui.filter-response", "update");
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    CObjectKeeper<CObject*> keeper(CLevelMeterListener::create());
    auto* listener = static_cast<CLevelMeterListener*>(keeper.get());
    response->listeners.add(listener);
    for (int i = 0; i < 5; ++i)
        response->getPlotRecord(i)->weight = 0.1;
    takeEvents();

    // Three bands: band 0 heard on an available slot, band 1 only on a slot the channel map
    // does not hold, band 2 not at all; bands 3 and 4 lie beyond the listener's bands.
    listener->bandLevels.add(0.5);
    listener->bandLevels.add(0.25);
    listener->bandLevels.add(0.8);
    listener->bandActivity[0][0].isActive = true;
    listener->channelActivity[0][0].isActive = true;
    listener->bandActivity[1][1].isActive = true;
    response->handleNewBandValue(0, 1, 1.0);
    const double expected[] = { 0.5, 1.0, 1.0, 1.0, 1.0 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(response->getPlotRecord(i)->weight, expected[i]) << i;
    EXPECT_TRUE(response->getPlotRecord(1)->weightedStale);
    EXPECT_EQ(takeEvents(), Strings{ "update" });
    // Looking band 2 up left an empty entry for it.
    EXPECT_NE(CObject::valueOf(listener->bandActivity.items, 2), nullptr);

    // The weighted curve of band 0 blends toward 0 dB by half.
    setBand(0, 1, 1000.0, 2.0, 2.0);
    response->updateVisibleArea(20.0, 20000.0, 64);
    const std::vector<double> plain = values(response->getPlot(0));
    const std::vector<double> weighted = values(response->getWeightedPlot(0));
    ASSERT_EQ(weighted.size(), plain.size());
    for (size_t k = 0; k < plain.size(); ++k)
        EXPECT_NEAR(weighted[k], 20.0 * std::log10(0.5 + 0.5 * std::pow(10.0, plain[k] / 20.0)), 1e-9) << k;

    // A listener without bands changes no weight.
    response->getPlotRecord(0)->weight = 0.3;
    listener->bandLevels.clear();
    takeEvents();
    response->handleNewBandValue(0, 0, 2.0);
    EXPECT_EQ(response->getPlotRecord(0)->weight, 0.3);
    EXPECT_EQ(response->getPlotRecord(0)->lastTime, 2.0);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(ResponseCurveSet, SplineParametersComeFirst)
{
    CFilterResponse* response = makeResponse("filter-response", "  points   ");
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->getSplineCount(), 1);
    const std::vector<std::string> lines = console.take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Invalid filter 'freq' precedence. // ui.filter-response"),
              lines.end());
    // Only the first misplaced parameter is out of place: gain and bw follow at spline-free
    // positions.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("precedence") != std::string::npos; }),
              1);
    // The parameter is used all the same: one spline curve and five bands.
    EXPECT_EQ(response->getPlotCount(), 6);
}

} // namespace
} // namespace lumo::bridgetest
