// Measured quality of the two conversions the product meets most, on sines and on
// band-limited white noise, against the design: transition band 2 %, stop band
// 136.45 dB. Output k must be the input signal at input position k * src / dst.
#include "Resampler/CDSPResampler16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace q4s;

namespace {

constexpr double DesignAtten = 136.45;
const double StopLevel = std::pow(10.0, -DesignAtten / 20); // 1.5e-7

double db(double v)
{
    return 20.0 * std::log10(v + 1e-300);
}

std::vector<double> resample(double src, double dst, std::vector<double> x, int& outLen)
{
    CDSPResampler16 r(src, dst, 512, 2.0, DesignAtten, fprLinearPhase, true);
    EXPECT_TRUE(r.isValid());
    outLen = static_cast<int>(static_cast<double>(x.size()) * dst / src);
    std::vector<double> y(static_cast<size_t>(outLen));
    EXPECT_TRUE(r.oneshot(512, x.data(), static_cast<int>(x.size()), y.data(), outLen));
    return y;
}

// Rational rate pair: src/dst = num/den exactly, so that phases are computed exactly.
struct CRates {
    double src;
    double dst;
    std::int64_t num; // src / gcd
    std::int64_t den; // dst / gcd
};

// A signal made of components at bin frequencies b * src / period, evaluated exactly at
// input sample n and at output sample k (input position k * num / den).
struct CMultitone {
    CMultitone(const CRates& r, int period, const std::vector<int>& bins, unsigned seed) : rates(r), p(period)
    {
        // cos(2 pi m / (p * den)) for the exact phase m = b * k * num mod (p * den).
        table.resize(static_cast<size_t>(p * rates.den));
        for (size_t m = 0; m < table.size(); m++) {
            table[m] = std::cos(2.0 * M_PI * static_cast<double>(m) / static_cast<double>(table.size()));
        }
        std::mt19937 rng(seed);
        std::normal_distribution<double> g;
        for (int b : bins) {
            comps.push_back({b, g(rng), g(rng)});
        }
    }

    double at(std::int64_t numer) const // position numer / (p * den) periods of the base bin
    {
        const std::int64_t size = static_cast<std::int64_t>(table.size());
        const std::int64_t quarter = size / 4;
        double v = 0.0;
        for (const auto& c : comps) {
            const std::int64_t m = (c.bin * numer) % size;
            const double cs = table[static_cast<size_t>(m)];
            const double sn = table[static_cast<size_t>((m - quarter + size) % size)]; // sin = cos(x - pi/2)
            v += c.a * cs + c.b * sn;
        }
        return v;
    }
    double input(int n) const { return at(static_cast<std::int64_t>(n) * rates.den); }
    double output(int k) const { return at(static_cast<std::int64_t>(k) * rates.num); }

    struct CComp {
        std::int64_t bin;
        double a;
        double b;
    };
    CRates rates;
    int p;
    std::vector<double> table;
    std::vector<CComp> comps;
};

const CRates Up441To48{44100, 48000, 147, 160};
const CRates Down96To48{96000, 48000, 2, 1};

struct CSineResult {
    double gainDb;     // fitted amplitude against the input's
    double phaseErr;   // fitted phase against the ideal, radians
    double residualDb; // everything but the fitted sine, RMS against the sine's RMS
    double levelDb;    // output RMS against the input sine's RMS
};

// Resamples a unit sine of frequency f and measures the output between the margins.
CSineResult measureSine(const CRates& r, double f, int inLen)
{
    const double phi = 0.7;
    std::vector<double> x(static_cast<size_t>(inLen));
    for (int n = 0; n < inLen; n++) {
        x[static_cast<size_t>(n)] = std::sin(2.0 * M_PI * f * n / r.src + phi);
    }
    int outLen = 0;
    const std::vector<double> y = resample(r.src, r.dst, x, outLen);
    const int margin = static_cast<int>(1500 * r.dst / r.src);

    // Least squares on sin and cos at the output frequency.
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0, yy = 0;
    int count = 0;
    for (int k = margin; k < outLen - margin; k++) {
        const double a = 2.0 * M_PI * f * k / r.dst + phi;
        const double s = std::sin(a);
        const double c = std::cos(a);
        const double v = y[static_cast<size_t>(k)];
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += v * s;
        yc += v * c;
        yy += v * v;
        count++;
    }
    const double det = ss * cc - sc * sc;
    const double as = (ys * cc - yc * sc) / det; // in phase with the ideal
    const double ac = (yc * ss - ys * sc) / det; // in quadrature
    double res = 0;
    for (int k = margin; k < outLen - margin; k++) {
        const double a = 2.0 * M_PI * f * k / r.dst + phi;
        const double e = y[static_cast<size_t>(k)] - as * std::sin(a) - ac * std::cos(a);
        res += e * e;
    }
    CSineResult out;
    out.gainDb = db(std::hypot(as, ac));
    out.phaseErr = std::atan2(ac, as);
    out.residualDb = db(std::sqrt(res / count) / std::sqrt(0.5));
    out.levelDb = db(std::sqrt(yy / count) / std::sqrt(0.5));
    return out;
}

struct CNoiseResult {
    double errorDb; // RMS of output minus ideal, against the ideal's RMS
    double levelDb; // output RMS against the input RMS
};

// Band-limited white noise: Gaussian components on every bin between loHz and hiHz.
CNoiseResult measureNoise(const CRates& r, double loHz, double hiHz, bool compareIdeal)
{
    const int period = 1024;
    std::vector<int> bins;
    for (int b = 1; b < period / 2; b++) {
        const double f = b * r.src / period;
        if (f >= loHz && f <= hiHz) {
            bins.push_back(b);
        }
    }
    const CMultitone sig(r, period, bins, 4242);
    const int inLen = 8192;
    std::vector<double> x(static_cast<size_t>(inLen));
    double xx = 0;
    for (int n = 0; n < inLen; n++) {
        x[static_cast<size_t>(n)] = sig.input(n);
        xx += x[static_cast<size_t>(n)] * x[static_cast<size_t>(n)];
    }
    int outLen = 0;
    const std::vector<double> y = resample(r.src, r.dst, x, outLen);
    const int margin = static_cast<int>(1500 * r.dst / r.src);
    double ee = 0, ii = 0, yy = 0;
    int count = 0;
    for (int k = margin; k < outLen - margin; k++) {
        const double v = y[static_cast<size_t>(k)];
        yy += v * v;
        if (compareIdeal) {
            const double ideal = sig.output(k);
            ee += (v - ideal) * (v - ideal);
            ii += ideal * ideal;
        }
        count++;
    }
    CNoiseResult out;
    out.errorDb = compareIdeal ? db(std::sqrt(ee / ii)) : 0.0;
    out.levelDb = db(std::sqrt(yy / count) / std::sqrt(xx / inLen));
    return out;
}

} // namespace

// The interpolator that finishes the 44.1 -> 48 kHz chain (18 taps, 137 positions per
// sample with quadratic pieces) adds an error of its own at about -136 ... -140 dB near
// the top of the band; the chain's tolerance on the stop-band figure allows for it.
constexpr double InterpAllowanceDb = 1.5;

// Ripple of a design whose stop band lies 136.45 dB down: 1 +- 10^(-136.45/20).
const double RippleDb = db(1.0 + StopLevel);

struct CSineCase {
    const CRates* rates;
    double freq;
    double residualLimitDb;
};

void PrintTo(const CSineCase& c, std::ostream* os)
{
    *os << c.rates->src << " -> " << c.rates->dst << " at " << c.freq << " Hz";
}

class ResamplerQualitySines : public testing::TestWithParam<CSineCase> {};

TEST_P(ResamplerQualitySines, PassBandSineKeepsItsLevelPhaseAndPurity)
{
    const CSineCase c = GetParam();
    const CSineResult s = measureSine(*c.rates, c.freq, 12000);
    EXPECT_LT(std::fabs(s.gainDb), RippleDb) << c.freq;
    // Output k is the input at position k * src / dst: one output sample late would show
    // as a phase error of 2 pi f / dst (0.13 rad at 1 kHz).
    EXPECT_LT(std::fabs(s.phaseErr), 1e-6) << c.freq;
    EXPECT_LT(s.residualDb, c.residualLimitDb) << c.freq;
}

INSTANTIATE_TEST_SUITE_P(Conversions, ResamplerQualitySines,
    testing::Values(CSineCase{&Up441To48, 100.0, -DesignAtten}, CSineCase{&Up441To48, 1000.0, -DesignAtten},
        CSineCase{&Up441To48, 5000.0, -DesignAtten + InterpAllowanceDb},
        CSineCase{&Up441To48, 10000.0, -DesignAtten + InterpAllowanceDb},
        CSineCase{&Up441To48, 15000.0, -DesignAtten + InterpAllowanceDb},
        CSineCase{&Up441To48, 20000.0, -DesignAtten + InterpAllowanceDb},
        CSineCase{&Up441To48, 21000.0, -DesignAtten + InterpAllowanceDb},
        CSineCase{&Down96To48, 100.0, -DesignAtten}, CSineCase{&Down96To48, 1000.0, -DesignAtten},
        CSineCase{&Down96To48, 10000.0, -DesignAtten}, CSineCase{&Down96To48, 20000.0, -DesignAtten},
        CSineCase{&Down96To48, 22500.0, -DesignAtten}, CSineCase{&Down96To48, 23000.0, -DesignAtten}),
    [](const testing::TestParamInfo<CSineCase>& info) {
        return std::string(info.param.rates == &Up441To48 ? "From44100To48000" : "From96000To48000") + "_"
            + std::to_string(static_cast<int>(info.param.freq)) + "Hz";
    });

TEST(ResamplerQuality, TransitionBandOf96To48)
{
    // The -3 dB point lies 2 % below the stop-band edge: 0.49 of the 48 kHz input band.
    EXPECT_NEAR(measureSine(Down96To48, 0.49 * 48000.0, 12000).levelDb, -3.0, 0.2);
}

TEST(ResamplerQuality, StopBandSinesOf96To48AreRejected)
{
    for (double f : {24000.0, 24100.0, 25000.0, 30000.0, 40000.0, 47900.0}) {
        EXPECT_LT(measureSine(Down96To48, f, 12000).levelDb, -DesignAtten) << f;
    }
}

TEST(ResamplerQuality, PassBandNoiseMatchesTheIdealResampledNoise)
{
    // White noise limited to the pass band, compared sample for sample with the same
    // noise evaluated at the output positions.
    const CNoiseResult down = measureNoise(Down96To48, 0.0, 0.48 * 24000.0, true);
    EXPECT_LT(down.errorDb, -DesignAtten);
    const CNoiseResult up = measureNoise(Up441To48, 0.0, 0.48 * 22050.0, true);
    EXPECT_LT(up.errorDb, -DesignAtten + InterpAllowanceDb);
}

TEST(ResamplerQuality, StopBandNoiseOf96To48IsRejected)
{
    const CNoiseResult n = measureNoise(Down96To48, 24000.0, 48000.0, false);
    EXPECT_LT(n.levelDb, -DesignAtten);
}
