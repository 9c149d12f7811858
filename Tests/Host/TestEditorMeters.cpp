// The output level meter end to end: a 1 kHz sine processed by a product instance on the test
// thread, one editor frame (25 ms) advanced and pumped per frame's worth of blocks, read back
// from the editor's picture lamp by lamp. The lit lamps follow the level the instance puts out,
// as the meter's own scale places it; silence clears them; the peak mark holds for the peak time
// and then falls. The hidden difference meter's level follows the engine's output level minus
// its input level.
#include "ProductControlsTest.h"

#include "EditorPictureBox.h"
#include "Processes/MeterReference.h"
#include "SnapshotFolder.h"
#include "bundle/MeterProbe.h"
#include "bundle/ProductProbe.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace dravelhost::test {

namespace {

// The output meter's lamps in the main window (units): the meter column at (412, 32), the lamps 6
// below its top, its output panel 10 in, the lamps 26 past the scale ruler; 22 wide, 154 high.
constexpr Box MetersOutputLamps{448, 38, 22, 154};
// The gate meter: the first 8 units of the meter column.
constexpr Box MetersGateLamps{412, 38, 8, 154};
// Its range and lamp size as the product describes them.
constexpr double MetersRangeMin = -60.0, MetersRangeMax = 6.0;
constexpr double MetersLampSize = 4.0;
// What a lamp shows: below this brightness (the largest of its three channels) it is unlit, as
// an unlit lamp is drawn at a tenth of its colour over the dark frame.
constexpr int MetersLitBrightness = 90;

double metersDb(double amplitude)
{
    return 20.0 * std::log10(amplitude);
}

struct MetersLamp {
    int red = 0, green = 0, blue = 0;
    int brightness() const { return std::max({red, green, blue}); }
    // The peak mark is a grey lamp; lit lamps take a zone colour.
    bool grey() const { return std::abs(red - green) < 24 && std::abs(green - blue) < 24; }
};

class EditorMeters : public ProductControlsTest {
protected:
    EditorMeters() : ProductControlsTest("dravel-editor-meters", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) {}

    void SetUp() override
    {
        ProductControlsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(session->instance()->GetSampleRate(&rate), lumo::HostResults::Ok);
        ASSERT_GT(rate, 0.0f);
    }

    // frames editor frames of a sine of the given amplitude (0: silence) on both inputs, each
    // frame's samples processed in blocks of at most 512 before the frame is advanced. Keeps the
    // output's peak and mean square over the last frame.
    void play(int frames, double amplitude, double rightAmplitude = -1.0)
    {
        if (rightAmplitude < 0.0)
            rightAmplitude = amplitude;
        const int perFrame = static_cast<int>(std::lround(rate * 0.025));
        std::vector<float> left(512), right(512), outLeft(512), outRight(512);
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        for (int f = 0; f < frames; ++f) {
            double peak = 0.0, squares = 0.0;
            for (int done = 0; done < perFrame;) {
                const int n = std::min(512, perFrame - done);
                for (int i = 0; i < n; ++i, ++phase) {
                    const double s = std::sin(2.0 * M_PI * 1000.0 * phase / rate);
                    left[i] = static_cast<float>(amplitude * s);
                    right[i] = static_cast<float>(rightAmplitude * s);
                }
                ASSERT_TRUE(session->instance()->process(inputs, outputs, n));
                for (int i = 0; i < n; ++i) {
                    peak = std::max(peak, static_cast<double>(std::fabs(outLeft[i])));
                    squares += static_cast<double>(outLeft[i]) * outLeft[i];
                    if (difference)
                        difference->sample(outLeft[i], left[i]);
                }
                done += n;
            }
            lastPeak = peak;
            lastRms = std::sqrt(squares / perFrame);
            session->advanceFrames(1);
        }
    }

    // The lamps of the output meter's (single) row, from the bottom, each read at its centre.
    std::vector<MetersLamp> lamps()
    {
        const lumo::PixelSurface shot = picture();
        const double cell = MetersLampSize * scale;
        const int count = static_cast<int>(std::ceil(MetersOutputLamps.height / MetersLampSize));
        const int x = static_cast<int>(std::floor(MetersOutputLamps.centreX() * scale));
        const double bottom = (MetersOutputLamps.top + MetersOutputLamps.height) * scale;
        std::vector<MetersLamp> out;
        for (int j = 0; j < count; ++j) {
            const int y = static_cast<int>(std::floor(bottom - (j + 0.5) * cell));
            const unsigned char* p = shot.pixelAt(x, y);
            out.push_back(MetersLamp{p[0], p[1], p[2]});
        }
        return out;
    }

    static int litCount(const std::vector<MetersLamp>& row)
    {
        int lit = 0;
        for (const MetersLamp& lamp : row)
            if (lamp.brightness() >= MetersLitBrightness && !lamp.grey())
                ++lit;
        return lit;
    }

    // The lamp of the peak mark (the highest grey lamp that is lit), -1 when there is none.
    static int peakLamp(const std::vector<MetersLamp>& row)
    {
        for (int j = static_cast<int>(row.size()) - 1; j >= 0; --j)
            if (row[static_cast<size_t>(j)].brightness() >= MetersLitBrightness && row[static_cast<size_t>(j)].grey())
                return j;
        return -1;
    }

    // The lamps wholly lit at a level in dB: the scale maps the range onto the lamps' pixels
    // (lamp j centred on j), and the lamps below the value's lamp are lit.
    double expectedLit(double db) const
    {
        const double length = MetersOutputLamps.height * scale;
        const double cell = MetersLampSize * scale;
        const double p = (db - MetersRangeMin) / (MetersRangeMax - MetersRangeMin);
        if (p <= 0.0)
            return 0.0;
        return std::floor(p * (length - 1.0) / cell - 0.5) + 1.0;
    }

    static std::string describe(const std::vector<MetersLamp>& row)
    {
        std::string text;
        for (const MetersLamp& lamp : row)
            text += std::to_string(lamp.red) + "," + std::to_string(lamp.green) + "," + std::to_string(lamp.blue) + " ";
        return text;
    }

    // A steady sine's meter level lies between the output's RMS and its peak: the wholly lit
    // lamps of those two, and the partly lit lamp above them.
    void expectLitBetweenRmsAndPeak(const std::vector<MetersLamp>& row)
    {
        const int lit = litCount(row);
        EXPECT_GE(lit, expectedLit(metersDb(lastRms))) << describe(row);
        EXPECT_LE(lit, expectedLit(metersDb(lastPeak)) + 1.0) << describe(row);
        // Lit from the bottom up in the lower zones' colours (green towards yellow, no blue); the
        // rest at a tenth.
        for (int j = 0; j < static_cast<int>(row.size()); ++j) {
            const MetersLamp& lamp = row[static_cast<size_t>(j)];
            if (j < lit) {
                EXPECT_GT(lamp.green, lamp.blue + 60) << "lamp " << j << ": " << describe(row);
            } else if (j > lit && !lamp.grey()) {
                EXPECT_LT(lamp.brightness(), 70) << "lamp " << j << ": " << describe(row);
            }
        }
    }

    // The meter named so in the editor tree, through the probe.
    DravelMeterState meter(const char* name)
    {
        DravelMeterState state;
        auto probe = fixtureEntry<DravelMeterProc>(DRAVEL_METER);
        EXPECT_NE(probe, nullptr);
        if (probe != nullptr) {
            EXPECT_TRUE(probe(session->instance()->editor(), name, &state));
        }
        EXPECT_EQ(state.found, 1) << name;
        return state;
    }

    float rate = 0.0f;
    long long phase = 0;
    // Output level minus input level of the left channel, as the engine's difference meter
    // integrates them (3 s, both from 1), when a test sets it.
    std::unique_ptr<lumo::meterref::CRefMeter> difference;
    double lastPeak = 0.0, lastRms = 0.0;
};

} // namespace

// Before any audio no lamp is lit; a sine lights the lamps its level reaches on the meter's scale,
// more at -6 dBFS than at -24 dBFS by about the 18 dB between them; silence clears them.
TEST_F(EditorMeters, LitLampsFollowTheLevel)
{
    const auto before = lamps();
    EXPECT_EQ(litCount(before), 0) << describe(before);
    EXPECT_EQ(peakLamp(before), -1) << describe(before);

    play(60, std::pow(10.0, -6.0 / 20.0));
    const auto loud = lamps();
    ASSERT_TRUE(picture().writePng(lumo::testsupport::snapshotPath("LevelMeter", "output-6dB.png")));
    SCOPED_TRACE("-6 dBFS");
    expectLitBetweenRmsAndPeak(loud);
    const double loudRms = metersDb(lastRms);

    play(60, std::pow(10.0, -24.0 / 20.0));
    const auto soft = lamps();
    SCOPED_TRACE("-24 dBFS");
    expectLitBetweenRmsAndPeak(soft);
    const double drop = loudRms - metersDb(lastRms);
    // The drop in lamps is the drop in dB over the dB a lamp spans.
    const double dbPerLamp = (MetersRangeMax - MetersRangeMin) * MetersLampSize / (MetersOutputLamps.height - 1.0);
    EXPECT_GT(drop, 10.0);
    EXPECT_NEAR(litCount(loud) - litCount(soft), drop / dbPerLamp, 2.0) << describe(loud) << "\n" << describe(soft);

    // Silence: after the level's release and the peak's hold and fall (4 s in all) nothing is lit.
    play(160, 0.0);
    const auto silent = lamps();
    EXPECT_EQ(litCount(silent), 0) << describe(silent);
    EXPECT_EQ(peakLamp(silent), -1) << describe(silent);
}

// When the signal stops the level falls at once, while the peak mark stays where the signal took
// it for the peak time ("meter-peaktime", 1 s by default) and then falls below it.
TEST_F(EditorMeters, ThePeakMarkHoldsForThePeakTimeThenFalls)
{
    play(60, std::pow(10.0, -6.0 / 20.0));
    const int loudLit = litCount(lamps());
    ASSERT_GT(loudLit, 10);

    play(4, 0.0);
    const auto stopped = lamps();
    const int mark = peakLamp(stopped);
    ASSERT_GE(mark, loudLit - 1) << describe(stopped);
    // Held through 0.9 s of silence (4 frames already gone) while the lamps fall away below it.
    play(32, 0.0);
    const auto held = lamps();
    EXPECT_EQ(peakLamp(held), mark) << describe(held);
    EXPECT_LT(litCount(held), litCount(stopped)) << describe(held);
    EXPECT_LT(litCount(held), mark) << describe(held);
    // 1.5 s after the signal stopped the mark has fallen, and it keeps falling.
    play(24, 0.0);
    const auto fallen = lamps();
    const int fallenMark = peakLamp(fallen);
    EXPECT_LT(fallenMark, mark) << describe(fallen);
    play(8, 0.0);
    const auto lower = lamps();
    EXPECT_LT(peakLamp(lower), fallenMark) << describe(lower);
}

// The hidden difference meter's "sum-value" is the engine's output level minus its input level,
// within 0.1 dB, as they settle from the meter's start and then in the steady state; its caption
// text is that value with one decimal.
TEST_F(EditorMeters, TheDifferenceMeterShowsOutputMinusInput)
{
    lumo::meterref::CTimes times;
    times.integration = 3.0;
    times.release = 0.5;
    times.bias = 2.0;
    difference = std::make_unique<lumo::meterref::CRefMeter>(lumo::meterref::Kinds[3], rate, times);
    for (int second : {1, 4, 12, 30}) {
        const int frames = second * 40 - static_cast<int>(phase / std::lround(rate * 0.025));
        play(frames, std::pow(10.0, -12.0 / 20.0));
        lumo::meterref::LD value = 0, peak = 0;
        difference->readout(1.0L, 1.0L, value, peak);
        const double expected = 20.0 * std::log10(static_cast<double>(value));
        const DravelMeterState state = meter("level-meter");
        SCOPED_TRACE("after " + std::to_string(second) + " s");
        EXPECT_EQ(state.activeChannels, 2);
        EXPECT_NEAR(state.sumValue, expected, 0.1);
        // Past the first second, away from 0 dB, so that the meter's start at equal levels does
        // not pass for a match.
        if (second > 1) {
            EXPECT_LT(state.sumValue, -3.0);
        }
        char text[32];
        std::snprintf(text, sizeof text, "%0.1f", state.sumValue);
        EXPECT_STREQ(state.sumValueText, text);
    }
    // Settled: the difference is that of the output's and the input's RMS over the last frame.
    EXPECT_NEAR(meter("level-meter").sumValue, metersDb(lastRms) - metersDb(std::pow(10.0, -12.0 / 20.0) / std::sqrt(2.0)),
                0.1);
}

// Density mode through the local setting "is-meter-density-mode", as a stored preference reaches
// it: both lamp meters take it; a held level lights the lamps around it and leaves the lamps far
// below it dark, where normal mode lights them all. Pictures for people: normal and density
// mode, and the gate meter's reduction drawn from the top.
TEST_F(EditorMeters, DensityModeShowsWhereTheLevelStood)
{
    const double amplitude = std::pow(10.0, -6.0 / 20.0);
    play(40, amplitude);
    const auto normal = lamps();
    ASSERT_TRUE(picture().writePng(lumo::testsupport::snapshotPath("LevelMeter", "normal.png")));
    const int lit = litCount(normal);
    ASSERT_GT(lit, 12) << describe(normal);
    EXPECT_EQ(meter("output-meter").densityMode, 0);

    auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set(session->instance()->editor(), "ui.local-data.is-meter-density-mode", "is-meter-density-mode",
                    "true"));
    session->advanceFrames(1);
    for (const char* name : {"output-meter", "gate-meter"}) {
        const DravelMeterState state = meter(name);
        EXPECT_EQ(state.densityMode, 1) << name;
    }
    play(40, amplitude);
    const DravelMeterState state = meter("output-meter");
    EXPECT_GT(state.densitySum, 0.5);
    const auto dense = lamps();
    ASSERT_TRUE(picture().writePng(lumo::testsupport::snapshotPath("LevelMeter", "density.png")));
    // The lamps at the level shine; the lowest ones, lit in normal mode, stay at the unlit tenth.
    int shining = 0;
    for (int j = lit - 3; j <= lit + 1 && j < static_cast<int>(dense.size()); ++j)
        shining += dense[static_cast<size_t>(j)].brightness() >= MetersLitBrightness ? 1 : 0;
    EXPECT_GE(shining, 1) << describe(dense);
    for (int j = 0; j < 4; ++j) {
        EXPECT_GE(normal[static_cast<size_t>(j)].brightness(), MetersLitBrightness) << j << ": " << describe(normal);
        EXPECT_LT(dense[static_cast<size_t>(j)].brightness(), 70) << j << ": " << describe(dense);
    }

    // Back to normal mode: the bar again.
    ASSERT_TRUE(set(session->instance()->editor(), "ui.local-data.is-meter-density-mode", "is-meter-density-mode",
                    "false"));
    play(8, amplitude);
    EXPECT_EQ(meter("output-meter").densityMode, 0);
    EXPECT_GE(litCount(lamps()), lit - 1);
}

// The gate meter hangs from the top: a quiet signal below the gate's threshold closes the gate,
// and its reduction lights lamps from the top of the meter, the bottom ones staying dark.
TEST_F(EditorMeters, TheGateMeterShowsReductionFromTheTop)
{
    ASSERT_EQ(session->instance()->parameters()->UpdateParameterNormalizedValue("GatEnab", 1.0,
                                                                                lumo::UpdateSourceAutomation),
              lumo::HostResults::Ok);
    // Past the gate's first closing, which reduces by more than the meter's 9 dB, to its held
    // reduction of a few dB.
    play(120, std::pow(10.0, -45.0 / 20.0));
    const lumo::PixelSurface shot = picture();
    ASSERT_TRUE(shot.writePng(lumo::testsupport::snapshotPath("LevelMeter", "gate-inverted.png")));
    const DravelMeterState gate = meter("gate-meter");
    ASSERT_LT(gate.sumValue, -0.3);
    ASSERT_GT(gate.sumValue, -4.0);
    auto brightness = [&](double unitsFromTop) {
        const unsigned char* p = shot.pixelAt(static_cast<int>(std::floor(MetersGateLamps.centreX() * scale)),
                                              static_cast<int>(std::floor((MetersGateLamps.top + unitsFromTop) * scale)));
        return std::max({static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2])});
    };
    // Lit from the top down to the reduction's place on the -9..0 dB scale, dark below it.
    const double reach = MetersGateLamps.height * -gate.sumValue / 9.0;
    EXPECT_GE(brightness(2.0), MetersLitBrightness);
    EXPECT_GE(brightness(reach - 6.0), MetersLitBrightness);
    EXPECT_LT(brightness(reach + 8.0), 70);
    EXPECT_LT(brightness(MetersGateLamps.height - 6.0), 70);
}

} // namespace dravelhost::test
