#include "AmpFloor.h"

#include "CDSPModREZuze.h"
#include "CDSPModVizUvez.h"
#include "CTracedPair.h"
#include "DSPSaturationSteps.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace lumo::ampfloor {

namespace {

using Value = CTracedValue;

// The floor of trace's loop per channel-sample, whose step(i) runs sample i of each of its lanes
// and tells whether its outputs are the processor's. The floor is the growth of the latest state's
// ready time per sample over the last three quarters, so that the start-up has passed.
template <class Trace, class Step>
CFloor follow(Trace& trace, int count, int lanes, Step step)
{
    const int start = count / 4;
    CFloor result;
    result.matches = true;
    double from = 0.0;
    for (int i = 0; i < count; ++i) {
        const bool same = step(i);
        result.matches = result.matches && same;
        if (i == start)
            from = trace.latest();
    }
    if (count - 1 > start)
        result.perSample = (trace.latest() - from) / (count - 1 - start) / lanes;
    return result;
}

double latestOf(std::initializer_list<Value> values)
{
    double latest = 0.0;
    for (const Value& v : values)
        latest = std::max(latest, v.getReady());
    return latest;
}

// CDSPModREZuze::CLoop in traced values: what the shared steps read of a loop of one channel.
struct CTubeTrace {
    using Value = CTracedValue;
    using Side = CDSPModREZuze::CSide;
    static Value magnitude(const Value& v) { return ampfloor::magnitude(v); }
    static Value withSign(const Value& v, const Value& sign) { return ampfloor::withSign(v, sign); }
    static bool any(bool m) { return m; }
    static Value select(bool m, const Value& chosen, const Value& other) { return m ? chosen : other; }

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
        const Side& k = std::signbit(u.getValue()) != restNegative ? sides[1] : sides[0];
        return feedback ? rezuze::stepFB(*this, k, x, control) : rezuze::step(*this, k, x, control);
    }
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
        Value gs, zs, gb, zb, thc, thd, knc, knd, lmc, lmd, n1c, n1d, n2c, n2d, gnc, gnd, mc, md;
    };
    static Value magnitude(const Value& v) { return ampfloor::magnitude(v); }
    static Value withSign(const Value& v, const Value& sign) { return ampfloor::withSign(v, sign); }
    static bool any(const CTracedMask& m) { return anyLane(m); }
    static Value select(const CTracedMask& m, const Value& chosen, const Value& other)
    {
        return ampfloor::select(m, chosen, other);
    }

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
        const Side k = sideOf(sides[0][std::signbit(u[0].getValue()) != restNegative[0] ? 1 : 0],
            sides[1][std::signbit(u[1].getValue()) != restNegative[1] ? 1 : 0]);
        return feedback ? rezuze::stepFB(*this, k, x, control) : rezuze::step(*this, k, x, control);
    }
    double latest() const
    {
        double l = 0.0;
        for (int i = 0; i < 2; ++i)
            l = std::max(l, latestOf({ s1[i], s2[i], q[i], yp[i], p1[i], p2[i], u[i], older[i] }));
        return l;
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

// The saturation stage's loop of one channel in traced values.
struct CSaturationTrace {
    struct CState {
        Value a, b, p, q, r, o;
    };
    static CState stateOf(const CDSPModVizUvez::CStage& s, const CLatencies& t)
    {
        return { { s.a, 0.0, t }, { s.b, 0.0, t }, { s.p, 0.0, t }, { s.q, 0.0, t }, { s.r, 0.0, t }, { s.o, 0.0, t } };
    }

    CSaturationTrace(const CDSPModVizUvez& m, const CLatencies& t)
        : c(vizuvez::mapCoeffs<Value>([](double v) { return Value(v); }, m.getLoopCoeffs())),
          s1(stateOf(m.getStage(0), t)), s2(stateOf(m.getStage(1), t)), s3(stateOf(m.getStage(2), t))
    {
    }
    template <class D>
    Value clip(const D& drive, const vizuvez::CControl<Value>& k) const
    {
        return vizuvez::curve(c, drive, k);
    }
    vizuvez::CControl<Value> detect(CState& s, Value source) const
    {
        using Steps = vizuvez::CStageSteps;
        return Steps::detect(c, s, source, Steps::clipArgument(c, s, source));
    }
    double latest() const
    {
        return latestOf({ s1.a, s1.b, s1.p, s1.q, s1.r, s1.o, s2.a, s2.b, s2.p, s2.q, s2.r, s2.o, s3.a, s3.b, s3.o });
    }

    vizuvez::CLoopCoeffs<Value> c;
    CState s1, s2, s3;
};

} // namespace

CFloor tubeFloor(const std::vector<double>& slots, const std::vector<double>& in, const CLatencies& latencies,
    double sampleRate)
{
    CDSPModREZuze kernel;
    kernel.applySlots(slots.data(), sampleRate);
    std::vector<double> expected(in.size());
    CDSPModREZuze(kernel).process(in.data(), expected.data(), static_cast<int>(in.size()));

    CTubeTrace trace(CDSPModREZuze::CLoop(kernel), latencies);
    return follow(trace, static_cast<int>(in.size()), 1, [&](int i) {
        Value control;
        const Value y = trace.step(in[i], kernel.hpFeedback, control);
        return (kernel.xoverMonitor ? control : y).getValue() == expected[i];
    });
}

CFloor tubePairFloor(const std::vector<double>& slots, const std::vector<double>& inA, const std::vector<double>& inB,
    const CLatencies& latencies, double sampleRate)
{
    CDSPModREZuze a, b;
    a.applySlots(slots.data(), sampleRate);
    b.applySlots(slots.data(), sampleRate);
    const size_t count = std::min(inA.size(), inB.size());
    std::vector<double> outA(count), outB(count);
    CDSPModREZuze runA(a), runB(b);
    CDSPModREZuze::processPair(runA, inA.data(), outA.data(), runB, inB.data(), outB.data(), static_cast<int>(count));

    CTubePairTrace trace(CDSPModREZuze::CLoop(a), CDSPModREZuze::CLoop(b), latencies);
    return follow(trace, static_cast<int>(count), 2, [&](int i) {
        CTracedPair control;
        const CTracedPair y = trace.step(CTracedPair::of(inA[i], inB[i]), a.hpFeedback, control);
        const CTracedPair& out = a.xoverMonitor ? control : y;
        return out[0].getValue() == outA[i] && out[1].getValue() == outB[i];
    });
}

CFloor saturationFloor(const std::vector<double>& slots, const std::vector<double>& in, const CLatencies& latencies,
    double sampleRate)
{
    CDSPModVizUvez processor;
    processor.applySlots(slots.data(), sampleRate);
    std::vector<double> expected(in.size());
    CDSPModVizUvez(processor).process(in.data(), nullptr, expected.data(), static_cast<int>(in.size()));

    CSaturationTrace trace(processor, latencies);
    return follow(trace, static_cast<int>(in.size()), 1, [&](int i) {
        const Value x = in[i];
        const Value zero = 0.0;
        const Value y = processor.isSolo() ? vizuvez::sampleStages<false, true>(trace, x, zero)
                                           : vizuvez::sampleStages<false, false>(trace, x, zero);
        return y.getValue() == expected[i];
    });
}

} // namespace lumo::ampfloor
