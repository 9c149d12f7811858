// The saturation stage's curve, its slopes, bias end point and stage drive, and the rational soft
// clip the compressor's legacy detector shares.
#include "DSPSaturationCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumo {
namespace {

TEST(DSPSoftClip, OddRationalCloseToTanh)
{
    EXPECT_EQ(DSP_softClip(0.0), 0.0);
    const double slope = 2.395631787739572 / 2.397102514234356;
    EXPECT_NEAR(DSP_softClip(1e-9) / 1e-9, slope, 1e-8);
    for (double t : { 0.1, 0.5, 1.0, 2.0, 7.0, 50.0, 200.0 }) {
        EXPECT_EQ(DSP_softClip(-t), -DSP_softClip(t)) << t;
        EXPECT_NEAR(DSP_softClip(t), std::tanh(t), 0.002) << t;
    }
    EXPECT_NEAR(DSP_softClip(1e12), 0.8785524976458703 / 0.8766349762624457, 1e-9);
}

long double plainSoftClip(long double t)
{
    const long double a = std::fabs(t);
    return (2.423509618411691L * a + 2.395631787739572L + (0.8785524976458703L * a + 0.9403501925936697L) * t * t) * t
        / ((t * t + 2.3636579090766805L) * std::fabs(t + 0.8766349762624457L * t * a) + 2.397102514234356L);
}

// The split form rounds differently but is the same function: odd, exactly 0 at 0, and within a
// few rounding errors of it everywhere, from the slope at 0 to the limit.
TEST(DSPSoftClip, SplitFormIsTheSameFunction)
{
    const auto split = [](double t) {
        const CQuotient<double> q = DSP_softClipParts(t, std::fabs(t));
        EXPECT_GE(q.den, 2.397102514234356) << t;
        return q.num / q.den;
    };
    EXPECT_EQ(split(0.0), 0.0);
    for (double t : { 1e-300, 1e-9, 0.01, 0.3, 1.0, 1.7, 5.0, 11.0, 200.0, 1e6, 1e12, 1e60 }) {
        const double y = split(t);
        EXPECT_EQ(split(-t), -y) << t;
        EXPECT_NEAR(y / static_cast<double>(plainSoftClip(t)), 1.0, 1e-15) << t;
    }
}

// s R(d / s) as one rational function of d and s: the same value for spans from the widest to
// the narrowest a knee can have, distances from a hair past the knee to far beyond it, and 0 for
// a span of 0, where the reciprocal form is inf / inf. Homogeneous of degree 1: d and s may carry
// a common factor, such as a detector's soft-clip denominator, that the quotient keeps.
TEST(DSPSaturationCurve, KneeIsTheSpanTimesTheClipOfTheScaledDistance)
{
    const auto knee = [](double d, double s) {
        const CQuotient<double> q = DSP_saturationKnee(d, s);
        return q.num / q.den;
    };
    for (double s : { 1.0, 0.9, 0.42, 0.001, 1.0 - 0.999999 * 0.999, 1e-6, 1e-9 }) {
        for (double d : { 1e-12, 1e-6, 0.001, 0.05, 0.5, 1.0, 3.0, 40.0, 1e4 }) {
            const long double expected = s * plainSoftClip(static_cast<long double>(d) / s);
            EXPECT_NEAR(knee(d, s) / static_cast<double>(expected), 1.0, 1e-15) << d << " over " << s;
            for (double factor : { 2.397102514234356, 1e6, 1e20 })
                EXPECT_NEAR(knee(d * factor, s * factor) / (factor * static_cast<double>(expected)), 1.0, 1e-15)
                    << d << " over " << s << " times " << factor;
        }
    }
    for (double d : { 1e-9, 1.0, 1e6 })
        EXPECT_EQ(knee(d, 0.0), 0.0) << d;
}

TEST(DSPSaturationCurve, IdentityUpToTheKnees)
{
    const double h = 0.4, negComplement = 0.75; // hN 0.25
    const double kp = 0.999999 * h;
    const double kn = -0.999999 * (1.0 - (1.0 - h) * negComplement);
    struct {
        double u, expected;
    } cases[] = {
        { 0.0, 0.0 },
        { 0.2, 0.2 },
        { kp, kp },                  // at the knee: unchanged
        { 0.9 * kn * 0.999, 0.9 * (0.9 * kn * 0.999 / 0.9) }, // u / 0.9 above the negative knee: 0.9 (u / 0.9)
        { -0.1, 0.9 * (-0.1 / 0.9) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DSP_saturationCurve(c.u, h, negComplement), c.expected) << c.u;
}

// The soft clip overshoots its limit slightly (about 1.0004 near 5, 0.99925 near 11, then 1.0022),
// so beyond a knee the curve may fall back by that ripple, scaled by the clip's span.
TEST(DSPSaturationCurve, ClipsContinuouslyAndRisesUpToTheClipsRipple)
{
    for (double h : { 0.001, 0.1, 0.58, 0.999 }) {
        for (double negComplement : { 0.001, 0.75, 1.0 }) {
            double previous = DSP_saturationCurve(-50.0, h, negComplement);
            for (double u = -50.0 + 0.001; u < 50.0; u += 0.001) {
                const double y = DSP_saturationCurve(u, h, negComplement);
                ASSERT_GE(y, previous - 0.0012) << h << " " << negComplement << " at " << u;
                ASSERT_LT(y - previous, 0.0011) << h << " " << negComplement << " at " << u; // no jump
                previous = y;
            }
            // Limits: the positive side tends to about 1.0022, the negative to about -0.9 * 1.0022.
            EXPECT_LT(DSP_saturationCurve(1e9, h, negComplement), 1.0023);
            EXPECT_GT(DSP_saturationCurve(-1e9, h, negComplement), -0.9 * 1.0023);
        }
    }
}

TEST(DSPSaturationCurve, BiasEndPoint)
{
    struct {
        double b1, h1, h2;
    } cases[] = {
        { 0.33, 0.001, 0.58 },  // l0 at or below the second knee: unchanged
        { 0.33, 0.001, 0.2 },   // beyond it: carried through the inverse tanh
        { 0.8017679324083447, 0.6797110675727335, 0.1974115629631705 },
        { 0.0, 0.5, 0.5 },
        { -0.2, 0.3, 0.4 },     // below the range: the negative branch with knee -0.999999 h1
    };
    for (const auto& c : cases) {
        const double l0 = DSP_saturationCurve(c.b1, c.h1, 1.0);
        const double a2 = 0.999999 * c.h2;
        const double expected = l0 > a2 ? a2 + std::atanh((l0 - a2) / (1.0 - a2)) * (1.0 - a2) : l0;
        EXPECT_NEAR(DSP_saturationBiasEnd(c.b1, c.h1, c.h2), expected, 1e-15) << c.b1 << " " << c.h2;
        if (l0 <= a2) {
            EXPECT_EQ(DSP_saturationBiasEnd(c.b1, c.h1, c.h2), l0);
        }
    }
    // The negative branch: hN taken as 0, so the knee is -0.999999 h1.
    EXPECT_EQ(DSP_saturationBiasEnd(-0.2, 0.3, 0.4), 0.9 * (-0.2 / 0.9));
    EXPECT_GT(DSP_saturationBiasEnd(-0.9, 0.3, 0.4), 0.9 * (-0.9 / 0.9)); // clipped: less negative
}

TEST(DSPSaturationCurve, StageDrive)
{
    const double db12 = std::pow(10.0, 12.0 / 20.0);
    struct {
        double drive, expected, tolerance;
    } cases[] = {
        { std::pow(10.0, -1.0 / 20.0), std::pow(10.0, -1.0 / 20.0), 0.0 }, // below 0 dB: the drive
        { 1.0, 1.0, 0.0 },
        { db12, 1.995, 0.0005 }, // 12 dB: its square root
        { 4.0, 2.0, 1e-15 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(DSP_saturationStageDrive(c.drive), c.expected, c.tolerance) << c.drive;
}

// The analytic slopes against central differences of the curve in long double, on both sides of
// both knees, at the softest and hardest knees and negative hardness: inside the knees 1 and 0,
// beyond them what the curve does, and the soft clip's slope between 0 and its value at 0.
TEST(DSPSaturationCurve, SlopesAreTheCurvesDerivatives)
{
    const auto curve = [](long double u, long double h, long double nc) {
        const long double kp = 0.999999L * h, kn = -0.999999L * (1 - (1 - h) * nc);
        if (u >= 0)
            return u <= kp ? u : kp + (1 - kp) * plainSoftClip((u - kp) / (1 - kp));
        const long double z = u / 0.9L;
        return z >= kn ? 0.9L * z : 0.9L * (kn + (1 + kn) * plainSoftClip((z - kn) / (1 + kn)));
    };
    for (double h : { 0.001, 0.3, 0.7, 0.999 })
        for (double nc : { 0.001, 0.5, 0.999 })
            for (double u : { -40.0, -3.0, -0.95, -0.5, -0.1, 0.05, 0.3, 0.69, 0.75, 1.0, 1.6, 8.0 }) {
                const long double step = 1e-7L;
                const long double perInput = (curve(u + step, h, nc) - curve(u - step, h, nc)) / (2 * step);
                const long double perHardness = (curve(u, h + step, nc) - curve(u, h - step, nc)) / (2 * step);
                const CSaturationSlopes s = DSP_saturationSlopes(u, h, nc);
                // Away from a knee by more than the step: the slopes are smooth there.
                EXPECT_NEAR(s.perInput, static_cast<double>(perInput), 1e-7) << u << " " << h << " " << nc;
                EXPECT_NEAR(s.perHardness, static_cast<double>(perHardness), 1e-7) << u << " " << h << " " << nc;
                EXPECT_GT(s.perInput, -0.001); // the clip overshoots its limit by a ripple
                EXPECT_LE(s.perInput, 1.0);
            }
    EXPECT_NEAR(DSP_softClipSlope(0.0), 2.395631787739572 / 2.397102514234356, 1e-16);
    for (double t : { 0.01, 0.5, 2.0, 30.0 })
        EXPECT_EQ(DSP_softClipSlope(-t), DSP_softClipSlope(t)) << t;
}

} // namespace
} // namespace lumo
