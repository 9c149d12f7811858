// The evaluator's curves against the designs they draw: every type of the product's equalizer at
// three rates, checked point by point against the cascade evaluated independently in long
// double, with the exact response at the band's own frequency; the grid's extent.
#include "FilterResponseFixture.h"

#include <limits>

LUMO_SOURCE_FILE("Tests/UI/TestFilterResponse")

namespace lumo::bridgetest {
namespace {

class ResponseCurves : public FilterResponseTest {};

TEST_F(ResponseCurves, EveryTypeMatchesItsSectionsAtThreeRates)
{
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    ASSERT_EQ(response->getPlotCount(), 5);
    constexpr double Low = 20.0, High = 20000.0;
    constexpr int Points = 512;
    response->updateVisibleArea(Low, High, Points);
    struct Band {
        double freq, gain, bw;
    };
    // A narrow band too, whose exact centre differs visibly from its nearest grid point.
    const Band bands[] = { { 1000.0, 2.0, 2.0 }, { 95.0, 0.25, 0.3 }, { 7777.0, 2.8, 1.0 } };
    double worst = 0.0;
    for (double fs : { 44100.0, 48000.0, 96000.0 }) {
        setRate(fs);
        ASSERT_EQ(monitor->sampleRate, fs);
        for (int type = 0; type < drvfilters->getRowCount(); ++type)
            for (const Band& b : bands) {
                SCOPED_TRACE("fs " + std::to_string(fs) + " type " + std::to_string(type) + " f " +
                             std::to_string(b.freq));
                setBand(0, type, b.freq, b.gain, b.bw);
                CAudioFilterStack stack;
                design(stack, type, b.freq, b.gain, b.bw, fs);
                // Row 0 ("Off") designs nothing: a flat curve.
                ASSERT_EQ(stack.getCount() == 0, type == 0);
                const std::vector<double> curve = values(response->getPlot(0));
                ASSERT_EQ(curve.size(), static_cast<size_t>(Points)); // 20 kHz lies below every Nyquist
                // A second-order high-pass numerator at the lowest points of a fast rate is
                // 1 - 2 cos w + cos 2w with w near 1e-3: the sum of terms near 1 keeps only about
                // 1e-10 of its value, which costs up to 2.3e-9 dB in doubles.
                const bool cancels = fs > 48000.0 && (type == 7 || type == 9);
                const double tolerance = cancels ? 3e-9 : 1e-9;
                const double w0 = 2.0 * 3.141592653589793 * Low / fs;
                const double r = std::exp(std::log(High / Low) / (Points - 1));
                const int centre = static_cast<int>(std::lround((Points - 1) * std::log(b.freq / Low) / std::log(High / Low)));
                double w = w0;
                for (int i = 0; i < Points; ++i, w *= r) {
                    const long double omega = i == centre ? 2.0L * 3.141592653589793L * b.freq / fs : w;
                    const long double expected = referenceDB(stack, omega);
                    if (expected < -1900.0L)
                        continue;
                    const double error = std::fabs(static_cast<double>(curve[i] - expected));
                    worst = std::max(worst, error);
                    ASSERT_LE(error, tolerance) << "point " << i;
                }
            }
    }
    RecordProperty("worst-db", std::to_string(worst));
}

TEST_F(ResponseCurves, PointsAtOrAboveNyquistAreDropped)
{
    // 474 of 512 points lie below 12 kHz at 24 kHz; the last one near 11966 Hz.
    const CFilterResponse::CGrid grid = CFilterResponse::computeGrid(20.0, 20000.0, 512, 24000.0);
    EXPECT_EQ(grid.count, 474);
    EXPECT_DOUBLE_EQ(grid.ratio, std::exp(std::log(1000.0) / 511));
    EXPECT_LT(20.0 * std::pow(grid.ratio, 473), 12000.0);
    EXPECT_GE(20.0 * std::pow(grid.ratio, 474), 12000.0);

    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    setBand(0, 1, 1000.0, 2.0, 2.0);
    response->updateVisibleArea(20.0, 20000.0, 512);
    setRate(24000.0);
    EXPECT_EQ(values(response->getPlot(0)).size(), 474u);
    setRate(44100.0);
    EXPECT_EQ(values(response->getPlot(0)).size(), 512u);
}

// Grids that hold no point, and rates too low for the grid: no curve at all.
TEST_F(ResponseCurves, GridsWithoutPointsGiveNoCurve)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double low, high;
        int points;
        double fs;
    } cases[] = {
        { "one point: infinite ratio", 20.0, 20000.0, 1, 44100.0 },
        { "rate below twice the lowest", 20.0, 20000.0, 512, 30.0 },
        { "lowest zero", 0.0, 20000.0, 512, 44100.0 },
        { "lowest negative", -20.0, 20000.0, 512, 44100.0 },
        { "equal ends", 1000.0, 1000.0, 512, 44100.0 },
        { "ends reversed", 20000.0, 20.0, 512, 44100.0 },
        { "no points", 20.0, 20000.0, 0, 44100.0 },
        { "negative count", 20.0, 20000.0, -5, 44100.0 },
        { "NaN lowest", nan, 20000.0, 512, 44100.0 },
        { "lowest at Nyquist", 22050.0, 30000.0, 512, 44100.0 },
    };
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    setBand(0, 1, 1000.0, 2.0, 2.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CFilterResponse::computeGrid(c.low, c.high, c.points, c.fs).count, 0);
        setRate(c.fs);
        response->updateVisibleArea(c.low, c.high, c.points);
        EXPECT_EQ(response->getPlot(0), nullptr);
        EXPECT_EQ(response->getSumPlot()->getCapacity(), 0);
    }
    EXPECT_TRUE(console.take().empty());
}

// A band whose designer appends nothing (its frequency above half the rate) is flat.
TEST_F(ResponseCurves, ABandWithoutSectionsIsFlat)
{
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    setBand(0, 1, 16000.0, 2.0, 2.0);
    setRate(24000.0);
    response->updateVisibleArea(20.0, 20000.0, 512);
    const std::vector<double> curve = values(response->getPlot(0));
    ASSERT_EQ(curve.size(), 474u);
    for (double v : curve)
        ASSERT_EQ(v, 0.0);
    const CFilterResponse::CFilterPlot* record = response->getPlotRecord(0);
    ASSERT_NE(record, nullptr);
    for (int i = 0; i < record->power.getCapacity(); ++i)
        ASSERT_EQ(record->power[i], 1.0);
}

} // namespace
} // namespace lumo::bridgetest
