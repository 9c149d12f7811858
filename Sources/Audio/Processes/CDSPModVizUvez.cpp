#include "CDSPModVizUvez.h"

#include "DSPOnePole.h"
#include "DSPSaturationCurve.h"

#include <cmath>

namespace lumo {

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr int ControlPoints = 6;
constexpr int ProbeAmplitudes = 6;

} // namespace

void CDSPModVizUvez::applySlots(const double* v, double fs)
{
    drive = v[0];
    hardness1 = v[1];
    hardness2 = v[2];
    hardnessN = v[3];
    bias1 = v[4];
    lpFreq = v[5];
    xhpFreq = v[6];
    xlpFreq = v[7];
    xGain = v[8];
    solo = v[9] >= 0.5;
    outGainCorr = v[10];

    const double radPerHz = TwoPi / fs;
    kD = DSP_onePoleCoeff(10.0 * radPerHz);
    kL = lpFreq > 21000.0 ? 1.0 : DSP_onePoleCoeff(lpFreq * radPerHz);
    kH = DSP_onePoleCoeff(xhpFreq * radPerHz);
    kX = DSP_onePoleCoeff(xlpFreq * radPerHz);

    biasEnd = DSP_saturationBiasEnd(bias1, hardness1, hardness2);
    biasSpan = biasEnd - bias1;
    hardSpan = hardness2 - hardness1;
    negComplement = 1.0 - hardnessN;
    stageDrive = DSP_saturationStageDrive(drive);

    // The gain that brings probes of six amplitudes, around six operating points along the control
    // range, back to their own RMS level; negative, so that three stages invert the inverted input
    // back into phase.
    const double w = stageDrive;
    double sum = 0.0;
    for (int i = 0; i < ControlPoints; ++i) {
        const double t = static_cast<double>(i) / 5.0;
        const double b = t * (biasEnd - bias1) + bias1;
        const double h = hardSpan * t + hardness1;
        const double m = DSP_saturationCurve(b, h, negComplement);
        for (int j = 0; j < ProbeAmplitudes; ++j) {
            const double a = static_cast<double>(j) * 0.6 / 5.0 + 0.05;
            const double up = a / (DSP_saturationCurve(w * a + b, h, negComplement) - m);
            const double down = a / (DSP_saturationCurve(-a * w + b, h, negComplement) - m);
            sum += up * up;
            sum += down * down;
        }
    }
    double m = -std::sqrt(sum / 72.0);
    if (w > 1.0)
        m *= std::exp(std::log(w) * outGainCorr);
    makeup = m >= -MaxMakeupGain ? m : -MaxMakeupGain; // NaN too
    clear();
}

void CDSPModVizUvez::clear()
{
    restValue = DSP_saturationCurve(bias1 + 0.5 * biasSpan, hardness1 + 0.5 * hardSpan, negComplement);
    for (CStage& s : stages) {
        s = CStage();
        s.a = restValue;
    }
}

template <bool Factor, bool Solo>
void CDSPModVizUvez::run(const double* in, const double* factor, double* out, int count)
{
    const double w = stageDrive, b1 = bias1, db = biasSpan, h1 = hardness1, dh = hardSpan, nc = negComplement;
    const double m = makeup, kd = kD, kl = kL, kx = kX, kh = kH, xg = xGain;
    CStage s1 = stages[0], s2 = stages[1], s3 = stages[2];

    // The control value, from the detector's source signal.
    const auto detect = [=](CStage& s, double source) {
        s.p = (source - s.p) * kh + s.p;
        s.q = ((source - s.p) - s.q) * kx + s.q;
        s.r = (DSP_softClip(xg * s.q) - s.r) * kx + s.r;
        return s.r * 0.5 + 0.5;
    };
    // Clips input v at control e; returns the scaled output before any factor.
    const auto shape = [=](CStage& s, double v, double e) {
        const double y = DSP_saturationCurve(v * w + b1 + e * db, dh * e + h1, nc);
        s.a = (y - s.a) * kd + s.a;
        s.b = ((y - s.a) - s.b) * kl + s.b;
        return s.b * m;
    };

    for (int i = 0; i < count; ++i) {
        // The detectors read the previous sample's outputs: stage 1 that of stage 2, stages 2 and
        // 3 that of stage 3.
        const double e1 = detect(s1, s2.o);
        s1.o = shape(s1, 0.0 - in[i], e1);
        const double e2 = detect(s2, s3.o);
        s2.o = shape(s2, s1.o, e2);
        const double e3 = detect(s3, s3.o);
        const double o3 = shape(s3, s2.o, e3);
        if constexpr (Factor)
            s3.o = factor[i] * o3;
        else
            s3.o = o3;
        out[i] = Solo ? e3 - 0.5 : s3.o;
    }
    stages[0] = s1;
    stages[1] = s2;
    stages[2] = s3;
}

void CDSPModVizUvez::process(const double* in, const double* factor, double* out, int count)
{
    if (count <= 0)
        return;
    if (factor != nullptr) {
        if (solo)
            run<true, true>(in, factor, out, count);
        else
            run<true, false>(in, factor, out, count);
    } else {
        if (solo)
            run<false, true>(in, factor, out, count);
        else
            run<false, false>(in, factor, out, count);
    }
}

} // namespace lumo
