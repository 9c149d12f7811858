// One change of the tube stage, the work the audio thread does when any of its values changes (a
// fresh module per 15 ms crossfade): both load lines, init with its loop bound, and the reset. It
// runs beside the same work as it was before the loop bound existed (the earlier change, written
// out below from that code), on four voicings and on the corners where the bounds work hardest: the
// bias knobs at their ends, where the rest's depth in the knee is eased, the loop's attenuation is
// eased, and the loop is kept from the critical point as a hard note swings it; the feedback mode driven hot at a high crossover gain, a narrow crossover at its lowest
// frequency, the input low-pass at its lowest frequency (the longest bisection), every bias at an
// end, two loud states whose tails the bound shortens (a narrow crossover ringing with the loop, a
// wide one beside the DC removal), and two whose loop the bound keeps from the critical point off
// the real axis.
//
// Time: "time/change". Instructions, repeatable: run one case under callgrind, counting only
// inside the change (--toggle-collect='*tubeChange*', --benchmark_filter naming the case), and
// divide the count by the fixed number of iterations, ChangeIterations.
#include "AmpBenchSlots.h"
#include "CDSPModREZuze.h"
#include "DSPOnePole.h"
#include "MathConstants.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

using namespace lumo;

namespace {

constexpr double ChangeRate = 48000.0;

double changeDb(double x) { return std::pow(10.0, x / 20.0); }

struct CChangeCase {
    const char* name;
    std::vector<double> slots;
    double rate = ChangeRate;
};

std::vector<double> changedSlots(std::vector<double> v, std::vector<std::pair<int, double>> changes)
{
    for (const auto& [slot, value] : changes)
        v[static_cast<size_t>(slot)] = value;
    return v;
}

const std::vector<CChangeCase>& changeCases()
{
    const std::vector<double> d = bench::tubeSlots(false, false);
    static const std::vector<CChangeCase> cases = {
        { "defaults", d },
        { "Soft", { 4.263600992081419, -1.4344910410135807, 3.9810717055349727, 9.999999999999998, -0.15744413864783247, 55.01066447291029, 1.7225276739744948, 4.4822038226864125, 0, 0, 21000, 0.05688452421626817, 0.06712138416863933, 64.90547620259481, 0.05827089141425847, 1, 0, 0, 2.534520096864353, 1, 0.4023108604860379, -0.13120344887319346, -0.059041551992936925, 0.3100550262201308 } },
        { "Poppy", { 6.84429349397283, 0.4985731057181342, 111.8858062296497, 4.513335152038521, 0.7084986239152444, 113.58871018833982, 1.062284121178174, 1.8692370484505443, 1, 1, 15128.08955197587, 0.6572673602655967, 0.20117862160556332, 3092.674901890687, 3.562274756845336, 1, 0, 0, 4.138344185295827, 1, 0, -0.0984025866548951, 0.04828602589578801, 0.44762669997332666 } },
        { "Debass", { 3.9810717055349727, -0.2433934448312517, 608.8880121984272, 6.309573444801932, 0.7172455205067911, 616.7007573974714, 3.450914031608206, 6.0873900369147105, 1, 0, 22000, 0.5115994854463173, -0.05533516811300776, 243.80774712297162, 2.0657800745254526, 1, 0, 0, 2.330219398187974, 1, 0, -0.09, 0.04828602589578801, 0.37681911432944754 } },
        // At another rate the loop's level is worked out on the filters as designed at 48 kHz too.
        { "Debass at 44.1 kHz", { 3.9810717055349727, -0.2433934448312517, 608.8880121984272, 6.309573444801932, 0.7172455205067911, 616.7007573974714, 3.450914031608206, 6.0873900369147105, 1, 0, 22000, 0.5115994854463173, -0.05533516811300776, 243.80774712297162, 2.0657800745254526, 1, 0, 0, 2.330219398187974, 1, 0, -0.09, 0.04828602589578801, 0.37681911432944754 }, 44100.0 },
        { "Hard", { 5.884734857494474, 0.07872206932391634, 6.653434151880308, 3.5211217096250724, 0.13995034546473972, 5.843273437432764, 1.7753604992897765, 1.535335371247161, 1, 0, 21000, 0.07930816906897642, 0.586042071633597, 132.67441996239347, 2, 1, 0, 0, 0.7392588819386129, 1, 0, -0.2624068977463867, 0.07872206932391612, 0.6580668842151987 } },
        // The bias knobs at their ends on the defaults: the rest's depth eased, the loop's
        // attenuation eased (found by regula falsi), and at Load 1 bias's bottom the loop as a hard
        // note swings it kept from the critical point.
        { "In bias +100 %", changedSlots(d, { { 16, 1.0 } }) },
        { "Load 1 bias +200 %", changedSlots(d, { { 1, 2.0 } }) },
        { "Load 1 bias -200 %", changedSlots(d, { { 1, -2.0 } }) },
        { "Load 1 bias +80 %, In gain +3 dB, crossover +14 dB at 4.5 kHz",
            changedSlots(d, { { 1, 0.8 }, { 15, changeDb(3) }, { 11, changeDb(14) }, { 13, 4500 } }) },
        // The corner whose tail held a tone: feedback, every gain up, crossover at 20 Hz.
        { "feedback hot", { changeDb(-13.63), 0, changeDb(12), changeDb(-20), 0, changeDb(3), changeDb(24), 5, 1, 0, 21000, changeDb(60), 1.0, 20, 1.215, changeDb(30), -1.8, 0, 1, 0, 0, 0, 0, 1 } },
        { "narrow crossover", changedSlots(d, { { 11, changeDb(60) }, { 13, 20 }, { 14, 0.01 }, { 1, 2 }, { 4, -2 } }) },
        { "low-pass at 1 Hz", changedSlots(d, { { 9, 1 }, { 10, 1 }, { 11, changeDb(60) }, { 7, 1 } }) },
        { "biases at their ends", changedSlots(d, { { 1, -2 }, { 4, 2 }, { 16, 1.8 }, { 12, -1 }, { 11, changeDb(60) }, { 8, 1 }, { 15, changeDb(30) } }) },
        // Loud, a narrow crossover ringing with the loop: the rest's gain found by Newton's steps.
        { "loud narrow crossover", { 2.5690347343351894, 0.27753860967715216, 22.69910204754034, 5.2522921366242121, -0.48902006243594398, 1, 15.848931924611136, 51.608368060162348, 1, 0, 16.78173945567757, 4.3045274446313178, -0.59633217184118414, 689.56112596959463, 0.01, 9.8990482878278474, -1.5903868869464639, 0, 4.4668359215096309, 1, 0.75, 0.75, -0.71538302564522882, 6.2902610908028933 } },
        // "Bright" with Load 1 bias at its bottom: a narrow crossover whose loop came within 1/18 of
        // the critical point off the real axis, held to its distance.
        { "Bright, Load 1 bias -200 %", { 3.485841120123726, -2, 2.8989209889936216, 5.110914596148335, 0.5860420716335972, 559.5363270460815, 2.1281812970063294, 5.223497189971706, 0, 0, 21000, 0.9695948093682175, 0.3848634500280339, 222.54019070008843, 0.07769162145268417, 1, 0, 0, 2.1196771798757665, 1, 0.0852822417675757, -0.22304586308442875, 0.09785342619589943, 0.3773943901624142 } },
        // Loud, a 0.01-octave crossover at 220 Hz whose loop came within 1/12 of the critical point.
        { "loud crossover near the critical point", { 1.24157, 0.848116, 1.77325, 5.8082, 0.524794, 5.51892, 15.8489, 1, 0, 0, 36.3798, 1000, -0.542784, 219.668, 0.01, 31.6228, -1.11557, 0, 4.46684, 0, 0.0778349, 0.684888, 0.75, 7.84286 } },
        // "Soft" driven hard at its output's top, at 44.1 kHz: louder than the voicings, so its
        // crossover's ring and its DC removal's floor follow its excess, and its loop's level is
        // worked out at 48 kHz too.
        { "Soft driven hard, out +24 dB, at 44.1 kHz", { 4.263600992081419, -2.0, 3.9810717055349727, 9.999999999999998, -0.15744413864783247, 55.01066447291029, 15.848931924611133, 1.0, 0, 0, 21000, 0.05688452421626817, 0.06712138416863933, 64.90547620259481, 0.05827089141425847, 31.622776601683793, 0, 0, 2.534520096864353, 1, 0.4023108604860379, -0.13120344887319346, -0.059041551992936925, 15.848931924611133 }, 44100.0 },
        // Driven past the voicings on a narrow crossover: its ring rate is found past the bands' lift.
        { "Soft at In gain 30 dB, Load 2 gain +24 dB", { 4.263600992081419, -1.4344910410135807, 3.9810717055349727, 9.999999999999998, -0.15744413864783247, 55.01066447291029, 15.848931924611133, 1.0, 0, 0, 21000, 0.05688452421626817, 0.06712138416863933, 64.90547620259481, 0.05827089141425847, 31.622776601683793, 0, 0, 2.534520096864353, 1, 0.4023108604860379, -0.13120344887319346, -0.059041551992936925, 0.3100550262201308 } },
        // Loud, a 7-octave crossover at 20 Hz beside the DC removal at 1 Hz.
        { "loud wide crossover", { 1.2880528509732134, 2, 2.1454553415822639, 0.10000000000000002, 1.1982992119963138, 17.974843785176727, 5.6072240784155953, 1, 0, 0, 18922.27710198718, 76.131457834279317, -0.064634301904231473, 20, 7, 5.2266746539960076, -0.87449927429106433, 0, 4.4668359215096309, 1, -0.75, -0.39180864572347118, 0.092170086663722284, 12.399710264609926 } },
    };
    return cases;
}

// The change as it was before the loop bound: the makeup gains bounded by a plain guard, init
// without the bound, the same settings and sides. Kept as it ran, for the comparison only.
class CEarlierTubeChange {
public:
    void apply(const double* v, double sampleRate)
    {
        setLoadLine(line1, v[0], v[1] + v[16], v[2], v[15]);
        setLoadLine(line2, v[3], v[4] + v[16], v[5], v[15] * v[6]);
        hpFreq = v[7];
        hpFeedback = v[8] >= 0.5;
        lpEnable = v[9] >= 0.5;
        lpFreq = v[10];
        xoverGain = v[11];
        xoverBias = v[12];
        xoverFreq = v[13];
        xoverBw = v[14];
        outGain1Enable = v[19] >= 0.5;
        outGain1 = v[18];
        outGainCorr1 = v[20];
        outGainCorr2 = v[21];
        outGainCorr3 = v[22];
        outGain = v[23];
        init(sampleRate);
        s1 = restValue;
        s2 = q = yp = p1 = p2 = 0.0;
        u = restInput;
    }
    double restValue = 0.0;

private:
    static void setLoadLine(CDSPModREZuze::CLoadLine& l, double limit, double bias, double knee, double gain)
    {
        constexpr double Probes[8] = { -0.6, -0.3, -0.15, -0.075, 0.6, 0.3, 0.15, 0.075 };
        constexpr double MaxMakeup = 1000.0;
        const double a = limit / std::fmax(1.0001, knee);
        const double b = limit - a;
        const double z = bias * limit;
        l.gain = gain;
        l.bias = z;
        l.thresh = a;
        l.knee = b;
        const double rest = CDSPModREZuze::clip(z, a, b);
        double p = 0.0, q = 0.0;
        for (double x : Probes) {
            p += x * x;
            const double d = CDSPModREZuze::clip(x * gain + z, a, b) - rest;
            q += d * d;
        }
        l.outGain = !std::isfinite(q) || q <= p * 1e-6 ? MaxMakeup : std::fmin(std::sqrt(p / q), MaxMakeup);
    }

    void init(double sampleRate)
    {
        hpCoeff = DSP_onePoleCoeff(TwoPi * hpFreq / sampleRate);
        if (!lpEnable) {
            lpCoeff = 1.0;
        } else {
            const double w = TwoPi * lpFreq / sampleRate;
            const double cw = std::cos(w), sw = std::sin(w);
            double lo = 0.0, hi = 1.0, c = 0.5;
            for (int i = 0; i < CDSPModREZuze::MaxBisections; ++i) {
                c = (lo + hi) / 2.0;
                const double re = 1.0 - (1.0 - c) * cw;
                const double im = (c - 1.0) * sw;
                const double r = std::sqrt(re * re + im * im) * 0.951229424500714 / c;
                if (r < 1.0) {
                    if (r >= 0.999)
                        break;
                    hi = c;
                } else {
                    if (r <= 1.001)
                        break;
                    lo = c;
                }
            }
            lpCoeff = c;
        }
        double o1 = line1.outGain, o2 = line2.outGain;
        if (outGain1Enable) {
            const double root = std::sqrt(outGain1);
            o1 = line2.outGain * root;
            o2 = line2.outGain / root;
        }
        const double level = std::log(line1.gain) * DbPerNeper;
        double m = level < 0.0 ? level * outGainCorr1 : level * outGainCorr2;
        if (level > 30.0)
            m += (level - 30.0) * outGainCorr3;
        const double r = std::exp(m / DbPerNeper) * outGain;
        line1.outGain = r * o1;
        line2.outGain = r * o2;
        const double dOut = r * o2 - r * o1, dThresh = line2.thresh - line1.thresh, dKnee = line2.knee - line1.knee;
        const double dBias = line2.bias - line1.bias, dGain = line2.gain - line1.gain;

        const double fx = std::fmin(std::fmax(xoverFreq, CDSPModREZuze::MinXoverFreq),
            CDSPModREZuze::MaxXoverFraction * sampleRate);
        const double t = TwoPi * fx / sampleRate;
        const double st = std::fmax(std::sin(t), 1e-300);
        const double ct = std::cos(t);
        const double alpha = st * std::sinh(0.34657359027997264 * t * xoverBw / st);
        const double a0 = 1.0 + alpha;
        xb0 = 0.5 * (1.0 - ct) / a0;
        xa1 = 2.0 * ct / a0;
        xa2 = (alpha - 1.0) / a0;

        using CBlend = CDSPModREZuze::CBlend;
        const auto blend = [](double first, double difference, double scale) {
            return CBlend { (first + difference * 0.5) * scale, difference * 0.5 * scale };
        };
        const CBlend gain2 = blend(line1.gain, dGain, 2.0), bias2 = blend(line1.bias, dBias, 2.0);
        const CBlend thresh = blend(line1.thresh, dThresh, 1.0), knee = blend(line1.knee, dKnee, 1.0);
        const CBlend out = blend(line1.outGain, dOut, 1.0);

        restInput = 2.0 * xoverBias;
        const double c0 = std::fabs(restInput);
        cubic2 = c0 + 3.0;
        cubic1 = c0 * cubic2 + 6.0;
        cubic0 = c0 * cubic1 + 12.0;
        const double p0 = CDSPModREZuze::quartic(c0);
        const double s0 = std::signbit(restInput) ? -1.0 : 1.0;
        const double t0 = s0 * (c0 * cubic0 / p0);
        const double kappa = 24.0 / p0;
        const double oneMinusH = 1.0 - hpCoeff;
        const double yGain = 2.0 * xb0 * xoverGain;
        for (int i = 0; i < 2; ++i) {
            CDSPModREZuze::CSide& k = sides[i];
            k.tc = i == 0 ? t0 : -t0;
            k.td = i == 0 ? s0 * kappa : -s0 * kappa;
            k.gs = 0.5 * gain2.at(k.tc);
            k.zs = 0.5 * bias2.at(k.tc);
            k.gb = 0.5 * (k.td * gain2.half);
            k.zb = 0.5 * (k.td * bias2.half);
            k.thc = thresh.at(k.tc);
            k.thd = k.td * thresh.half;
            k.knc = knee.at(k.tc);
            k.knd = k.td * knee.half;
            k.lmc = k.thc + k.knc;
            k.lmd = k.thd + k.knd;
            const double outC = out.at(k.tc), outD = k.td * out.half;
            k.n1c = hpFeedback ? outC : outC * oneMinusH;
            k.n1d = hpFeedback ? outD : outD * oneMinusH;
            k.n2c = hpFeedback ? outC : k.n1c * oneMinusH;
            k.n2d = hpFeedback ? outD : k.n1d * oneMinusH;
            k.gnc = yGain * k.n2c;
            k.gnd = yGain * k.n2d;
            k.mc = 0.5 + 0.5 * k.tc;
            k.md = 0.5 * k.td;
        }
        const CDSPModREZuze::CSide& k = sides[0];
        const double w = hpFeedback ? -(bias2.at(t0) / gain2.at(t0)) * k.gs + k.zs : k.zs;
        const rezuze::CClip<CDSPModREZuze::CLoop> clip(k, { 0.0, p0 }, w, 0.0);
        restClipped = clip.beyond();
        double rest = w;
        if (restClipped) {
            const CQuotient<double> cut = clip.cut(0.0);
            rest = clip.limit(0.0) - cut.num / cut.den;
        }
        restValue = hpFeedback ? bias2.at(t0) / gain2.at(t0) : rest;
    }

    CDSPModREZuze::CLoadLine line1, line2;
    double hpFreq = 5.0, lpFreq = 20000.0, xoverGain = 1.0, xoverBias = 0.0, xoverFreq = 3000.0, xoverBw = 2.0;
    double outGain1 = 1.0, outGainCorr1 = 0.0, outGainCorr2 = 0.0, outGainCorr3 = 0.0, outGain = 1.0;
    bool hpFeedback = false, lpEnable = false, outGain1Enable = false, restClipped = false;
    double hpCoeff = 0.0, lpCoeff = 1.0, xb0 = 0.0, xa1 = 0.0, xa2 = 0.0;
    double restInput = 0.0, cubic2 = 0.0, cubic1 = 0.0, cubic0 = 0.0;
    double s1 = 0.0, s2 = 0.0, q = 0.0, yp = 0.0, p1 = 0.0, p2 = 0.0, u = 0.0;
    CDSPModREZuze::CSide sides[2];
};

// Kept out of line so that an instruction count can name them.
[[gnu::noinline]] void tubeChangeNow(CDSPModREZuze& k, const double* slots, double rate) { k.applySlots(slots, rate); }
[[gnu::noinline]] void tubeChangeEarlier(CEarlierTubeChange& k, const double* slots, double rate)
{
    k.apply(slots, rate);
}

void perTubeChange(benchmark::State& state)
{
    state.counters["time/change"] = benchmark::Counter(static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TubeChange(benchmark::State& state, size_t which, bool earlier)
{
    const std::vector<double>& slots = changeCases()[which].slots;
    const double rate = changeCases()[which].rate;
    CDSPModREZuze now;
    CEarlierTubeChange before;
    for (auto _ : state) {
        if (earlier) {
            tubeChangeEarlier(before, slots.data(), rate);
            benchmark::DoNotOptimize(before.restValue);
        } else {
            tubeChangeNow(now, slots.data(), rate);
            benchmark::DoNotOptimize(now.getRestValue());
        }
        benchmark::ClobberMemory();
    }
    perTubeChange(state);
}

// A fixed count, so that an instruction count divides by it exactly.
constexpr int ChangeIterations = 20000;

const bool registered = [] {
    for (size_t i = 0; i < changeCases().size(); ++i) {
        const std::string name = changeCases()[i].name;
        benchmark::RegisterBenchmark(("BM_TubeChange/now/" + name).c_str(), BM_TubeChange, i, false)
            ->Iterations(ChangeIterations);
        benchmark::RegisterBenchmark(("BM_TubeChange/earlier/" + name).c_str(), BM_TubeChange, i, true)
            ->Iterations(ChangeIterations);
    }
    return true;
}();

} // namespace
