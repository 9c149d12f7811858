// The bound on how long a designed band rings, on the product's generators: over every row of
// both equalizers' arrays, at the ends of their ranges and at 44.1, 48 and 96 kHz, every pole,
// and every zero of the bands whose inverse plays after the amplifier stage, dies away by 1/e
// within MaxBandRingSeconds; a band widened for it is widened no further than that, keeps its
// gain, still cancels against the band that undoes it, and its impulse response dies away; a
// band that dies away in time anyway is designed as asked.
#include "BandRingBound.h"
#include "CDSPModREZuze.h"
#include "ChainLiftBound.h"
#include "DSPTubeLoopBound.h"
#include "FilterTestSupport.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace lumo::filtertest {
namespace {

const double Rates[] = {44100.0, 48000.0, 96000.0};

// A gain in dB as the product stores it, and its inverse as the parameter filter mirrors it.
double linear(double db) { return std::pow(10.0, db / 20.0); }

// The roots of c0 + c1 z^-1 + c2 z^-2 (of c0 + c1 z^-1 for a first-order section).
std::vector<std::complex<double>> roots(const std::vector<double>& c)
{
    if (c.size() == 2)
        return {-c[1] / c[0]};
    const std::complex<double> d = std::sqrt(std::complex<double>(c[1] * c[1] - 4.0 * c[0] * c[2]));
    return {(-c[1] + d) / (2.0 * c[0]), (-c[1] - d) / (2.0 * c[0])};
}

std::vector<double> numerator(const CAudioFilterStackItem& s)
{
    std::vector<double> c;
    for (int k = 0; k < s.numCoeffs.getCount(); ++k)
        c.push_back(s.numCoeffs[k]);
    return c;
}

std::vector<double> denominator(const CAudioFilterStackItem& s)
{
    std::vector<double> c{1.0};
    for (int k = 0; k < s.denCoeffs.getCount(); ++k)
        c.push_back(s.denCoeffs[k]);
    return c;
}

// The slowest 1/e times (s) of the stack's poles, and with zeros also of its numerators' roots:
// of those that ring (a complex pair, or a negative real root, at half the rate) and of those
// that lag (a positive real root).
struct CSlowest {
    double ring = 0.0, lag = 0.0;
};

CSlowest slowest(const CAudioFilterStack& stack, double fs, bool zeros)
{
    CSlowest out;
    for (int i = 0; i < stack.getCount(); ++i) {
        std::vector<std::complex<double>> all = roots(denominator(stack[i]));
        if (zeros)
            for (const std::complex<double>& z : roots(numerator(stack[i])))
                all.push_back(z);
        for (const std::complex<double>& z : all) {
            const double seconds = -1.0 / (std::log(std::abs(z)) * fs);
            double& slot = z.imag() == 0.0 && z.real() > 0.0 ? out.lag : out.ring;
            slot = std::max(slot, seconds);
        }
    }
    return out;
}

// The impulse response of the cascade, run in direct form.
std::vector<double> impulseResponse(const CAudioFilterStack& stack, size_t length)
{
    std::vector<double> x(length, 0.0);
    x[0] = 1.0;
    for (int i = 0; i < stack.getCount(); ++i) {
        const std::vector<double> b = numerator(stack[i]), a = denominator(stack[i]);
        std::vector<double> y(length, 0.0);
        for (size_t n = 0; n < length; ++n) {
            double v = 0.0;
            for (size_t k = 0; k < b.size() && k <= n; ++k)
                v += b[k] * x[n - k];
            for (size_t k = 1; k < a.size() && k <= n; ++k)
                v -= a[k] * y[n - k];
            y[n] = v;
        }
        x = y;
    }
    return x;
}

struct Row {
    const char* array;
    int index;
    const char* name;
    bool hasInverse; // boosts or cuts by "gain": the product plays its inverse after the stage
};

// Every row that designs a section, of both arrays.
const Row Rows[] = {
    {"audio.drvfilters", 1, "Peaking", true},       {"audio.drvfilters", 2, "Lo-shelf", true},
    {"audio.drvfilters", 3, "Hi-shelf", true},      {"audio.drvfilters", 4, "Lo-pass 6", false},
    {"audio.drvfilters", 5, "Hi-pass 6", false},    {"audio.drvfilters", 6, "Lo-pass 12", false},
    {"audio.drvfilters", 7, "Hi-pass 12", false},   {"audio.drvfilters", 8, "Lo-pass 24", false},
    {"audio.drvfilters", 9, "Hi-pass 24", false},   {"audio.drvfilters", 10, "Bandpass", false},
    {"audio.fltarray.std", 1, "pre Peaking", true}, {"audio.fltarray.std", 2, "pre Lo-shelf", true},
    {"audio.fltarray.std", 3, "pre Hi-shelf", true}, {"audio.fltarray.std", 4, "pre Lo-pass", false},
    {"audio.fltarray.std", 5, "pre Hi-pass", false},
};

class BandRingBound : public ProductFiltersTest {
protected:
    const CAudioFilterGen* rowGenerator(const Row& row)
    {
        const auto* array = find<CAudioFilterGenArray>(row.array);
        return array != nullptr ? array->getFilterGenerator(row.index) : nullptr;
    }

    void design(const Row& row, CAudioFilterStack& stack, double fs, double f, double g, double bw)
    {
        Values v{{"freq", f}, {"gain", g}, {"bw", bw}};
        rowGenerator(row)->generate(stack, fs, v.params, nullptr);
    }
};

// A wide band's lower edge far below 20 Hz lags (a positive real root) as it must. A shelf's is held
// within MaxShelfLagSeconds, a peaking band's within MaxBandLagSeconds; the passes, which lift
// nothing there, lag this
// long at most (the pre-equalizer designers' Lo-pass at 20 Hz and 7 octaves, 0.0886 s, a type and
// width no stored value gives it).
constexpr double LongestLag = 0.0887;

TEST_F(BandRingBound, EveryBandOfBothEqualizersDiesAwayInTime)
{
    const double frequencies[] = {20.0, 25.0, 31.25, 50.0, 80.0, 125.0, 250.0, 500.0, 1000.0, 4000.0, 16000.0, 21000.0};
    const double bandwidths[] = {0.01, 0.02, 0.05, 0.1, 0.3, 1.0, 2.0, 4.82, 7.0};
    const double gains[] = {-15.0, -14.8, -6.0, -1.0, 0.0, 0.5, 6.0, 12.0, 15.0};
    int designed = 0;
    for (const Row& row : Rows) {
        ASSERT_NE(rowGenerator(row), nullptr) << row.name;
        for (double fs : Rates)
            for (double f : frequencies)
                for (double bw : bandwidths)
                    for (double db : gains) {
                        CAudioFilterStack stack;
                        design(row, stack, fs, f, linear(db), bw);
                        if (stack.getCount() == 0)
                            continue;
                        ++designed;
                        const CSlowest s = slowest(stack, fs, row.hasInverse);
                        EXPECT_LE(s.ring, MaxBandRingSeconds * (1.0 + 1e-9))
                            << row.name << " at " << fs << " Hz: " << f << " Hz, " << bw << " octave, " << db << " dB";
                        const std::string name = row.name;
                        const double lag = name.find("shelf") != std::string::npos     ? MaxShelfLagSeconds
                                           : name.find("Peaking") != std::string::npos ? MaxBandLagSeconds
                                                                                       : LongestLag;
                        EXPECT_LE(s.lag, lag * (1.0 + 1e-9))
                            << row.name << " at " << fs << " Hz: " << f << " Hz, " << bw << " octave, " << db << " dB";
                    }
    }
    EXPECT_GT(designed, 4000);
}

// The corners that rang for half a minute (the Lo-shelf) and for longer (the Peaking band), and
// the other narrow low bands: each widened just enough, still cancelled by its inverse where a
// stage between them passes what it is given, each keeping its gain, and its impulse response and
// its inverse's 60 dB down a second later. The pair cancels to within 1e-8, as closely as a pair
// the bound leaves alone does at these frequencies and rates.
TEST_F(BandRingBound, ANarrowLowBandIsWidenedJustEnoughAndStillCancelsItsInverse)
{
    struct Corner {
        int row; // of Rows
        double f, bw, db;
    };
    const Corner corners[] = {{1, 20.0, 0.01, -14.8}, {0, 20.0, 0.01, -14.8}, {0, 20.0, 0.01, 15.0},
                              {2, 20.0, 0.01, 15.0},  {1, 63.0, 0.02, 6.0},   {0, 250.0, 0.01, -3.0},
                              {9, 20.0, 0.01, 0.0},   {11, 20.0, 0.01, -12.0}, {13, 31.25, 0.01, 0.0}};
    for (const Corner& c : corners) {
        const Row& row = Rows[c.row];
        for (double fs : Rates) {
            const std::string what = std::string(row.name) + " at " + std::to_string(c.f) + " Hz, " +
                                     std::to_string(c.bw) + " octave, " + std::to_string(c.db) + " dB, " +
                                     std::to_string(fs) + " Hz";
            CAudioFilterStack band, inverse;
            design(row, band, fs, c.f, linear(c.db), c.bw);
            design(row, inverse, fs, c.f, linear(-c.db), c.bw);
            ASSERT_EQ(band.getCount(), 1) << what;
            ASSERT_EQ(inverse.getCount(), 1) << what;
            // No wider than the bound asks: the slower root rings for the whole of it. A shelf
            // plays wider still, as steep as it steps without overshoot (TestEqualizerLiftBound),
            // and rings for less.
            const bool shelf = std::string(row.name).find("shelf") != std::string::npos;
            if (shelf)
                EXPECT_LT(slowest(band, fs, true).ring, MaxBandRingSeconds) << what;
            else
                EXPECT_NEAR(slowest(band, fs, row.hasInverse).ring, MaxBandRingSeconds, 2e-4) << what;
            if (row.hasInverse) {
                if (shelf)
                    EXPECT_LT(slowest(inverse, fs, true).ring, MaxBandRingSeconds) << what;
                else
                    EXPECT_NEAR(slowest(inverse, fs, true).ring, MaxBandRingSeconds, 2e-4) << what;
                for (double f : logFrequencies(fs)) {
                    const std::complex<double> both = response(band, f, fs) * response(inverse, f, fs);
                    EXPECT_LT(std::abs(both - 1.0), 1e-8) << what << " at " << f << " Hz";
                }
            }
            // The gain asked for, at the centre of a peaking band and below a low shelf.
            if (std::string(row.name).find("Peaking") != std::string::npos) {
                EXPECT_NEAR(responseDB(band, c.f, fs), c.db, 0.01) << what;
            }
            if (std::string(row.name).find("Lo-shelf") != std::string::npos) {
                EXPECT_NEAR(responseDB(band, 0.0, fs), c.db, 1e-6) << what;
            }
            const size_t second = static_cast<size_t>(fs);
            for (const CAudioFilterStack* stack : {&band, &inverse}) {
                const std::vector<double> h = impulseResponse(*stack, second + second / 10);
                double early = 0.0, late = 0.0;
                for (size_t n = 0; n < h.size(); ++n) {
                    double& peak = n < second ? early : late;
                    peak = std::max(peak, std::fabs(h[n]));
                }
                EXPECT_LT(20.0 * std::log10(late / early), -60.0) << what;
            }
        }
    }
}

// Away from the bound nothing changes: each band is the design of the values asked for, bit for
// bit (the widened width found by the bound, asked for directly, designs the very same section).
TEST_F(BandRingBound, ABandThatDiesAwayInTimeIsDesignedAsAsked)
{
    const double fs = 48000.0;
    // The Peaking row against its own formula.
    for (double f : {20.0, 125.0, 700.0, 8000.0})
        for (double bw : {1.0, 2.0, 3.0})
            for (double db : {-15.0, -3.0, 12.0}) {
                CAudioFilterStack stack;
                design(Rows[0], stack, fs, f, linear(db), bw);
                ASSERT_EQ(stack.getCount(), 1);
                const double fn = f / fs, g = linear(db), w = bw * 0.924825;
                CDCDAWBiquadMagnus r{};
                r.cookPeakingMagnusB(1.0, std::pow(0.5, 0.5 * w) * fn, std::sqrt(g), fn, g);
                const double num[3] = {r.b0 / r.a0, r.b1 / r.a0, r.b2 / r.a0};
                const double den[2] = {r.a1 / r.a0, r.a2 / r.a0};
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(stack[0].numCoeffs[k], num[k]) << f << " " << bw << " " << db;
                for (int k = 0; k < 2; ++k)
                    EXPECT_EQ(stack[0].denCoeffs[k], den[k]) << f << " " << bw << " " << db;
            }
    // The Lo-shelf and Hi-shelf rows against the cookbook's, over a record filled as the row
    // fills it (bandwidth in octaves without the warping factor), at widths where a shelf steps
    // without overshoot and its lower edge lags in time (at 20 Hz a shelf of 3.05 octaves does).
    for (const int index : {1, 2})
        for (double f : {20.0, 125.0, 8000.0})
            for (double bw : {1.9, 2.0, 3.0})
                for (double db : {-14.8, 6.0}) {
                    CAudioFilterStack stack;
                    design(Rows[index], stack, fs, f, linear(db), bw);
                    ASSERT_EQ(stack.getCount(), 1);
                    const double w0 = 6.283185307179586 * f / fs;
                    const double S = std::sinh(0.5 * std::log(2.0) * bw);
                    CDCDAWBiquadRBJ r{};
                    r.gainA = std::sqrt(linear(db));
                    r.cosW0 = std::cos(w0);
                    r.sinW0 = std::sin(w0);
                    r.q = bw;
                    r.alpha = S * r.sinW0;
                    r.shelfTerm = 2.0 * std::sqrt(r.gainA) * S * r.sinW0;
                    (index == 1 ? CAudioFilterRBJGen::fltgenLSH : CAudioFilterRBJGen::fltgenHSH)(r);
                    const double num[3] = {r.b0 / r.a0, r.b1 / r.a0, r.b2 / r.a0};
                    const double den[2] = {r.a1 / r.a0, r.a2 / r.a0};
                    for (int k = 0; k < 3; ++k)
                        EXPECT_EQ(stack[0].numCoeffs[k], num[k]) << Rows[index].name << " " << f << " " << bw;
                    for (int k = 0; k < 2; ++k)
                        EXPECT_EQ(stack[0].denCoeffs[k], den[k]) << Rows[index].name << " " << f << " " << bw;
                }
}


// How long a shelf's lower edge may lag (MaxShelfLagSeconds), against what the bound is for: the
// amplifier stage's slowest drift (a note's shift of its output's mean, dying at its DC removal's
// floor) comes out of the shelves' inverses after the stage lifted by their transfer function at
// z = e^(-s / rate), which passes their gain the more the nearer their lagging root lies to the
// drift's rate s. Over the emphasis equalizer's Lo- and Hi-shelves at the ends of frequency, width
// and gain, five alike, and 5 to 32 alike drawn to the chain's lift bound as the module draws them,
// at 44.1, 48 and 96 kHz: at every rate from 0 to the floor's, the lift stays within 87.5 dB, and
// the bound is where the loudest band count lifts it least. Five shelves at 20 Hz, 7 octaves,
// -15 dB once lifted a drift at the floor by 119 dB; 32 by 167.
constexpr int LoShelf = 2, HiShelf = 3; // rows of "audio.drvfilters" (and of Rows above)
constexpr int Offered = 5, MostBands = 32;
constexpr int GainPosition = 1; // of freq, gain, bw

double dB(double x) { return 20.0 * std::log10(x); }

// The stage's slowest drift, its DC removal at its floor (per second).
const double FloorRate = TwoPi * CDSPModREZuze::MinHighPassFreq;
// The most any count of shelves lifts a drift at or below the floor's rate (0 Hz: TubeLiftAfter).
constexpr double MostDriftLiftDB = 87.6;

// How much the cascade lifts a drift e^(-s t) that began long before: |H(e^(-s / rate))|.
double driftLiftDB(const CAudioFilterStack& stack, double s, double fs)
{
    const double zInv = std::exp(s / fs);
    double h = 1.0;
    for (int i = 0; i < stack.getCount(); ++i) {
        const CAudioFilterStackItem& sec = stack[i];
        double num = 0.0, den = 1.0, zk = 1.0;
        for (int k = 0; k < sec.numCoeffs.getCount(); ++k, zk *= zInv)
            num += sec.numCoeffs[k] * zk;
        zk = zInv;
        for (int k = 0; k < sec.denCoeffs.getCount(); ++k, zk *= zInv)
            den += sec.denCoeffs[k] * zk;
        h *= num / den;
    }
    return dB(std::fabs(h));
}

// The most that `count` alike shelves lift a drift at any rate from 0 to the floor's.
double mostLiftOf(const CAudioFilterStack& shelf, int count, double fs)
{
    double most = -HUGE_VAL;
    for (int k = 0; k <= 64; ++k)
        most = std::max(most, count * driftLiftDB(shelf, FloorRate * k / 64.0, fs));
    return most;
}

class ShelfLagBound : public ProductFiltersTest {
protected:
    const CAudioFilterGenArray* rows()
    {
        const auto* array = find<CAudioFilterGenArray>("audio.drvfilters");
        EXPECT_NE(array, nullptr);
        return array;
    }

    // The most `count` alike shelves after the stage lift a drift at or below the floor's rate,
    // each the inverse of one cutting or boosting `db` before it, designed with the share.
    double mostLiftDB(int type, int count, double fs, double f, double db, double bw, double share = 1.0)
    {
        CAudioFilterStack stack;
        Values v{{"freq", f}, {"gain", linear(-db)}, {"bw", bw}};
        v.params.ringShare = share;
        rows()->getFilterGenerator(type)->generate(stack, fs, v.params, nullptr);
        EXPECT_EQ(stack.getCount(), 1);
        return mostLiftOf(stack, count, fs);
    }

    // The gain (dB) each of `count` alike Lo-shelves at 20 Hz, 7 octaves, cutting 15 dB plays at:
    // past the offered bands, drawn by the scale the module finds from their asks.
    double drawnGainDB(double fs, int count)
    {
        Values v{{"freq", 20.0}, {"gain", linear(-15.0)}, {"bw", 7.0}};
        const double bound =
            offeredLiftBound(*rows(), fs, v.params, GainPosition, Offered, linear(-15.0), linear(15.0));
        CChainAsk ask;
        for (int band = 0; band < count; ++band)
            addBandAsk(ask, *rows()->getFilterGenerator(LoShelf), fs, v.params, GainPosition);
        return count <= Offered ? -15.0 : dB(scaledGain(linear(-15.0), 1.0, chainLiftScale(ask, bound)));
    }

    // The loudest lift over every count of those shelves, each lagging for its share times `scale`
    // (the lag bound so scaled).
    double loudestCountDB(double fs, double scale)
    {
        double loudest = -HUGE_VAL;
        for (int count = Offered; count <= MostBands; ++count) {
            const double share = std::min(1.0, static_cast<double>(Offered) / count) * scale;
            loudest = std::max(loudest, mostLiftDB(LoShelf, count, fs, 20.0, drawnGainDB(fs, count), 7.0, share));
        }
        return loudest;
    }
};

TEST_F(ShelfLagBound, FiveAlikeShelvesLiftTheStagesSlowestDriftWithinTheBound)
{
    for (double fs : Rates)
        for (int type : {LoShelf, HiShelf})
            for (double f : {20.0, 25.0, 31.25, 50.0, 100.0, 400.0, 4000.0})
                for (double bw : {1.9, 3.0, 5.0, 7.0})
                    for (double db : {-15.0, -6.0, -1.0, 6.0, 15.0})
                        EXPECT_LE(mostLiftDB(type, Offered, fs, f, db, bw), MostDriftLiftDB)
                            << (type == LoShelf ? "Lo-shelf" : "Hi-shelf") << " at " << f << " Hz, " << bw
                            << " octaves, " << db << " dB, " << fs << " Hz";
}

// Past the offered five, the chain's lift bound draws every band's gain towards 0 dB, and many weak
// shelves lagging as long as five strong ones lift a slow drift more than the bound allows (10 and
// more by 3 dB and more): each lags for the offered bands' share.
TEST_F(ShelfLagBound, EveryCountOfAlikeShelvesLiftsTheDriftWithinTheBound)
{
    for (double fs : Rates)
        for (int count = Offered; count <= MostBands; ++count) {
            const double db = drawnGainDB(fs, count);
            const double share = std::min(1.0, static_cast<double>(Offered) / count);
            const std::string what = std::to_string(count) + " Lo-shelves at 20 Hz, 7 octaves, " +
                                     std::to_string(db) + " dB each, " + std::to_string(fs) + " Hz";
            EXPECT_LE(mostLiftDB(LoShelf, count, fs, 20.0, db, 7.0, share), MostDriftLiftDB) << what;
            if (count >= 10) {
                EXPECT_GT(mostLiftDB(LoShelf, count, fs, 20.0, db, 7.0), MostDriftLiftDB + 3.0)
                    << what << ", each lagging as long as one of five";
            }
        }
}

// The bound is no arbitrary time: shorter, the shares of many shelves meet their step without
// overshoot and their faster root, and 32 lift the drift more; longer, five and six do.
TEST_F(ShelfLagBound, TheBoundIsWhereTheLoudestCountLiftsTheDriftLeast)
{
    for (double fs : Rates) {
        const double at = loudestCountDB(fs, 1.0);
        EXPECT_NEAR(at, 87.5, 0.1) << fs;
        EXPECT_GT(loudestCountDB(fs, 0.85), at) << fs;
        EXPECT_GT(loudestCountDB(fs, 1.15), at) << fs;
    }
}

// A Peaking band's inverse lifts nothing at 0 Hz, and its lower edge lags no longer than
// MaxBandLagSeconds (16 a second), past the stage's slowest drift: five alike, at the ends of
// frequency, width and gain, lift a drift at any rate from 0 to the floor's by far less than the
// 75 dB the stage's loop reckons with (at most 53.6 dB, five at 20 Hz cut 15 dB before the stage).
// A drift nearer their lag is lifted more, but falls faster than the floor's.
TEST_F(ShelfLagBound, FiveAlikePeakingBandsLiftTheStagesSlowestDriftLessThanTheStageReckons)
{
    constexpr int Peaking = 1;
    double most = -HUGE_VAL;
    for (double fs : Rates)
        for (double f : {20.0, 25.0, 31.25, 50.0, 100.0, 400.0})
            for (double bw : {1.0, 1.9, 3.0, 5.0, 7.0})
                for (double db : {-15.0, -6.0, -1.0, 6.0, 15.0}) {
                    const double lift = mostLiftDB(Peaking, Offered, fs, f, db, bw);
                    most = std::max(most, lift);
                    EXPECT_LE(lift, dB(TubeLiftAfter))
                        << "Peaking at " << f << " Hz, " << bw << " octaves, " << db << " dB, " << fs << " Hz";
                }
    EXPECT_NEAR(most, 53.6, 0.5);
}

} // namespace
// The tube stage reckons what alike Peaking bands after it lift its crossover's ring by, a mode
// dying at x a second, as (A p - x) / (p - x) each (DSPTubeLoopBound.h): p the rate the bands'
// inverse may ring at, A the cut's gain. The product's own inverse of a cut, evaluated on such a
// mode at every frequency about the band, lifts it by that within 0.05 dB (the far side of its
// poles, at 20 Hz); alike bands multiply it. A band wider than the ring bound asks lifts it less.
TEST_F(BandRingBound, APeakingBandLiftsADecayingRingAsTheTubeStageReckons)
{
    const double p = 1.0 / MaxBandRingSeconds;
    double worst = 0.0;
    std::string where;
    for (double fs : Rates)
        for (double f : {20.0, 40.0, 64.90547620259481, 100.0, 250.0, 400.0})
            for (double bw : {0.01, 0.1, 0.5, 1.0, 3.0})
                for (double db : {-15.0, -6.0}) {
                    CAudioFilterStack inverse;
                    design(Rows[0], inverse, fs, f, linear(-db), bw);
                    ASSERT_EQ(inverse.getCount(), 1);
                    const std::vector<double> n = numerator(inverse[0]), d = denominator(inverse[0]);
                    for (double x : {8.0, 10.5, 12.0, 13.6}) {
                        // The lift over frequencies from half the band's to twice it.
                        double lift = 0.0;
                        for (int k = 0; k <= 400; ++k) {
                            const double w = TwoPi * f * std::pow(2.0, (k - 200) / 200.0);
                            const std::complex<double> zi = std::exp(std::complex<double>(x, -w) / fs);
                            const std::complex<double> h = (n[0] + zi * (n[1] + zi * n[2])) / (d[0] + zi * (d[1] + zi * d[2]));
                            lift = std::max(lift, std::abs(h));
                        }
                        const double a = linear(-db);
                        const double reckoned = (a * p - x) / (p - x);
                        const double over = 20.0 * std::log10(lift / reckoned);
                        if (over > worst) {
                            worst = over;
                            where = std::to_string(fs) + " Hz: " + std::to_string(f) + " Hz, " + std::to_string(bw) +
                                    " octave, " + std::to_string(db) + " dB, a ring at " + std::to_string(x) + " a second";
                        }
                        EXPECT_LE(over, 0.05) << fs << " Hz: " << f << " Hz, " << bw << " octave, " << db
                                                               << " dB, a ring at " << x << " a second";
                    }
                }
    std::printf("the most a band lifts past the reckoning: %.3f dB (%s)\n", worst, where.c_str());
}

} // namespace lumo::filtertest
