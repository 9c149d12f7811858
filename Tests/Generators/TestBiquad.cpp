/*
 * Checks each filter design against the gain expected at one frequency, in decibels, by two
 * routes: the gain magnitudeAt reports, and the gain measured by running a sine through the
 * filter. The second route catches a process() that disagrees with the reported response.
 */
#include "Biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using lumo::generators::Biquad;

namespace {

constexpr double Rate = 48000.0;

double db(double gain)
{
    // Amplitude ratio, not power, hence 20: a gain of 2 gives about 6.02 dB. The gain must be
    // above zero.
    return 20.0 * std::log10(gain);
}

// Amplitude of a sine at whole hz after the filter has settled, from the running filter itself.
double measuredGain(Biquad filter, double hz)
{
    // Both counts are one second at Rate; the measured one must stay so, or whole-hertz sines no
    // longer fill whole periods.
    const int settle = 48000, measure = 48000;
    double sum = 0.0;
    for (int n = 0; n < settle + measure; ++n) {
        const double y = filter.process(std::sin(2.0 * std::numbers::pi * hz * n / Rate));
        if (n >= settle)
            sum += y * y;
    }
    // Whole periods of a whole-hertz sine in one second: the mean square is half the amplitude's.
    return std::sqrt(2.0 * sum / measure);
}

} // namespace

TEST(Biquad, DesignsMeetTheirStatedGains)
{
    struct Case {
        const char* what;
        Biquad filter;
        double hz;
        double expectedDb;
    };
    // The octave-below case follows x^2 / sqrt(1 + x^4) with x = 50/100: 0.25 / sqrt(1.0625) is
    // about 0.243, or -12.3 dB.
    const Case cases[] = {
        { "low-pass at its corner: Q", Biquad::lowPass(Rate, 1000, 2.0), 1000, db(2.0) },
        { "low-pass well below", Biquad::lowPass(Rate, 1000, 2.0), 10, 0.0 },
        { "high-pass at its corner: Q", Biquad::highPass(Rate, 100, 0.7), 100, db(0.7) },
        { "high-pass an octave below", Biquad::highPass(Rate, 100, 0.70710678), 50, db(0.25 / std::sqrt(1.0 + 0.0625)) },
        { "peak at its centre", Biquad::peak(Rate, 3000, 1.5, 6.0), 3000, 6.0 },
        { "dip at its centre", Biquad::peak(Rate, 3000, 1.5, -9.0), 3000, -9.0 },
        { "peak far away", Biquad::peak(Rate, 3000, 4.0, 6.0), 30, 0.0 },
        { "low shelf at DC", Biquad::lowShelf(Rate, 200, 5.0), 1, 5.0 },
        { "low shelf at its corner: half", Biquad::lowShelf(Rate, 200, 5.0), 200, 2.5 },
        { "high shelf near Nyquist", Biquad::highShelf(Rate, 4000, -4.0), 23990, -4.0 },
        { "one-pole low-pass at its corner", Biquad::onePoleLowPass(Rate, 2000), 2000, db(std::sqrt(0.5)) },
        { "one-pole high-pass at its corner", Biquad::onePoleHighPass(Rate, 50), 50, db(std::sqrt(0.5)) },
    };
    // The 23990 Hz shelf skips the running check, which also has the wider tolerance.
    for (const Case& c : cases) {
        EXPECT_NEAR(db(c.filter.magnitudeAt(Rate, c.hz)), c.expectedDb, 0.02) << c.what;
        if (c.hz < 20000) {
            EXPECT_NEAR(db(measuredGain(c.filter, c.hz)), c.expectedDb, 0.05) << c.what << " (running)";
        }
    }
}
