#include "AmpFloor.h"

#include "CDSPModREZuze.h"
#include "CDSPModVizUvez.h"
#include "DSPSaturationSteps.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace lumo::ampfloor {

namespace {

using Value = CTracedValue;

// The floor of trace's loop, whose step(i) runs sample i and gives its output, and whether the
// outputs are expected's. The floor is the growth of the latest state's ready time per sample over
// the last three quarters, so that the start-up has passed.
template <class Trace, class Step>
CFloor follow(Trace& trace, const std::vector<double>& expected, Step step)
{
    const int count = static_cast<int>(expected.size());
    const int start = count / 4;
    CFloor result;
    result.matches = true;
    double from = 0.0;
    for (int i = 0; i < count; ++i) {
        const double out = step(i);
        result.matches = result.matches && out == expected[i];
        if (i == start)
            from = trace.latest();
    }
    if (count - 1 > start)
        result.perSample = (trace.latest() - from) / (count - 1 - start);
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
    return follow(trace, expected, [&](int i) {
        Value control;
        const Value y = trace.step(in[i], kernel.hpFeedback, control);
        return (kernel.xoverMonitor ? control : y).getValue();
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
    return follow(trace, expected, [&](int i) {
        const Value x = in[i];
        const Value zero = 0.0;
        if (processor.isSolo())
            return vizuvez::sampleStages<false, true>(trace, x, zero).getValue();
        return vizuvez::sampleStages<false, false>(trace, x, zero).getValue();
    });
}

} // namespace lumo::ampfloor
