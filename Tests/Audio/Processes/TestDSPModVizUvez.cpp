// The saturation stage's processor: its derived values, its rest, the solo and multiplying inputs,
// and all four loops on the five amp modes against a plain long-double model of the same formulas
// written here.
#include "CDSPModVizUvez.h"

#include "AllocationCounter.h"
#include "KernelSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace testsupport;
using Slots = std::vector<double>;

double dbToRatio(double db) { return std::pow(10.0, db / 20.0); }

// drive, hardness1, hardness2, hardnessN, bias1, lp-freq, x-hp-freq, x-lp-freq, x-gain, x-solo,
// out-gain-corr
Slots fallbackSlots() { return { 1, 0.1, 0.1, 0, 0.5, 1000, 200, 1000, 0.5, 1, 0 }; }

struct CAmpMode {
    const char* name;
    Slots slots;
};

// The five amp modes with the drive at 0 dB and the solo off.
const std::vector<CAmpMode>& ampModes()
{
    static const std::vector<CAmpMode> list = {
        { "Medium", { 1, 0.001, 0.58, 0.25197033045294004, 0.33, 10200, 300, 5150, 1, 0, -0.41899967281898276 } },
        { "Crisper", { 1, 0.001, 0.8062874081489989, 0.5029406609058801, 0.6355768971689664, 10460.911852406232, 70,
                         5503.805550186422, 1, 0, -0.5180349506343249 } },
        { "Harder", { 1, 0.6797110675727335, 0.007547052098772376, 0.7517286406592293, 0.5787220693239159,
                        9174.775778327883, 117.16745363966922, 4052.504953152533, 1, 0, -0.5239391058336189 } },
        { "Softer", { 1, 0.001, 0.6033287930870561, 0.001, 0, 7213.449130190529, 20.55241705175677, 1653.486495815744, 1,
                        0, -0.37491385515514997 } },
        { "Broken", { 1, 0.6797110675727335, 0.1974115629631705, 0.4963936088071077, 0.8017679324083447,
                        9174.775778327883, 117.16745363966922, 604.7826834573863, 4.753459479870493, 0, -0.75 } },
    };
    return list;
}

// ---- The plain model, in long double ------------------------------------------------------------

template <class T>
T refR(T t)
{
    const T a = std::fabs(t);
    return (T(2.423509618411691) * a + T(2.395631787739572) + (T(0.8785524976458703) * a + T(0.9403501925936697)) * (t * t))
        * t / (std::fabs(t + T(0.8766349762624457) * a * t) * (t * t + T(2.3636579090766805)) + T(2.397102514234356));
}

template <class T>
T refS(T u, T h, T negComplement)
{
    const T kp = T(0.999999) * h;
    const T kn = T(-0.999999) * (1 - (1 - h) * negComplement);
    if (u >= 0)
        return u <= kp ? u : kp + (1 - kp) * refR((u - kp) / (1 - kp));
    const T z = u / T(0.9);
    return z >= kn ? T(0.9) * z : T(0.9) * (kn + (1 + kn) * refR((z - kn) / (1 + kn)));
}

// The coefficients in double, as the product evaluates them: for low frequencies the one-pole
// formula cancels, and its double result is what defines the stage.
double refCoeff(double f, double fs)
{
    const double d = 2.0 - std::cos(f * (6.283185307179586 / fs));
    return 1.0 - d + std::sqrt(d * d - 1.0);
}

template <class T>
class CRefSat {
public:
    CRefSat(const Slots& v, double rate)
    {
        const T drive = v[0];
        h1 = v[1];
        const T h2 = v[2];
        b1 = v[4];
        xg = v[8];
        solo = v[9] >= 0.5;
        const T g = v[10];
        kD = refCoeff(10.0, rate);
        kL = v[5] > 21000.0 ? 1.0 : refCoeff(v[5], rate);
        kH = refCoeff(v[6], rate);
        kX = refCoeff(v[7], rate);
        const T l0 = refS<T>(b1, h1, 1);
        const T a2 = T(0.999999) * h2;
        T l = l0;
        if (l0 > a2)
            l = a2 + std::atanh((l0 - a2) / (1 - a2)) * (1 - a2);
        db = l - b1;
        dh = h2 - h1;
        nc = 1 - T(v[3]);
        w = drive < 1 ? drive : std::sqrt(drive);
        T sum = 0;
        for (int i = 0; i <= 5; ++i) {
            const T t = T(i) / 5;
            const T b = t * db + b1, h = dh * t + h1;
            const T m = refS(b, h, nc);
            for (int j = 0; j <= 5; ++j) {
                const T amp = T(j) * T(0.6) / 5 + T(0.05);
                sum += std::pow(amp / (refS(w * amp + b, h, nc) - m), 2) + std::pow(amp / (refS(-amp * w + b, h, nc) - m), 2);
            }
        }
        makeup = -std::sqrt(sum / 72);
        if (w > 1)
            makeup *= std::pow(w, g);
        const T y0 = refS(b1 + db / 2, h1 + dh / 2, nc);
        for (Stage& s : st)
            s = { y0, 0, 0, 0, 0, 0 };
    }

    // One sample; factor is the second input, or 1 when there is none.
    T sample(T x, T factor)
    {
        T e[3];
        T v = -x;
        for (int i = 0; i < 3; ++i) {
            Stage& s = st[i];
            const T source = i == 0 ? st[1].o : st[2].o; // still last sample's
            s.p += (source - s.p) * kH;
            s.q += (source - s.p - s.q) * kX;
            s.r += (refR(xg * s.q) - s.r) * kX;
            e[i] = s.r / 2 + T(0.5);
            const T y = refS(v * w + b1 + e[i] * db, dh * e[i] + h1, nc);
            s.a += (y - s.a) * kD;
            s.b += (y - s.a - s.b) * kL;
            s.o = s.b * makeup * (i == 2 ? factor : T(1));
            v = s.o;
        }
        return solo ? e[2] - T(0.5) : st[2].o;
    }

    RefSignal run(const Signal& x, const Signal* factor)
    {
        RefSignal y(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = sample(x[i], factor ? (*factor)[i] : 1.0);
        return y;
    }

    T getMakeup() const { return makeup; }

private:
    struct Stage {
        T a, b, p, q, r, o;
    };
    Stage st[3];
    bool solo = false;
    T h1 = 0, b1 = 0, xg = 0, db = 0, dh = 0, nc = 1, w = 1, makeup = -1;
    T kD = 0, kL = 1, kH = 0, kX = 0;
};

// ---- The processor -----------------------------------------------------------------------------

CDSPModVizUvez made(const Slots& v, double rate = 48000.0)
{
    CDSPModVizUvez s;
    s.applySlots(v.data(), rate);
    return s;
}

Signal runBlocks(CDSPModVizUvez& s, const Signal& x, const Signal* factor, int chunk)
{
    Signal y(x.size());
    forEachChunk(x.size(), chunk,
        [&](size_t at, int n) { s.process(x.data() + at, factor ? factor->data() + at : nullptr, y.data() + at, n); });
    return y;
}

TEST(DSPModVizUvez, Coefficients)
{
    Slots v = fallbackSlots();
    struct {
        double lpFreq;
        bool bypassed;
    } cases[] = { { 1000, false }, { 21000, false }, { 21000.5, true }, { 22000, true } };
    for (const auto& c : cases) {
        v[5] = c.lpFreq;
        const CDSPModVizUvez s = made(v, 44100.0);
        if (c.bypassed)
            EXPECT_EQ(s.getLowPassCoeff(), 1.0) << c.lpFreq;
        else
            EXPECT_EQ(s.getLowPassCoeff(), refCoeff(c.lpFreq, 44100.0)) << c.lpFreq;
        EXPECT_EQ(s.getDcCoeff(), refCoeff(10.0, 44100.0));
        EXPECT_EQ(s.getDetectorHighPassCoeff(), refCoeff(200.0, 44100.0));
        EXPECT_EQ(s.getDetectorLowPassCoeff(), refCoeff(1000.0, 44100.0));
    }
    // The one-pole's gain at its frequency is 1 / sqrt(2) in the limit of low frequencies.
    const double k = refCoeff(100.0, 48000.0);
    const double w = 6.283185307179586 * 100.0 / 48000.0;
    EXPECT_NEAR(k / std::sqrt(1.0 - 2.0 * (1.0 - k) * std::cos(w) + (1.0 - k) * (1.0 - k)), std::sqrt(0.5), 1e-4);
}

TEST(DSPModVizUvez, StageDriveAndOutputGainCorrection)
{
    struct {
        double driveDb, stageDrive, tolerance;
        bool corrected;
    } cases[] = {
        { -1, dbToRatio(-1), 0.0, false }, // below 0 dB: the drive itself
        { 0, 1.0, 0.0, false },            // at 0 dB: 1, still no correction
        { 12, 1.995, 0.0005, true },       // above: its square root, and M times w^g
    };
    for (const auto& c : cases) {
        Slots v = ampModes()[0].slots;
        v[0] = dbToRatio(c.driveDb);
        const CDSPModVizUvez plain = made(v);
        EXPECT_NEAR(plain.getStageDrive(), c.stageDrive, c.tolerance) << c.driveDb;
        v[10] = 0.0;
        const CDSPModVizUvez uncorrected = made(v);
        const double ratio = plain.getMakeupGain() / uncorrected.getMakeupGain();
        if (c.corrected)
            EXPECT_NEAR(ratio, std::pow(plain.getStageDrive(), -0.41899967281898276), 1e-14) << c.driveDb;
        else
            EXPECT_EQ(ratio, 1.0) << c.driveDb;
    }
}

TEST(DSPModVizUvez, MakeupGainIsNegativeAndMatchesTheModel)
{
    for (const CAmpMode& mode : ampModes()) {
        for (double driveDb : { -10.0, 0.0, 24.0, 60.0 }) {
            Slots v = mode.slots;
            v[0] = dbToRatio(driveDb);
            const CDSPModVizUvez s = made(v);
            const long double expected = CRefSat<long double>(v, 48000.0).getMakeup();
            EXPECT_LT(s.getMakeupGain(), 0.0) << mode.name << " " << driveDb;
            EXPECT_NEAR(s.getMakeupGain() / static_cast<double>(expected), 1.0, 1e-13) << mode.name << " " << driveDb;
            // The rest value is the curve at the middle of the control range.
            EXPECT_EQ(s.getStage(0).a, s.getRestValue());
            EXPECT_EQ(s.getStage(2).a, s.getRestValue());
        }
    }
    // A drive of 0 flattens every probe: the gain is bounded, and silence stays silent.
    Slots v = ampModes()[0].slots;
    v[0] = 0.0;
    CDSPModVizUvez s = made(v);
    EXPECT_EQ(s.getMakeupGain(), -CDSPModVizUvez::MaxMakeupGain);
    const Signal y = runBlocks(s, whiteNoise(1000, 3), nullptr, 512);
    for (double value : y)
        ASSERT_EQ(value, 0.0);
}

TEST(DSPModVizUvez, SilenceAfterUpdateOrClearIsExactlyZero)
{
    const Signal zeros(3000, 0.0), ones(3000, 1.0);
    std::vector<CAmpMode> cases = ampModes();
    cases.push_back({ "fallbacks", fallbackSlots() });
    Slots below = fallbackSlots();
    below[4] = -0.3; // outside the range: the bias end point's negative branch
    cases.push_back({ "negative bias", below });
    for (const CAmpMode& c : cases) {
        for (double driveDb : { -10.0, 0.0, 30.0 }) {
            for (double solo : { 0.0, 1.0 }) {
                for (const Signal* factor : { static_cast<const Signal*>(nullptr), &ones }) {
                    Slots v = c.slots;
                    v[0] = dbToRatio(driveDb);
                    v[9] = solo;
                    CDSPModVizUvez s = made(v);
                    const std::string where = std::string(c.name) + " " + std::to_string(driveDb) + " dB solo "
                        + std::to_string(solo) + (factor ? " factor" : "");
                    for (double y : runBlocks(s, zeros, factor, 37))
                        ASSERT_EQ(y, 0.0) << where;
                    runBlocks(s, whiteNoise(3000, 9), factor, 512);
                    s.clear();
                    EXPECT_EQ(s.getStage(1).a, s.getRestValue()) << where;
                    for (double y : runBlocks(s, zeros, factor, 512))
                        ASSERT_EQ(y, 0.0) << where;
                }
            }
        }
    }
}

TEST(DSPModVizUvez, SoloOutputsHalfTheLastEnvelopeAndKeepsTheStagesRunning)
{
    const Signal x = whiteNoise(20000, 12, 2.0);
    for (const CAmpMode& c : ampModes()) {
        Slots v = c.slots;
        v[0] = dbToRatio(40);
        v[8] = dbToRatio(36); // the detector driven hard
        CDSPModVizUvez audio = made(v);
        v[9] = 1.0;
        CDSPModVizUvez solo = made(v);
        const Signal y = runBlocks(solo, x, nullptr, 1);
        EXPECT_EQ(y[0], 0.0); // from rest: stage 3 has no output yet for its detector
        double largest = 0.0;
        for (double value : y) {
            ASSERT_LE(std::fabs(value), 0.501) << c.name;
            largest = std::max(largest, std::fabs(value));
        }
        EXPECT_GT(largest, 0.3) << c.name; // the envelope did move
        runBlocks(audio, x, nullptr, 512);
        EXPECT_NEAR(solo.getStage(2).r * 0.5, y.back(), 1e-15) << c.name;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(solo.getStage(i).o, audio.getStage(i).o) << c.name << " stage " << i;
            EXPECT_EQ(solo.getStage(i).r, audio.getStage(i).r) << c.name << " stage " << i;
        }
    }
}

TEST(DSPModVizUvez, SecondInputMultipliesTheOutputAndWhatTheDetectorsSee)
{
    const Signal x = whiteNoise(4000, 31);
    const Signal ones(x.size(), 1.0);
    Signal gated = ones;
    for (size_t i = 1000; i < 1003; ++i)
        gated[i] = 0.0;
    for (const CAmpMode& c : ampModes()) {
        // A factor of 1 throughout changes nothing.
        CDSPModVizUvez plain = made(c.slots), unity = made(c.slots);
        EXPECT_EQ(runBlocks(plain, x, nullptr, 37), runBlocks(unity, x, &ones, 37)) << c.name;

        // A zero silences its sample and is what stage 3's detector source holds for the next one.
        CDSPModVizUvez s = made(c.slots), reference = made(c.slots);
        Signal y(x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            s.process(&x[i], &gated[i], &y[i], 1);
            if (gated[i] == 0.0) {
                ASSERT_EQ(y[i], 0.0) << c.name << " at " << i;
                ASSERT_EQ(s.getStage(2).o, 0.0) << c.name << " at " << i;
            }
        }
        // ... so the stages run on differently from an unmultiplied run.
        const Signal free = runBlocks(reference, x, nullptr, 512);
        EXPECT_EQ(free[999], y[999]) << c.name;
        EXPECT_NE(free[1010], y[1010]) << c.name;
    }
}

TEST(DSPModVizUvez, OutputIsInPhaseWithTheInput)
{
    // A quiet low tone: three inverting stages, the first on the inverted input.
    Signal x(9600);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.01 * std::sin(6.283185307179586 * 200.0 * static_cast<double>(i) / 48000.0);
    for (const CAmpMode& c : ampModes()) {
        CDSPModVizUvez s = made(c.slots);
        const Signal y = runBlocks(s, x, nullptr, 512);
        double correlation = 0.0, power = 0.0;
        for (size_t i = 4800; i < x.size(); ++i) {
            correlation += x[i] * y[i];
            power += x[i] * x[i];
        }
        EXPECT_GT(correlation / power, 0.3) << c.name;
    }
}

TEST(DSPModVizUvez, EmptyAndNegativeCountsDoNothing)
{
    CDSPModVizUvez s = made(ampModes()[1].slots);
    runBlocks(s, whiteNoise(100, 1), nullptr, 100);
    const double o = s.getStage(2).o;
    double in = 0.3, out = 12345.0;
    s.process(&in, nullptr, &out, 0);
    s.process(&in, &in, &out, -3);
    EXPECT_EQ(out, 12345.0);
    EXPECT_EQ(s.getStage(2).o, o);
}

TEST(DSPModVizUvez, MatchesThePlainModel)
{
    constexpr size_t Length = 8192;
    const Signal factor = whiteNoise(Length, 41);
    for (double rate : KernelRates) {
        const auto signals = kernelSignals(Length, rate);
        for (const CAmpMode& mode : ampModes()) {
            for (double driveDb : { -6.0, 24.0 }) {
                for (int loop = 0; loop < 4; ++loop) {
                    Slots v = mode.slots;
                    v[0] = dbToRatio(driveDb);
                    v[9] = loop & 1 ? 1.0 : 0.0;
                    const Signal* f = loop & 2 ? &factor : nullptr;
                    for (const CKernelSignal& s : signals) {
                        const RefSignal expected = CRefSat<long double>(v, rate).run(s.samples, f);
                        for (int chunk : KernelChunks) {
                            CDSPModVizUvez sat = made(v, rate);
                            const Signal y = runBlocks(sat, s.samples, f, chunk);
                            const std::string where = std::string(mode.name) + " " + std::to_string(driveDb) + " dB loop "
                                + std::to_string(loop) + " " + s.name + " at " + std::to_string(rate) + " chunk "
                                + std::to_string(chunk);
                            ASSERT_TRUE(allFinite(y)) << where;
                            EXPECT_LE(relativeRmsError(y, expected), 1e-12) << where;
                        }
                    }
                }
            }
        }
    }
}

TEST(DSPModVizUvez, BlocksAndUpdatesNeitherAllocateNorLock)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    const Signal x = whiteNoise(512, 2);
    Signal y(512);
    std::vector<CDSPModVizUvez> stages;
    for (const CAmpMode& c : ampModes())
        stages.push_back(made(c.slots));
    for (CDSPModVizUvez& s : stages)
        s.process(x.data(), nullptr, y.data(), 512);
    AllocationCounter counter;
    for (int block = 0; block < 8; ++block) {
        for (size_t i = 0; i < stages.size(); ++i) {
            stages[i].process(x.data(), block & 1 ? x.data() : nullptr, y.data(), 512);
            stages[i].applySlots(ampModes()[(i + 1) % ampModes().size()].slots.data(), 44100.0);
        }
    }
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
}

} // namespace
} // namespace lumo
