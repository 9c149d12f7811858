/*
 * Computes dependency floors by running each amplifier loop twice: once in the processor itself
 * for the expected output, and once in traced values that carry ready times beside the numbers.
 * Each entry function sets up a processor from the slots, processes the input on a copy, and
 * builds a trace from the untouched original, so both runs begin in the same state. The shared
 * step then advances the trace sample by sample, comparing each output and reading the latest
 * ready time among the loop's states. Coefficients and inputs enter as constants, so only chains
 * through the states add time. The pair versions do this with two lanes and divide the growth by
 * two.
 */
#include "AmpFloor.h"

#include "CDSPModREZuze.h"
#include "CDSPModVizUvez.h"
#include "CTracedPair.h"
#include "DSPSaturationSteps.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>

namespace lumo::ampfloor {

namespace {

using Value = CTracedValue;

// The floor of trace's loop per channel-sample, whose step(i) runs sample i of each of its lanes
// and tells whether its outputs are the processor's. The floor is the growth of the latest state's
// ready time per sample over the last three quarters, so that the start-up has passed.
template <class Trace, class Step>
CFloor follow(Trace& trace, int count, int lanes, Step step)
{
    // With a count of 8, start is 2: the baseline is taken after sample 2 and the growth covers
    // samples 3 to 7, five in all, which is count - 1 - start. If the latest ready time goes from
    // 30 to 80, the floor is 10 per sample for one lane and 5 for two.
    const int start = count / 4;
    CFloor result;
    // Starts true and can only fall, so an empty input reports a match.
    result.matches = true;
    double from = 0.0;
    for (int i = 0; i < count; ++i) {
        // The step runs before the flag is combined; placed on the right of the && it would be
        // skipped after the first mismatch, and the trace would stop advancing.
        const bool same = step(i);
        result.matches = result.matches && same;
        if (i == start)
            from = trace.latest();
    }
    // Also keeps the divisor above zero: counts of 0 and 1 both fail the test and leave perSample
    // at 0.
    if (count - 1 > start)
        result.perSample = (trace.latest() - from) / (count - 1 - start) / lanes;
    return result;
}

double readyOf(const CTracedValue& v) { return v.getReady(); }
// A pair is as late as its later lane, since the next pass over the loop needs both.
double readyOf(const CTracedPair& v) { return std::max(v[0].getReady(), v[1].getReady()); }

template <class V>
double latestOf(std::initializer_list<V> values)
{
    double latest = 0.0;
    for (const V& v : values)
        latest = std::max(latest, readyOf(v));
    return latest;
}

// CDSPModREZuze::CLoop in traced values: what the shared steps read of a loop of one channel.
struct CTubeTrace {
    using Value = CTracedValue;
    using Side = CDSPModREZuze::CSide;
    // The namespace must be named here and in withSign: inside the struct the bare name finds this
    // member first, which would call itself without end.
    static Value magnitude(const Value& v) { return ampfloor::magnitude(v); }
    static Value withSign(const Value& v, const Value& sign) { return ampfloor::withSign(v, sign); }
    static bool any(bool m) { return m; }
    // One channel branches here, so the result keeps the chosen value's own ready time and no
    // logic latency is added, unlike the pair's select.
    static Value select(bool m, const Value& chosen, const Value& other) { return m ? chosen : other; }

    // The coefficients convert from plain double and so become constants without latencies, while
    // the eight states start ready at 0 and point to t. The loop l is copied from and may be a
    // temporary, but t must outlive the trace.
    CTubeTrace(const CDSPModREZuze::CLoop& l, const CLatencies& t)
        : yGain(l.yGain), a1(l.a1), a2(l.a2), xb2(l.xb2), c(l.c), h(l.h), omh(l.omh), gainH(l.gainH), c0(l.c0),
          q2(l.q2), q1(l.q1), q0(l.q0), restNegative(l.restNegative), restClipped(l.restClipped),
          sides { l.sides[0], l.sides[1] }, s1(l.s1, 0.0, t), s2(l.s2, 0.0, t), q(l.q, 0.0, t), yp(l.yp, 0.0, t),
          p1(l.p1, 0.0, t), p2(l.p2, 0.0, t), u(l.u, 0.0, t), older(l.older, 0.0, t)
    {
    }
    // CLoop::step or CLoop::stepFB: the side by a branch on u's sign bit.
    Value step(const Value& x, bool feedback, Value& control)
    {
        // With restNegative false, a u of -0.3 takes sides[1] and 0.3 takes sides[0]; with
        // restNegative true they swap. Reading only the value of u means the choice adds no
        // waiting, as for a predicted branch.
        const Side& k = std::signbit(u.getValue()) != restNegative ? sides[1] : sides[0];
        return feedback ? rezuze::stepFB(*this, k, x, control) : rezuze::step(*this, k, x, control);
    }
    // A state missing from this list could carry the slowest chain without the floor showing it,
    // so a state added to the loop belongs here too.
    double latest() const { return latestOf({ s1, s2, q, yp, p1, p2, u, older }); }

    Value yGain, a1, a2, xb2, c, h, omh, gainH, c0, q2, q1, q0;
    bool restNegative, restClipped;
    Side sides[2];
    Value s1, s2, q, yp, p1, p2, u, older;
};

// CDSPModREZuze's loop of two channels in traced lanes, as processPair runs it: each lane is CLoop's
// arithmetic, the sides come by a branch on both lanes' signs, and where either lane clips, both
// form the clipped part and each selects its own.
struct CTubePairTrace {
    using Value = CTracedPair;
    using Loop = CDSPModREZuze::CLoop;
    using CSide = CDSPModREZuze::CSide;
    struct Side {
        // The order must stay that of the list in sideOf, which fills this aggregate by position;
        // as the members share one type, a swap would still compile.
        Value gs, zs, gb, zb, thc, thd, knc, knd, lmc, lmd, n1c, n1d, n2c, n2d, gnc, gnd, mc, md;
    };
    static Value magnitude(const Value& v) { return ampfloor::magnitude(v); }
    static Value withSign(const Value& v, const Value& sign) { return ampfloor::withSign(v, sign); }
    static bool any(const CTracedMask& m) { return anyLane(m); }
    static Value select(const CTracedMask& m, const Value& chosen, const Value& other)
    {
        // Waits for the mask and for both operands in each lane, which is how forming the clipped
        // part for one lane can delay the other.
        return ampfloor::select(m, chosen, other);
    }

    // The sign flag is kept per lane, but restClipped comes from the first loop alone, which
    // relies on both loops being set up alike, as CPairRun does with one set of slots and one
    // sample rate.
    CTubePairTrace(const Loop& a, const Loop& b, const CLatencies& t)
        : yGain(lanes(a, b, &Loop::yGain)), a1(lanes(a, b, &Loop::a1)), a2(lanes(a, b, &Loop::a2)),
          xb2(lanes(a, b, &Loop::xb2)), c(lanes(a, b, &Loop::c)), h(lanes(a, b, &Loop::h)),
          omh(lanes(a, b, &Loop::omh)), gainH(lanes(a, b, &Loop::gainH)), c0(lanes(a, b, &Loop::c0)),
          q2(lanes(a, b, &Loop::q2)), q1(lanes(a, b, &Loop::q1)), q0(lanes(a, b, &Loop::q0)),
          restNegative { a.restNegative, b.restNegative }, restClipped(a.restClipped),
          sides { { a.sides[0], a.sides[1] }, { b.sides[0], b.sides[1] } }, s1(state(a, b, &Loop::s1, t)),
          s2(state(a, b, &Loop::s2, t)), q(state(a, b, &Loop::q, t)), yp(state(a, b, &Loop::yp, t)),
          p1(state(a, b, &Loop::p1, t)), p2(state(a, b, &Loop::p2, t)), u(state(a, b, &Loop::u, t)),
          older(state(a, b, &Loop::older, t))
    {
    }
    Value step(const Value& x, bool feedback, Value& control)
    {
        // Each lane picks its side from its own u, so the lanes may sit on different sides in the
        // same sample; sideOf then joins the two picks into lane constants, which have no ready
        // time to wait for.
        const Side k = sideOf(sides[0][std::signbit(u[0].getValue()) != restNegative[0] ? 1 : 0],
            sides[1][std::signbit(u[1].getValue()) != restNegative[1] ? 1 : 0]);
        return feedback ? rezuze::stepFB(*this, k, x, control) : rezuze::step(*this, k, x, control);
    }
    double latest() const
    {
        return latestOf({ s1, s2, q, yp, p1, p2, u, older });
    }

    Value yGain, a1, a2, xb2, c, h, omh, gainH, c0, q2, q1, q0;
    bool restNegative[2];
    bool restClipped;
    CSide sides[2][2];
    Value s1, s2, q, yp, p1, p2, u, older;

private:
    static Value lanes(const Loop& a, const Loop& b, double Loop::*m) { return CTracedPair::of(a.*m, b.*m); }
    static Value state(const Loop& a, const Loop& b, double Loop::*m, const CLatencies& t)
    {
        // Both lanes start ready at 0 but keep separate times from then on.
        return { CTracedValue(a.*m, 0.0, t), CTracedValue(b.*m, 0.0, t) };
    }
    static Side sideOf(const CSide& a, const CSide& b)
    {
        const auto v = [&](double CSide::*m) { return CTracedPair::of(a.*m, b.*m); };
        return { v(&CSide::gs), v(&CSide::zs), v(&CSide::gb), v(&CSide::zb), v(&CSide::thc), v(&CSide::thd),
            v(&CSide::knc), v(&CSide::knd), v(&CSide::lmc), v(&CSide::lmd), v(&CSide::n1c), v(&CSide::n1d),
            v(&CSide::n2c), v(&CSide::n2d), v(&CSide::gnc), v(&CSide::gnd), v(&CSide::mc), v(&CSide::md) };
    }
};

// The saturation stage's loop in traced values: of one channel (V = CTracedValue), or of two in
// lanes (V = CTracedPair) with the lanes' curve, as the module's pair runs it.
template <class V>
struct CSaturationTrace {
    struct CState {
        V a, b, p, q, r, o;
    };
    using Stage = CDSPModVizUvez::CStage;
    static CState stateOf(const Stage& s, const CLatencies& t)
    {
        return { { s.a, 0.0, t }, { s.b, 0.0, t }, { s.p, 0.0, t }, { s.q, 0.0, t }, { s.r, 0.0, t }, { s.o, 0.0, t } };
    }
    static CState stateOf(const Stage& x, const Stage& y, const CLatencies& t)
    {
        // Building V from two traced values works only for CTracedPair. Members of a class
        // template are instantiated only when used, so the one-channel trace compiles as long as
        // it calls the other overload.
        const auto lanes = [&](double Stage::*m) { return V(CTracedValue(x.*m, 0.0, t), CTracedValue(y.*m, 0.0, t)); };
        return { lanes(&Stage::a), lanes(&Stage::b), lanes(&Stage::p), lanes(&Stage::q), lanes(&Stage::r),
            lanes(&Stage::o) };
    }

    CSaturationTrace(const vizuvez::CLoopCoeffs<V>& c, const CState& s1, const CState& s2, const CState& s3)
        : c(c), s1(s1), s2(s2), s3(s3)
    {
    }
    template <class D>
    V clip(const D& drive, const vizuvez::CControl<V>& k) const
    {
        // Must be a compile-time choice, so that only the curve for this V is instantiated.
        if constexpr (std::is_same_v<V, CTracedPair>)
            return vizuvez::laneCurve(c, drive, k);
        else
            return vizuvez::curve(c, drive, k);
    }
    vizuvez::CControl<V> detect(CState& s, V source) const
    {
        using Steps = vizuvez::CStageSteps;
        return Steps::detect(c, s, source, Steps::clipArgument(c, s, source));
    }
    double latest() const
    {
        // Of the third stage only a, b and o count; growth in its p, q or r would not reach the
        // floor.
        return latestOf({ s1.a, s1.b, s1.p, s1.q, s1.r, s1.o, s2.a, s2.b, s2.p, s2.q, s2.r, s2.o, s3.a, s3.b, s3.o });
    }

    vizuvez::CLoopCoeffs<V> c;
    CState s1, s2, s3;
};

// The two overloads give both modules one call shape, so that CPairRun can be written once for
// either.
void runPair(CDSPModREZuze& a, const double* inA, double* outA, CDSPModREZuze& b, const double* inB, double* outB,
    int count)
{
    CDSPModREZuze::processPair(a, inA, outA, b, inB, outB, count);
}
void runPair(CDSPModVizUvez& a, const double* inA, double* outA, CDSPModVizUvez& b, const double* inB, double* outB,
    int count)
{
    CDSPModVizUvez::processPair(a, inA, nullptr, outA, b, inB, nullptr, outB, count);
}

// Two processors of the slots, whose states the pair traces start from, and what the pair of
// their copies gives for the two inputs, up to the shorter one's length.
template <class M>
struct CPairRun {
    CPairRun(const std::vector<double>& slots, const std::vector<double>& inA, const std::vector<double>& inB,
        double sampleRate)
        : count(static_cast<int>(std::min(inA.size(), inB.size()))), outA(inA.size()), outB(inB.size())
    {
        a.applySlots(slots.data(), sampleRate);
        b.applySlots(slots.data(), sampleRate);
        // Running a and b themselves would move their states on, and a trace built from them
        // afterwards would start from the wrong place.
        M runA(a), runB(b);
        runPair(runA, inA.data(), outA.data(), runB, inB.data(), outB.data(), count);
    }
    bool matches(const CTracedPair& y, int i) const
    {
        // Exact equality without a tolerance, so a single differing rounding in either lane fails
        // the sample, and so does a NaN.
        return y[0].getValue() == outA[static_cast<size_t>(i)] && y[1].getValue() == outB[static_cast<size_t>(i)];
    }

    M a, b;
    int count;
    std::vector<double> outA, outB;
};

} // namespace

CFloor tubeFloor(const std::vector<double>& slots, const std::vector<double>& in, const CLatencies& latencies,
    double sampleRate)
{
    CDSPModREZuze kernel;
    kernel.applySlots(slots.data(), sampleRate);
    std::vector<double> expected(in.size());
    // Processes on a temporary copy, leaving the kernel in its starting state for the trace below.
    CDSPModREZuze(kernel).process(in.data(), expected.data(), static_cast<int>(in.size()));

    CTubeTrace trace(CDSPModREZuze::CLoop(kernel), latencies);
    return follow(trace, static_cast<int>(in.size()), 1, [&](int i) {
        Value control;
        const Value y = trace.step(in[i], kernel.hpFeedback, control);
        // With the monitor on, the processor's output is compared with the control value that the
        // step hands back, not with its result.
        return (kernel.xoverMonitor ? control : y).getValue() == expected[i];
    });
}

CFloor tubePairFloor(const std::vector<double>& slots, const std::vector<double>& inA, const std::vector<double>& inB,
    const CLatencies& latencies, double sampleRate)
{
    const CPairRun<CDSPModREZuze> run(slots, inA, inB, sampleRate);
    CTubePairTrace trace(CDSPModREZuze::CLoop(run.a), CDSPModREZuze::CLoop(run.b), latencies);
    return follow(trace, run.count, 2, [&](int i) {
        CTracedPair control;
        const CTracedPair y = trace.step(CTracedPair::of(inA[i], inB[i]), run.a.hpFeedback, control);
        // The flags of the first processor serve both lanes, as both were given the same slots.
        return run.matches(run.a.xoverMonitor ? control : y, i);
    });
}

CFloor saturationFloor(const std::vector<double>& slots, const std::vector<double>& in, const CLatencies& latencies,
    double sampleRate)
{
    CDSPModVizUvez processor;
    processor.applySlots(slots.data(), sampleRate);
    std::vector<double> expected(in.size());
    CDSPModVizUvez(processor).process(in.data(), nullptr, expected.data(), static_cast<int>(in.size()));

    using Trace = CSaturationTrace<Value>;
    // Each coefficient is wrapped as a constant, while the three stages' states carry the
    // latencies.
    Trace trace(vizuvez::mapCoeffs<Value>([](double v) { return Value(v); }, processor.getLoopCoeffs()),
        Trace::stateOf(processor.getStage(0), latencies), Trace::stateOf(processor.getStage(1), latencies),
        Trace::stateOf(processor.getStage(2), latencies));
    return follow(trace, static_cast<int>(in.size()), 1, [&](int i) {
        // The input is a constant, ready from the start, so waiting for samples never enters the
        // floor.
        const Value x = in[i];
        const Value zero = 0.0;
        // Solo is a template argument, so the run-time flag picks between two instantiations; this
        // test lies outside the traced arithmetic and costs the chain nothing.
        const Value y = processor.isSolo() ? vizuvez::sampleStages<false, true>(trace, x, zero)
                                           : vizuvez::sampleStages<false, false>(trace, x, zero);
        return y.getValue() == expected[i];
    });
}

CFloor saturationPairFloor(const std::vector<double>& slots, const std::vector<double>& inA,
    const std::vector<double>& inB, const CLatencies& latencies, double sampleRate)
{
    const CPairRun<CDSPModVizUvez> run(slots, inA, inB, sampleRate);
    using Trace = CSaturationTrace<CTracedPair>;
    const CDSPModVizUvez& a = run.a;
    const CDSPModVizUvez& b = run.b;
    // The two-argument mapping joins the processors' coefficients lane by lane, a in the first and
    // b in the second, the same order as the states and inputs.
    Trace trace(vizuvez::mapCoeffs<CTracedPair>([](double x, double y) { return CTracedPair::of(x, y); },
                    a.getLoopCoeffs(), b.getLoopCoeffs()),
        Trace::stateOf(a.getStage(0), b.getStage(0), latencies), Trace::stateOf(a.getStage(1), b.getStage(1), latencies),
        Trace::stateOf(a.getStage(2), b.getStage(2), latencies));
    // Each step handles one sample of both channels, hence the 2: a growth of 30 per step is
    // reported as 15 per channel-sample.
    return follow(trace, run.count, 2, [&](int i) {
        const CTracedPair x = CTracedPair::of(inA[i], inB[i]);
        const CTracedPair zero = 0.0;
        const CTracedPair y = a.isSolo() ? vizuvez::sampleStages<false, true>(trace, x, zero)
                                         : vizuvez::sampleStages<false, false>(trace, x, zero);
        return run.matches(y, i);
    });
}

} // namespace lumo::ampfloor
