// The spectrum builder: channels summed by mean or maximum, the slope and block-length
// correction with its cache, columns against an independent long-double reference (maximum,
// mean, interpolation and their blend), smoothing bands against direct window sums, the
// inputs that build no curve, and the level read back from a point. Also its two pieces: the
// recursive sine and the four-point interpolation with Steffen slopes.
#include "CSineGen.h"
#include "CSpectrumBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace lumo {
namespace {

constexpr double SpecBuildPi = 3.14159265358979323846;

// A channel of bins magnitudes m(b) for a block of (bins - 1) * 2 samples.
void specBuildChannel(CSpectrumBuilder& builder, int index, int bins, double rate, int type,
                      const std::function<double(int)>& m, bool enabled = true)
{
    CAudioVizDataSpectrum& channel = builder.getChannel(index);
    channel.sampleRate = rate;
    // Inverse of bins = blockSize / 2 + 1: 1025 bins stand for 2048 samples and 5 for 8, while a
    // single bin gives a block of 0.
    channel.blockSize = (bins - 1) * 2;
    channel.mode = type;
    channel.timeSpan = 0.5;
    // The values must have their size before the loop writes them.
    channel.sizeValues(bins);
    for (int b = 0; b < bins; ++b)
        channel.values[b] = m(b);
    // Written in both cases, so a second call on the same builder also overrides the flag an
    // earlier call left.
    builder.channelEnabled[index] = enabled ? 1 : 0;
}

void specBuildRange(CSpectrumBuilder& builder, double minF, double maxF, int columns)
{
    // Frequencies and column count shape every build. The level limits and topY/bottomY matter
    // when points are wanted as view positions: 140 dB over 200 units, with y growing downwards.
    // originX shifts x in both kinds of build, so column i lies at i + 4.
    builder.minFrequency = minF;
    builder.maxFrequency = maxF;
    builder.pointCount = columns;
    builder.minLevel = -120.0;
    builder.maxLevel = 20.0;
    builder.topY = 10.0;
    builder.bottomY = 210.0;
    builder.originX = 4.0;
}

double specBuildLevel(double m)
{
    // The tiny offset keeps the logarithm finite: a magnitude of 0 gives -400 dB, the same value
    // getLevelAt reports outside the curve.
    return 20.0 * std::log10(std::fabs(m) + 1e-20);
}

double specBuildRipple(int b)
{
    // Stays between 0.01 and 1.31, so no bin reaches the floor of the logarithm. The slow cosine
    // varies the height of the humps, which makes a column that picks a wrong bin visible.
    return 0.01 + std::fabs(std::sin(b * 0.37)) * (1.0 + 0.3 * std::cos(b * 0.05));
}

TEST(SineGen, FollowsHalfTheAmplitudeTimesTheSine)
{
    // The second case has the step and phase of the sampled weights in specBuildBand: a twelfth of
    // a turn from -pi/2, where 0.5 plus the half-amplitude sine runs from 0 to 1 and back.
    const struct {
        double step, amplitude, phase;
    } cases[] = {{2.0 * SpecBuildPi / 37.3, 1.0, -0.7}, {SpecBuildPi / 6.0, 1.0, -SpecBuildPi / 2.0}, {0.001, 3.0, 1.0}};
    for (const auto& c : cases) {
        CSineGen gen;
        gen.init(c.step, c.amplitude, c.phase);
        // The multiplier of the recurrence sin(x + s) = 2 cos(s) sin(x) - sin(x - s), which
        // replaces a sine call per step.
        EXPECT_EQ(gen.factor, 2.0 * std::cos(c.step));
        // advance() runs after the body, so n = 0 checks the value init left. A thousand steps
        // give the rounding error of the recurrence room to build up against the 1e-10 bound.
        for (int n = 0; n < 1000; ++n, gen.advance())
            ASSERT_NEAR(gen.getValue(), c.amplitude / 2.0 * std::sin(c.phase + n * c.step), 1e-10) << n;
    }
}

TEST(SpectrumInterpolation, SteffenSlopesAndTheEndsOfTheSegment)
{
    // a and b are the differences before and after a point. The slope is their mean unless that
    // exceeds twice the smaller one: 2 and 6 give 4, but 1 and 100 give 2 instead of 50.5.
    // Opposite signs give 0.
    const struct {
        double a, b, slope;
    } slopes[] = {
        {2.0, 6.0, 4.0},   // 2 * min(2, 6, 2)
        {-2.0, -6.0, -4.0},
        {4.0, 4.0, 4.0},   // |a + b| / 4 = 2, doubled
        {-1.0, 3.0, 0.0},  // an extremum
        {0.0, 2.0, 0.0},   // zero counts as positive: 2 * min(0, ...)
        {0.0, -2.0, 0.0},  // and against a negative one the signs cancel
        {1.0, 100.0, 2.0},
    };
    for (const auto& s : slopes)
        EXPECT_EQ(calcInterpDerivSteffen(s.a, s.b), s.slope) << s.a << " " << s.b;

    // The curve runs between the two middle values; the outer two only shape it. At t = 1 the
    // three coefficients add up to 2 * (y2 - y1), and the factor 0.5 makes that exactly the step
    // to y2.
    const double rows[][4] = {{0, 1, 2, 3}, {5, -3, 7, 1}, {-60, -60, -20, -80}, {1, 1, 1, 1}, {0, 10, 10, 0}};
    for (const auto& y : rows) {
        EXPECT_NEAR(calcInterp3p4Spec(0.0, y[0], y[1], y[2], y[3]), y[1], 1e-12);
        EXPECT_NEAR(calcInterp3p4Spec(1.0, y[0], y[1], y[2], y[3]), y[2], 1e-12);
    }
    // The formula itself at an inner point.
    const double y0 = 5, y1 = -3, y2 = 7, y3 = 1, t = 0.3;
    // Here d = 10 lies between differences of -8 and -6, so both ends are extrema and m1 = m2 = 0.
    // That leaves k1 = 2.6, k2 = 51.6 and k3 = -34.2, whose sum is 20 = 2d, and a value of about
    // -0.7497 at t = 0.3.
    const double d = y2 - y1;
    const double m1 = calcInterpDerivSteffen(y1 - y0, d), m2 = calcInterpDerivSteffen(d, y3 - y2);
    // Each coefficient adds a term of the Hermite cubic through y1 and y2 with slopes m1 and m2 to
    // one of a second cubic with fixed weights; the 0.5 in the check averages the two. Hence the
    // curve can leave y1 with a slope even where m1 is 0.
    const double k1 = m1 + 0.5 * y2 - 0.3 * y0 - 0.2 * y1;
    const double k2 = 3 * d - 2 * m1 - m2 + 1.8 * y2 - 2.1 * y1 + 0.6 * y0 - 0.3 * y3;
    const double k3 = m1 + m2 - 3.3 * d + 0.3 * (y3 - y0);
    EXPECT_NEAR(calcInterp3p4Spec(t, y0, y1, y2, y3), y1 + 0.5 * (k1 * t + k2 * t * t + k3 * t * t * t), 1e-12);
    EXPECT_EQ(calcInterp3p4Spec(0.6, 4, 4, 4, 4), 4.0);
}

TEST(SpectrumBuilder, ChannelsSumByMeanOrByMaximumOfTheirType)
{
    // Types 1 and 3 take the maximum, 0, 2 and 4 the mean. The type of the first enabled channel
    // decides: channel 1 below has type 2 throughout, yet the result follows channel 0.
    const struct {
        int type;
        double bin;
    } cases[] = {{0, 0.75}, {1, 1.0}, {2, 0.75}, {3, 1.0}, {4, 0.75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CSpectrumBuilder builder;
        specBuildChannel(builder, 0, 5, 48000.0, c.type, [](int b) { return b == 2 ? 1.0 : 0.2; });
        specBuildChannel(builder, 1, 5, 48000.0, 2, [](int b) { return b == 2 ? 0.5 : 0.4; });
        // Neither a disabled channel, nor one of another length or rate, takes part or counts.
        specBuildChannel(builder, 2, 5, 48000.0, 2, [](int) { return 9.0; }, false);
        // Channels 3 and 4 are enabled but differ from the leading one in length or rate. Counting
        // one in the divisor alone would already show: 1.5 / 3 = 0.5 in place of 0.75.
        specBuildChannel(builder, 3, 7, 48000.0, 2, [](int) { return 9.0; });
        specBuildChannel(builder, 4, 5, 44100.0, 2, [](int) { return 9.0; });
        builder.updateSpectrumSum();
        const CAudioVizDataSpectrum& sum = *builder.sumSpectrum.get();
        ASSERT_EQ(sum.getValueCount(), 5);
        EXPECT_DOUBLE_EQ(sum.values[2], c.bin);
        // The other bins hold 0.2 and 0.4, so here the maximum comes from the second channel, and
        // the mean is 0.3.
        EXPECT_DOUBLE_EQ(sum.values[0], c.bin == 1.0 ? 0.4 : 0.3);
        EXPECT_EQ(builder.sampleRate, 48000.0);
        EXPECT_EQ(builder.binCount, 5);
        EXPECT_EQ(sum.blockSize, 8);
        EXPECT_EQ(sum.mode, c.type);
    }

    // The first enabled channel leads; a single one is copied as it is.
    CSpectrumBuilder builder;
    specBuildChannel(builder, 0, 5, 48000.0, 2, [](int) { return 9.0; }, false);
    specBuildChannel(builder, 1, 3, 22050.0, 1, [](int b) { return 0.1 * b; });
    builder.updateSpectrumSum();
    EXPECT_EQ(builder.sampleRate, 22050.0);
    ASSERT_EQ(builder.sumSpectrum.get()->getValueCount(), 3);
    EXPECT_EQ(builder.sumSpectrum.get()->values[2], 0.2);

    // With no channel enabled the build empties the sum and the points and resets the rate, so
    // nothing of the earlier spectrum remains. It still returns 0, so the return value does not
    // tell whether there is a curve; the point count does.
    builder.channelEnabled[1] = 0;
    specBuildRange(builder, 100.0, 1000.0, 10);
    EXPECT_EQ(builder.buildSpectrum(true, true), 0);
    EXPECT_EQ(builder.points.getCount(), 0);
    EXPECT_EQ(builder.sumSpectrum.get()->getValueCount(), 0);
    EXPECT_EQ(builder.sampleRate, 0.0);
}

TEST(SpectrumBuilder, CorrectionTiltsAboutOneKilohertzAndScalesWithTheBlock)
{
    // The correction is slope * log2(f / 1000) + 10 * log10(block / 2048). 4097 bins are a block
    // of 8192, four times the reference, hence +6.02 dB; 257 bins are 512 samples, a quarter,
    // hence -6.02 dB.
    const struct {
        int bins;
        double slope;
        double corrections[3]; // at 500 Hz, 1 kHz, 2 kHz
    } cases[] = {
        {1025, 0.0, {0.0, 0.0, 0.0}},
        {4097, 0.0, {6.020599913279624, 6.020599913279624, 6.020599913279624}},
        {1025, 4.5, {-4.5, 0.0, 4.5}},
        {257, -3.0, {3.0 - 6.020599913279624, -6.020599913279624, -3.0 - 6.020599913279624}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bins);
        CSpectrumBuilder builder;
        specBuildChannel(builder, 0, c.bins, 48000.0, 2, [](int) { return 1.0; });
        // Columns are spaced geometrically: three from 500 to 2000 Hz have a ratio of 2 and fall
        // exactly on 500, 1000 and 2000 Hz.
        specBuildRange(builder, 500.0, 2000.0, 3);
        builder.slope = c.slope;
        // With false as the second argument y stays in decibels instead of becoming a view
        // position, so it can be compared with levels directly.
        ASSERT_EQ(builder.buildSpectrum(true, false), 0);
        ASSERT_EQ(builder.levelCorrection.getCount(), 3);
        ASSERT_EQ(builder.points.getCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(builder.levelCorrection[i], c.corrections[i], 1e-12) << i;
            // A flat 0 dB spectrum shows exactly the correction.
            EXPECT_NEAR(builder.points[i].y, c.corrections[i], 1e-9) << i;
        }
        EXPECT_EQ(builder.cachedBlockLength, (c.bins - 1) * 2);
    }
}

TEST(SpectrumBuilder, CorrectionIsCachedUntilItsKeysChangeOrTheOwnerInvalidatesIt)
{
    CSpectrumBuilder builder;
    specBuildChannel(builder, 0, 1025, 48000.0, 2, [](int) { return 1.0; });
    specBuildRange(builder, 500.0, 2000.0, 3);
    builder.slope = 6.0;
    ASSERT_EQ(builder.buildSpectrum(true, false), 0);
    EXPECT_NEAR(builder.levelCorrection[2], 6.0, 1e-12);

    // Whoever changes the slope must also invalidate the cache, or the old tilt stays: the last
    // column keeps 6 dB although 3 is now set.
    builder.slope = 3.0; // the slope alone is no key
    ASSERT_EQ(builder.buildSpectrum(true, false), 0);
    EXPECT_NEAR(builder.levelCorrection[2], 6.0, 1e-12);
    // Only a lowest frequency above 0 builds a curve, so -1 can match no usable range and forces
    // the correction to be computed again.
    builder.cachedMinFrequency = -1.0;
    ASSERT_EQ(builder.buildSpectrum(true, false), 0);
    EXPECT_NEAR(builder.levelCorrection[2], 3.0, 1e-12);

    // Each entry changes one key alone: column count, either end of the range, or the block
    // length.
    const std::function<void(CSpectrumBuilder&)> keyChanges[] = {
        [](CSpectrumBuilder& b) { b.pointCount = 5; },
        [](CSpectrumBuilder& b) { b.maxFrequency = 4000.0; },
        [](CSpectrumBuilder& b) { b.minFrequency = 250.0; },
        [](CSpectrumBuilder& b) { specBuildChannel(b, 0, 2049, 48000.0, 2, [](int) { return 1.0; }); },
    };
    // Every round starts from the same state with a correction freshly cached for slope 3, so a
    // key changed in an earlier round cannot cause the recalculation.
    for (size_t k = 0; k < std::size(keyChanges); ++k) {
        builder.slope = 3.0;
        builder.cachedMinFrequency = -1.0;
        specBuildChannel(builder, 0, 1025, 48000.0, 2, [](int) { return 1.0; });
        specBuildRange(builder, 500.0, 2000.0, 3);
        ASSERT_EQ(builder.buildSpectrum(true, false), 0);
        // The new slope is the marker. If the cache were kept, the last column would still show
        // the tilt of slope 3; recalculated, it gives 12 dB for five columns, 24 for 4000 Hz, and
        // 12 + 3.01 for the block of 4096.
        builder.slope = 12.0;
        keyChanges[k](builder);
        ASSERT_EQ(builder.buildSpectrum(true, false), 0);
        // Read after the change, since the first entry raises the column count to 5.
        const int last = builder.pointCount - 1;
        const double blockTerm = 10.0 * std::log10(builder.cachedBlockLength / 2048.0);
        EXPECT_NEAR(builder.levelCorrection[last], 12.0 * std::log2(builder.maxFrequency / 1000.0) + blockTerm, 1e-9)
            << k;
    }
}

// Column values of a build without smoothing, from the description: long doubles, powers in
// place of repeated products.
std::vector<double> specBuildReference(const std::vector<double>& m, double rate, double minF, double maxF, int columns,
                                       bool isMax)
{
    const int bins = static_cast<int>(m.size());
    std::vector<long double> level(m.size());
    for (size_t b = 0; b < m.size(); ++b)
        level[b] = 20.0L * std::log10(std::fabs(static_cast<long double>(m[b])) + 1e-20L);
    // columns - 1 steps lead from minF to maxF, so both ends are column centres; at least two
    // columns are required.
    const long double r = std::pow(static_cast<long double>(maxF) / minF, 1.0L / (columns - 1));
    // Converts hertz to a fractional bin number: 2048 / 48000 for 1025 bins, so 1 kHz lies at bin
    // 42.67.
    const long double perHz = (bins - 1) * 2.0L / rate;
    const auto at = [&](int k) { return level[static_cast<size_t>(std::clamp(k, 0, bins - 1))]; };
    std::vector<double> out;
    for (int i = 0; i < columns; ++i) {
        const long double centre = minF * perHz * std::pow(r, static_cast<long double>(i));
        // Nyquist is bin bins - 1, so a centre up to one bin beyond it still gets a column. There
        // the interpolation repeats the last bin through the clamp in at().
        if (centre >= bins)
            break;
        // The edges lie half a column ratio to either side, so e1 of one column is e0 of the next.
        const long double e0 = centre / std::sqrt(r), e1 = e0 * r, span = e1 - e0;
        long double column = 0;
        if (span >= 1) {
            const int lo = std::max(0, static_cast<int>(std::floor(e0)));
            const int hi = std::min(bins, static_cast<int>(std::floor(e1)));
            long double top = level[static_cast<size_t>(lo)], sum = 0;
            int n = 0;
            // The bin that holds the upper edge is left to the next column, whose range starts
            // there; neighbouring wide columns thus share no bin. At least one bin is visited, so
            // n is not 0 in the mean.
            for (int k = lo; k < std::max(hi, lo + 1); ++k, ++n) {
                top = std::max(top, level[static_cast<size_t>(k)]);
                sum += m[static_cast<size_t>(k)];
            }
            // The maximum is taken from levels, the mean from magnitudes before the logarithm: 1
            // and 0 average to 0.5, or -6.02 dB, where averaging their levels would give -200.
            column = isMax ? top : 20.0L * std::log10(sum / n + 1e-20L);
        }
        long double value = column;
        if (span < 4) {
            const int f = static_cast<int>(std::floor(centre));
            const long double v = calcInterp3p4Spec(static_cast<double>(centre - f), static_cast<double>(at(f - 1)),
                static_cast<double>(at(f)), static_cast<double>(at(f + 1)), static_cast<double>(at(f + 2)));
            // Fades from pure interpolation at a span of 1 to the pure column at 4, with half of
            // each at 2.5, so the curve does not jump where the method changes. Below 1 the column
            // has no value of its own and is not used.
            const long double share = (span - 1) / 3;
            value = span >= 1 ? column * share + v * (1 - share) : v;
        }
        out.push_back(static_cast<double>(value));
    }
    return out;
}

TEST(SpectrumBuilder, ColumnsTakeTheMaximumOrMeanBlendedWithTheInterpolatedLevel)
{
    const struct {
        const char* name;
        int bins;
        double minF, maxF;
        int columns;
    } cases[] = {
        {"20 Hz to 20 kHz on 1000 columns", 2049, 20.0, 20000.0, 1000}, // spans below 1, 1 to 4 and beyond
        {"few wide columns", 2049, 37.3, 21000.0, 40},
        {"above Nyquist the curve ends", 513, 113.0, 40000.0, 300},
    };
    for (const auto& c : cases) {
        for (const bool isMax : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (isMax ? " max" : " mean"));
            std::vector<double> m(static_cast<size_t>(c.bins));
            for (int b = 0; b < c.bins; ++b)
                m[static_cast<size_t>(b)] = specBuildRipple(b);
            CSpectrumBuilder builder;
            specBuildChannel(builder, 0, c.bins, 48000.0, 2, [&](int b) { return m[static_cast<size_t>(b)]; });
            specBuildRange(builder, c.minF, c.maxF, c.columns);
            // The gain shift moves all columns alike, while the slope tilts them; the comparison
            // below adds both to the reference, which knows neither.
            builder.gainShift = -2.5;
            builder.slope = 1.5;
            ASSERT_EQ(builder.buildSpectrum(isMax, false), 0);
            const std::vector<double> expected = specBuildReference(m, 48000.0, c.minF, c.maxF, c.columns, isMax);
            ASSERT_EQ(builder.points.getCount(), static_cast<int>(expected.size()));
            // 24000 Hz is Nyquist here, so the columns above it must be missing, not filled with
            // silence.
            if (c.maxF > 24000.0) {
                EXPECT_LT(builder.points.getCount(), c.columns);
            }
            const double r = std::pow(c.maxF / c.minF, 1.0 / (c.columns - 1));
            int blended = 0;
            for (int i = 0; i < builder.points.getCount(); ++i) {
                const double f = c.minF * std::pow(r, i);
                const double correction = 1.5 * std::log2(f / 1000.0) + 10.0 * std::log10((c.bins - 1) * 2 / 2048.0);
                ASSERT_NEAR(builder.points[i].y, expected[static_cast<size_t>(i)] + correction - 2.5, 1e-8) << i;
                EXPECT_EQ(builder.points[i].x, i + 4.0);
                // The width of the column in bins, as in the reference. In the 1000-column case it
                // grows by about 0.69 % per column, so some 200 columns lie between 1 and 4; the
                // count proves that the blend was really exercised.
                const double span = f * (c.bins - 1) * 2.0 / 48000.0 * (std::sqrt(r) - 1.0 / std::sqrt(r));
                blended += span > 1.0 && span < 4.0;
            }
            if (c.columns == 1000) {
                EXPECT_GT(blended, 10);
            }
            // Without smoothing the maximum leaves levels in the sum, the mean magnitudes.
            EXPECT_DOUBLE_EQ(builder.sumSpectrum.get()->values[7], isMax ? specBuildLevel(m[7]) : m[7]);
        }
    }
}

TEST(SpectrumBuilder, AColumnOfTwoAndAHalfBinsBlendsHalfAndHalf)
{
    // One column: ratio r with the span 2.5 at the first column, e0 (r - 1) = 2.5.
    const double rate = 48000.0;
    const int bins = 1025; // 1 bin = 23.4375 Hz
    const double perHz = (bins - 1) * 2.0 / rate;
    const double r = 1.5;
    // Gives e0 = 5 and e1 = 7.5, with the centre at about 6.12. The column covers bins 5 and 6;
    // should the lower edge round to just under 5, bin 4 joins with 0.001 and the maximum is still
    // 0 dB.
    const double e0 = 2.5 / (r - 1.0);
    const double minF = e0 * std::sqrt(r) / perHz;
    std::vector<double> m(static_cast<size_t>(bins), 0.001);
    m[5] = 1.0; // inside the column, away from its centre
    CSpectrumBuilder builder;
    specBuildChannel(builder, 0, bins, rate, 2, [&](int b) { return m[static_cast<size_t>(b)]; });
    // Two columns, because one alone builds no curve; the second only sets the ratio r.
    specBuildRange(builder, minF, minF * r, 2);
    ASSERT_EQ(builder.buildSpectrum(true, false), 0);
    ASSERT_EQ(builder.points.getCount(), 2);
    const double centre = minF * perHz;
    const int f = static_cast<int>(std::floor(centre));
    const double v = calcInterp3p4Spec(centre - f, specBuildLevel(m[f - 1]), specBuildLevel(m[f]),
                                       specBuildLevel(m[f + 1]), specBuildLevel(m[f + 2]));
    // The 0.0 is the column's maximum, bin 5 at 0 dB. The interpolation around bin 6 sees 0, -60,
    // -60, -60 and gives about -60.86, so the blend shows about -30.43 dB.
    EXPECT_NEAR(builder.points[0].y - builder.levelCorrection[0], 0.5 * 0.0 + 0.5 * v, 1e-9);
}

// The magnitude of one smoothing band, summed directly.
double specBuildBand(const std::vector<double>& m, double centre, double bandWidth)
{
    const int bins = static_cast<int>(m.size());
    // The band reaches 1.5 bandwidths down in octaves and equally far up in bins, so it is
    // symmetric on the linear axis: for 1/3 octave it runs from 0.707 to 1.293 times the centre.
    const double low = centre / std::pow(2.0, 1.5 * bandWidth), high = 2.0 * centre - low, w = high - low;
    const int first = static_cast<int>(std::ceil(low));
    // std::clamp needs first <= bins - 1, so the band must start inside the spectrum; centres up
    // to 4 kHz keep to that.
    const int last = std::clamp(static_cast<int>(std::floor(high)), first, bins - 1);
    double sum = 0, weights = 0;
    if (last - first >= 12) {
        for (int b = first; b <= last; ++b) {
            // A Hann window placed by the fractional edges, not by whole bins: 0 at low, 1 at the
            // centre, 0 at high. Dividing by the summed weights makes up for the part the end of
            // the spectrum cuts off.
            const double weight = 0.5 + 0.5 * std::sin(SpecBuildPi * (2.0 * (b - low) / w - 0.5));
            sum += weight * m[static_cast<size_t>(b)];
            weights += weight;
        }
        return sum / weights;
    }
    const auto at = [&](int b) { return specBuildLevel(m[static_cast<size_t>(std::clamp(b, 0, bins - 1))]); };
    // A band with too few bins is sampled at twelve even steps instead. Should rounding admit n =
    // 12 at the upper edge, its weight is 0 and nothing changes.
    for (int n = 0; low + n * w / 12 < high && low + n * w / 12 < bins; ++n) {
        const double p = low + n * w / 12;
        const int b = static_cast<int>(std::floor(p));
        const double v = calcInterp3p4Spec(p - b, at(b - 1), at(b), at(b + 1), at(b + 2));
        const double weight = 0.5 + 0.5 * std::sin(-SpecBuildPi / 2 + n * SpecBuildPi / 6);
        // Interpolation works on levels but the average on magnitudes, so each sample is converted
        // back before it is weighted.
        sum += weight * std::pow(10.0, v / 20.0);
        weights += weight;
    }
    // The first sample has weight 0, so if the spectrum ends before the second there is nothing to
    // average, and 1e-10 stands for -200 dB.
    return weights > 0 ? sum / weights : 1e-10;
}

TEST(SpectrumBuilder, SmoothingPointsAlignToOneKilohertzAndAverageTheirBands)
{
    // Two columns per smoothing point (spans of half a point): every even column shows a
    // smoothing point exactly, column 2 * S * 2 the one at 1 kHz.
    const struct {
        int index;
        int perOctave;
        double bandWidth;
        int bins;
    } cases[] = {
        {4, 12, 1.0 / 3, 4097},  // "1/3 oct": wide bands, Hann-weighted
        {13, 24, 1.0 / 12, 1025}, // "1/12 oct": narrow bands, sampled
        {12, 24, 1.0 / 9, 2049},  // "1/9 oct"
        {8, 6, 1.0, 1025},        // "1 oct"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        std::vector<double> m(static_cast<size_t>(c.bins));
        for (int b = 0; b < c.bins; ++b)
            m[static_cast<size_t>(b)] = specBuildRipple(b);
        CSpectrumBuilder builder;
        specBuildChannel(builder, 0, c.bins, 48000.0, 2, [&](int b) { return m[static_cast<size_t>(b)]; });
        // Two octaves either side of 1 kHz.
        specBuildRange(builder, 250.0, 4000.0, 4 * 2 * c.perOctave + 1);
        builder.smoothing = c.index;
        ASSERT_EQ(builder.buildSpectrum(true, false), 0);
        ASSERT_EQ(builder.points.getCount(), builder.pointCount);
        const double perHz = (c.bins - 1) * 2.0 / 48000.0;
        for (int k = 0; k <= 4 * c.perOctave; ++k) {
            const double f = 1000.0 * std::pow(2.0, (k - 2 * c.perOctave) / static_cast<double>(c.perOctave));
            // The 1/12 octave row passes through both branches of specBuildBand: its band is about
            // 1.8 bins wide at 250 Hz and 28 at 4 kHz.
            const double expected = specBuildLevel(specBuildBand(m, f * perHz, c.bandWidth));
            ASSERT_NEAR(builder.points[2 * k].y - builder.levelCorrection[2 * k], expected, 1e-7) << k;
        }
        // Smoothing leaves magnitudes in the sum.
        EXPECT_EQ(builder.sumSpectrum.get()->values[3], m[3]);
    }
}

TEST(SpectrumBuilder, EverySmoothingRowKeepsAFlatSpectrumFlat)
{
    // A weighted mean of equal magnitudes must return that magnitude, about -12.04 dB, whatever
    // the window. This exposes weights that are not normalised, also where bands meet the low end
    // of the spectrum; row 0 is smoothing off.
    for (int index = 0; index <= 13; ++index) {
        SCOPED_TRACE(index);
        CSpectrumBuilder builder;
        specBuildChannel(builder, 0, 2049, 44100.0, 0, [](int) { return 0.25; });
        specBuildRange(builder, 20.0, 20000.0, 400);
        builder.smoothing = index;
        ASSERT_EQ(builder.buildSpectrum(true, false), 0);
        ASSERT_EQ(builder.points.getCount(), 400);
        for (int i = 0; i < 400; ++i)
            ASSERT_NEAR(builder.points[i].y - builder.levelCorrection[i], specBuildLevel(0.25), 1e-9) << i;
    }
}

TEST(SpectrumBuilder, SmoothingIndexOutsideTheTableMeansOff)
{
    // Each call uses a new builder, so neither cached corrections nor earlier points can make two
    // results agree.
    const auto build = [](int index) {
        CSpectrumBuilder builder;
        specBuildChannel(builder, 0, 1025, 48000.0, 2, specBuildRipple);
        specBuildRange(builder, 30.0, 18000.0, 200);
        builder.smoothing = index;
        EXPECT_EQ(builder.buildSpectrum(true, true), 0);
        std::vector<double> ys;
        for (int i = 0; i < builder.points.getCount(); ++i)
            ys.push_back(builder.points[i].y);
        return ys;
    };
    const std::vector<double> off = build(0);
    ASSERT_EQ(off.size(), 200u);
    // Shows that smoothing does change this curve; without it the equalities below would prove
    // nothing.
    EXPECT_NE(build(4), off);
    for (const int index : {-1, 14, 1000, INT32_MIN})
        EXPECT_EQ(build(index), off) << index;
}

TEST(SpectrumBuilder, RangesThatMakeNoCurveBuildNoPoints)
{
    // At exactly 24000 Hz the first centre is bin 1024 of 1025 and is drawn, while the next, at
    // about 1026.3, ends the curve. 24001 Hz would also start below bin 1025, yet gives no curve:
    // the lowest frequency is checked against Nyquist as well.
    const struct {
        const char* name;
        double minF, maxF;
        int columns, bins;
        double minL, maxL;
        bool isView;
        bool built;
    } cases[] = {
        {"well formed", 20.0, 20000.0, 100, 1025, -120.0, 20.0, true, true},
        {"lowest frequency 0", 0.0, 20000.0, 100, 1025, -120.0, 20.0, true, false},
        {"negative lowest", -10.0, 20000.0, 100, 1025, -120.0, 20.0, true, false},
        {"empty frequency range", 500.0, 500.0, 100, 1025, -120.0, 20.0, true, false},
        {"lowest above Nyquist", 24001.0, 30000.0, 100, 1025, -120.0, 20.0, true, false},
        {"lowest at Nyquist: one column on the last bin", 24000.0, 30000.0, 100, 1025, -120.0, 20.0, true, true},
        {"one column", 20.0, 20000.0, 1, 1025, -120.0, 20.0, true, false},
        {"one bin", 20.0, 20000.0, 100, 1, -120.0, 20.0, true, false},
        {"empty level range", 20.0, 20000.0, 100, 1025, 6.0, 6.0, true, false},
        {"empty level range, levels wanted", 20.0, 20000.0, 100, 1025, 6.0, 6.0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSpectrumBuilder builder;
        specBuildChannel(builder, 0, c.bins, 48000.0, 2, [](int) { return 0.5; });
        specBuildRange(builder, c.minF, c.maxF, c.columns);
        // The level range matters only for view positions, so the same empty range blocks the
        // build with isView and not the one that returns levels.
        builder.minLevel = c.minL;
        builder.maxLevel = c.maxL;
        // Points of an earlier build never survive one that makes no curve.
        builder.points.add(CPoint(1, 2));
        ASSERT_EQ(builder.buildSpectrum(true, c.isView), 0);
        EXPECT_EQ(builder.points.getCount() > 0, c.built);
        if (c.minF == 24000.0) {
            EXPECT_EQ(builder.points.getCount(), 1);
        }
    }
}

TEST(SpectrumBuilder, LevelAtAPointIsWhatItShowsAndSilenceOutside)
{
    CSpectrumBuilder builder;
    specBuildChannel(builder, 0, 2049, 48000.0, 2, specBuildRipple);
    specBuildRange(builder, 20.0, 20000.0, 300);
    builder.gainShift = 3.0;
    ASSERT_EQ(builder.buildSpectrum(true, false), 0);
    std::vector<double> levels;
    for (int i = 0; i < builder.points.getCount(); ++i)
        levels.push_back(builder.points[i].y);
    // The same spectrum again, now as view positions; getLevelAt must turn each y back into the
    // level the first build stored.
    ASSERT_EQ(builder.buildSpectrum(true, true), 0);
    ASSERT_EQ(builder.points.getCount(), 300);
    for (int i = 0; i < 300; ++i) {
        CLevelDB level = 0;
        builder.getLevelAt(i, level);
        ASSERT_NEAR(level, levels[static_cast<size_t>(i)], 1e-9) << i;
    }
    // The top of the view is maxLevel, the bottom minLevel.
    builder.points[0].y = builder.topY;
    // Overwriting y directly shows that the level is read from the point itself, not from the
    // summed spectrum.
    builder.points[1].y = builder.bottomY;
    CLevelDB top = 0, bottom = 0;
    builder.getLevelAt(0, top);
    builder.getLevelAt(1, bottom);
    EXPECT_NEAR(top, 20.0, 1e-12);
    EXPECT_NEAR(bottom, -120.0, 1e-12);
    // Valid indices are 0 to 299, so 300 is the first one past the end. Starting level at 0 makes
    // a call that leaves it unwritten fail as well.
    for (const int index : {-1, 300, 301, INT32_MIN}) {
        CLevelDB level = 0;
        builder.getLevelAt(index, level);
        EXPECT_EQ(level, -400.0) << index;
    }
}

} // namespace
} // namespace lumo
