#include "DCDAWFilterKernels.h"

#include "CAttribute.h"

#include <cmath>

namespace lumo {

namespace {

constexpr double Pi = 3.141592653589793;

// Glide samples for a rate; NaN gives 0 and huge values saturate (CAttribute::roundToInt).
int32_t glideLength(double seconds, double sampleRate)
{
    int n = 0;
    CAttribute::roundToInt(seconds * sampleRate, n);
    return n;
}

// Raised-cosine oscillator at the start of a glide of n samples.
template <class S>
void resetOscillator(S& st)
{
    const double c = std::cos(Pi / st.length);
    st.s = 0.5;
    st.sPrev = 0.5 * c;
    st.k = 2.0 * c;
    st.left = st.length;
}

// ---- Biquads ----

struct NumCommon {
    template <class C>
    static double eval(const C& c, double w, double w1, double w2)
    {
        return c(0) * w + c(1) * w1 + c(2) * w2;
    }
};
struct NumLP {
    template <class C>
    static double eval(const C& c, double w, double w1, double w2)
    {
        return c(0) * (w + 2.0 * w1 + w2);
    }
};
struct NumHP {
    template <class C>
    static double eval(const C& c, double w, double w1, double w2)
    {
        return c(0) * (w - 2.0 * w1 + w2);
    }
};
struct NumBP {
    template <class C>
    static double eval(const C& c, double w, double, double w2)
    {
        return c(0) * (w - w2);
    }
};
struct NumNotch {
    template <class C>
    static double eval(const C& c, double w, double w1, double w2)
    {
        return c(0) * (w + w2) + c(1) * w1;
    }
};

template <class Num>
void biquadProcess(const CDCDAWSchedule& schedule)
{
    double* out = schedule.data[0];
    auto& st = *reinterpret_cast<CDCDAWBiquadState*>(schedule.data[1]);
    const double* in = schedule.data[2];
    const int count = schedule.count;
    int i = 0;
    double w1 = st.w1, w2 = st.w2;

    while (st.left > 0 && i < count) {
        const double cur[3] = {st.b0, st.b1, st.b2};
        const double tgt[3] = {st.tb0, st.tb1, st.tb2};
        const double A1 = st.A1, A2 = st.A2, tA1 = st.tA1, tA2 = st.tA2, k = st.k;
        double o1 = st.o1, o2 = st.o2, s = st.s, sPrev = st.sPrev;
        const int steps = st.left < count - i ? st.left : count - i;
        const auto current = [&](int j) { return cur[j]; };
        for (int j = 0; j < steps; ++j, ++i) {
            const double x = in[i];
            const double cn = 0.5 - s;
            const double co = 0.5 + s;
            const auto glided = [&](int c) { return cn * tgt[c] + co * cur[c]; };
            const double A1g = cn * tA1 + co * A1;
            const double A2g = cn * tA2 + co * A2;
            const double u = x + A1g * w1 + A2g * w2;
            const double yg = Num::eval(glided, u, w1, w2);
            w2 = w1;
            w1 = u;
            const double o = x + A1 * o1 + A2 * o2;
            const double yo = Num::eval(current, o, o1, o2);
            o2 = o1;
            o1 = o;
            out[i] = cn * yg + co * yo;
            const double next = k * s - sPrev;
            sPrev = s;
            s = next;
        }
        st.o1 = o1;
        st.o2 = o2;
        st.s = s;
        st.sPrev = sPrev;
        st.left -= steps;
        if (st.left > 0)
            break;
        st.b0 = st.tb0;
        st.b1 = st.tb1;
        st.b2 = st.tb2;
        st.A1 = st.tA1;
        st.A2 = st.tA2;
        if (st.pending != 0) {
            st.pending = 0;
            st.tb0 = st.pb0;
            st.tb1 = st.pb1;
            st.tb2 = st.pb2;
            st.tA1 = st.pA1;
            st.tA2 = st.pA2;
            st.o1 = w1;
            st.o2 = w2;
            resetOscillator(st);
        }
    }

    const double c[3] = {st.b0, st.b1, st.b2};
    const double A1 = st.A1, A2 = st.A2;
    const auto coeff = [&](int j) { return c[j]; };
    for (; i < count; ++i) {
        const double w = in[i] + A1 * w1 + A2 * w2;
        out[i] = Num::eval(coeff, w, w1, w2);
        w2 = w1;
        w1 = w;
    }
    st.w1 = w1;
    st.w2 = w2;
}

// ---- First order ----

enum class FirstOrderKind { LowPass, HighPass, HighPassGain };

template <FirstOrderKind Kind>
void firstOrderProcess(const CDCDAWSchedule& schedule)
{
    double* out = schedule.data[0];
    auto& st = *reinterpret_cast<CDCDAWFirstOrderState*>(schedule.data[1]);
    const double* in = schedule.data[2];
    const int count = schedule.count;
    int i = 0;
    double m = st.m;

    const auto output = [](double x, double mv, double g) {
        if constexpr (Kind == FirstOrderKind::LowPass)
            return mv;
        else if constexpr (Kind == FirstOrderKind::HighPass)
            return x - mv;
        else
            return (x - mv) * g;
    };

    while (st.left > 0 && i < count) {
        const double P = st.P, tP = st.tP, G = st.G, tG = st.tG, k = st.k;
        double s = st.s, sPrev = st.sPrev;
        const int steps = st.left < count - i ? st.left : count - i;
        for (int j = 0; j < steps; ++j, ++i) {
            const double x = in[i];
            const double cn = 0.5 - s;
            const double co = 0.5 + s;
            const double p = cn * tP + co * P;
            double g = 0.0;
            if constexpr (Kind == FirstOrderKind::HighPassGain)
                g = cn * tG + co * G;
            m = m + (x - m) * p;
            out[i] = output(x, m, g);
            const double next = k * s - sPrev;
            sPrev = s;
            s = next;
        }
        st.s = s;
        st.sPrev = sPrev;
        st.left -= steps;
        if (st.left > 0)
            break;
        st.P = st.tP;
        if constexpr (Kind == FirstOrderKind::HighPassGain)
            st.G = st.tG;
        if (st.pending != 0) {
            st.pending = 0;
            st.tP = st.pP;
            st.tG = st.pG;
            resetOscillator(st);
        }
    }

    const double P = st.P, G = st.G;
    for (; i < count; ++i) {
        const double x = in[i];
        m = m + (x - m) * P;
        out[i] = output(x, m, G);
    }
    st.m = m;
}

} // namespace

void DCDAW_fltbiqi(const CDCDAWSchedule& schedule)
{
    auto& st = *reinterpret_cast<CDCDAWBiquadState*>(schedule.data[0]);
    const double* c = schedule.data[1];
    st.b0 = c[0];
    st.b1 = c[1];
    st.b2 = c[2];
    st.A1 = -c[3];
    st.A2 = -c[4];
    st.w1 = st.w2 = 0.0;
    st.left = 0;
    st.pending = 0;
    st.length = glideLength(BiquadGlideSeconds, schedule.value);
}

void DCDAW_fltbiqu(const CDCDAWSchedule& schedule)
{
    auto& st = *reinterpret_cast<CDCDAWBiquadState*>(schedule.data[0]);
    const double* c = schedule.data[1];
    if (st.left > 0) {
        st.pb0 = c[0];
        st.pb1 = c[1];
        st.pb2 = c[2];
        st.pA1 = -c[3];
        st.pA2 = -c[4];
        st.pending = 1;
        return;
    }
    st.tb0 = c[0];
    st.tb1 = c[1];
    st.tb2 = c[2];
    st.tA1 = -c[3];
    st.tA2 = -c[4];
    if (st.length < 1) {
        st.b0 = st.tb0;
        st.b1 = st.tb1;
        st.b2 = st.tb2;
        st.A1 = st.tA1;
        st.A2 = st.tA2;
        return;
    }
    st.o1 = st.w1;
    st.o2 = st.w2;
    resetOscillator(st);
}

void DCDAW_fltbiqcommon(const CDCDAWSchedule& schedule) { biquadProcess<NumCommon>(schedule); }
void DCDAW_fltbiqlp(const CDCDAWSchedule& schedule) { biquadProcess<NumLP>(schedule); }
void DCDAW_fltbiqhp(const CDCDAWSchedule& schedule) { biquadProcess<NumHP>(schedule); }
void DCDAW_fltbiqbp(const CDCDAWSchedule& schedule) { biquadProcess<NumBP>(schedule); }
void DCDAW_fltbiqnotch(const CDCDAWSchedule& schedule) { biquadProcess<NumNotch>(schedule); }

void DCDAW_fltlphp1i(const CDCDAWSchedule& schedule)
{
    auto& st = *reinterpret_cast<CDCDAWFirstOrderState*>(schedule.data[0]);
    const double* c = schedule.data[1];
    st.P = 1.0 + c[2];
    st.G = c[1] / c[2];
    st.m = 0.0;
    st.left = 0;
    st.pending = 0;
    st.length = glideLength(FirstOrderGlideSeconds, schedule.value);
}

void DCDAW_fltlphp1u(const CDCDAWSchedule& schedule)
{
    auto& st = *reinterpret_cast<CDCDAWFirstOrderState*>(schedule.data[0]);
    const double* c = schedule.data[1];
    const double P = 1.0 + c[2];
    const double G = c[1] / c[2];
    if (st.left > 0) {
        st.pP = P;
        st.pG = G;
        st.pending = 1;
        return;
    }
    st.tP = P;
    st.tG = G;
    if (st.length < 1) {
        st.P = P;
        st.G = G;
        return;
    }
    resetOscillator(st);
}

void DCDAW_fltlp1(const CDCDAWSchedule& schedule) { firstOrderProcess<FirstOrderKind::LowPass>(schedule); }
void DCDAW_flthp1(const CDCDAWSchedule& schedule) { firstOrderProcess<FirstOrderKind::HighPass>(schedule); }
void DCDAW_flthp1g(const CDCDAWSchedule& schedule) { firstOrderProcess<FirstOrderKind::HighPassGain>(schedule); }

const CDCDAWFunction DCFunc_DCDAW_fltbiqi = {&DCDAW_fltbiqi, 2, 1, "DCDAW_fltbiqi"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqu = {&DCDAW_fltbiqu, 2, 1, "DCDAW_fltbiqu"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqcommon = {&DCDAW_fltbiqcommon, 3, 3, "DCDAW_fltbiqcommon"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqi2 = {&DCDAW_fltbiqi, 2, 1, "DCDAW_fltbiqi"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqu2 = {&DCDAW_fltbiqu, 2, 1, "DCDAW_fltbiqu"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqcommon2 = {&DCDAW_fltbiqcommon, 3, 3, "DCDAW_fltbiqcommon"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqlp = {&DCDAW_fltbiqlp, 3, 3, "DCDAW_fltbiqlp"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqhp = {&DCDAW_fltbiqhp, 3, 3, "DCDAW_fltbiqhp"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqbp = {&DCDAW_fltbiqbp, 3, 3, "DCDAW_fltbiqbp"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqnotch = {&DCDAW_fltbiqnotch, 3, 3, "DCDAW_fltbiqnotch"};
const CDCDAWFunction DCFunc_DCDAW_fltlphp1i = {&DCDAW_fltlphp1i, 2, 1, "DCDAW_fltlphp1i"};
const CDCDAWFunction DCFunc_DCDAW_fltlphp1u = {&DCDAW_fltlphp1u, 2, 1, "DCDAW_fltlphp1u"};
const CDCDAWFunction DCFunc_DCDAW_fltlp1 = {&DCDAW_fltlp1, 3, 3, "DCDAW_fltlp1"};
const CDCDAWFunction DCFunc_DCDAW_flthp1 = {&DCDAW_flthp1, 3, 3, "DCDAW_flthp1"};
const CDCDAWFunction DCFunc_DCDAW_flthp1g = {&DCDAW_flthp1g, 3, 3, "DCDAW_flthp1g"};

} // namespace lumo
