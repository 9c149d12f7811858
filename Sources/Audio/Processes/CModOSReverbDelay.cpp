/*
 * Damps the signal inside each feedback delay line and runs groups of such lines in one loop.
 * Input plus fed-back tap passes a one-pole low-pass, and a second one-pole of the result is
 * subtracted, leaving the band between the two damping frequencies. setDamping supplies the
 * coefficients; after its first call, new ones normally come in through a cosine fade that damp
 * advances sample by sample. The scalar paths and processGroup share lpState and hpState, so a
 * line can move between them from one sub-block to the next. processGroup takes only lines for
 * which isSteady holds.
 */
#include "CModOSReverbDelay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumo {

double CModOSReverbDelay::onePoleCoef(double frequency, double rate)
{
    // Solves the one-pole y += a (x - y) for the a that puts its half-power point at frequency. At
    // a quarter of the rate the cosine is 0, c is 2 and a = -1 + 1.732 = 0.732; at frequency 0, a
    // is 0.
    const double c = 2.0 - std::cos(2.0 * std::numbers::pi * frequency / rate);
    return 1.0 - c + std::sqrt(c * c - 1.0);
}

void CModOSReverbDelay::setDamping(double loFreq, double hiFreq, double rate)
{
    dampHiFreq = hiFreq;
    dampLoFreq = loFreq;
    const double lp = onePoleCoef(hiFreq, rate);
    const double hp = onePoleCoef(loFreq, rate);
    // The first call has nothing to fade from, so its values apply at once. It also fixes the fade
    // length, 720 samples at 48 kHz.
    if (!coefsReady) {
        lpCoef = lp;
        hpCoef = hp;
        lpState = 0.0;
        hpState = 0.0;
        coefFadeLen = static_cast<int>(std::round(0.015 * rate));
        coefFadeLeft = 0;
        coefQueued = false;
        coefsReady = true;
        return;
    }
    // A running fade is left to finish: the new target waits, and a later call overwrites it, so
    // only the latest is faded to next.
    if (coefFadeLeft > 0) {
        lpQueued = lp;
        hpQueued = hp;
        coefQueued = true;
        return;
    }
    // startFade divides by the fade length, so a length of 0 has to switch at once.
    if (coefFadeLen < 1) {
        lpCoef = lp;
        hpCoef = hp;
        return;
    }
    lpOld = lpCoef;
    hpOld = hpCoef;
    lpNew = lp;
    hpNew = hp;
    startFade();
}

void CModOSReverbDelay::startFade()
{
    // fadeS follows 0.5 cos(pi i / coefFadeLen) by the recurrence next = 2c x current - previous,
    // which saves a cosine per sample. It starts at 0.5, with the value for i = -1 as the previous
    // one, and nears -0.5 at the end.
    const double c = std::cos(std::numbers::pi / coefFadeLen);
    coefFadeLeft = coefFadeLen;
    fadeS = 0.5;
    fadeSPrevious = 0.5 * c;
    fadeK = 2.0 * c;
}

void CModOSReverbDelay::clearDamping()
{
    lpState = 0.0;
    hpState = 0.0;
    // A fade in progress is cut short at its final target, the queued one if there is one.
    if (coefFadeLeft > 0) {
        lpCoef = coefQueued ? lpQueued : lpNew;
        hpCoef = coefQueued ? hpQueued : hpNew;
        coefFadeLeft = 0;
        coefQueued = false;
    }
}

void CModOSReverbDelay::processFeedback(double feedback, const double* src, const double* tap, double* out, int count)
{
    // The tap may read what this call stores (a loop shorter than the chunk): each sample is
    // formed only once the ones before it are stored.
    if (coefFadeLeft > 0) {
        for (int i = 0; i < count; ++i) {
            const double x = src[i] + feedback * tap[i];
            damp(&x, out + i, 1);
        }
        return;
    }
    double lp = lpState;
    double hp = hpState;
    const double a1 = lpCoef;
    const double a2 = hpCoef;
    for (int i = 0; i < count; ++i) {
        const double x = src[i] + feedback * tap[i];
        lp += a1 * (x - lp);
        hp += a2 * (lp - hp);
        out[i] = lp - hp;
    }
    lpState = lp;
    hpState = hp;
}

void CModOSReverbDelay::processFeedbackInline(const double* src, double* out, int count)
{
    for (int i = 0; i < count; ++i) {
        // out[i] holds the other addend on entry and is read here before damp overwrites it.
        const double x = src[i] + out[i];
        damp(&x, out + i, 1);
    }
}

void CModOSReverbDelay::damp(const double* x, double* out, int count)
{
    int i = 0;
    while (i < count && coefFadeLeft > 0) {
        // The two weights add up to 1: fadeS at 0.5 takes only the old coefficient, at 0 half of
        // each.
        const double a1 = (0.5 - fadeS) * lpNew + (0.5 + fadeS) * lpOld;
        const double a2 = (0.5 - fadeS) * hpNew + (0.5 + fadeS) * hpOld;
        lpState += a1 * (x[i] - lpState);
        hpState += a2 * (lpState - hpState);
        out[i] = lpState - hpState;
        const double next = fadeK * fadeS - fadeSPrevious;
        fadeSPrevious = fadeS;
        fadeS = next;
        ++i;
        if (--coefFadeLeft == 0) {
            // A queued target starts its fade from the one just reached, so the coefficients do
            // not jump, and the loop carries on with it in this same call.
            if (coefQueued) {
                lpOld = lpNew;
                hpOld = hpNew;
                lpNew = lpQueued;
                hpNew = hpQueued;
                coefQueued = false;
                startFade();
            } else {
                lpCoef = lpNew;
                hpCoef = hpNew;
            }
        }
    }
    dampSteady(x + i, out + i, count - i);
}

void CModOSReverbDelay::dampSteady(const double* x, double* out, int count)
{
    double lp = lpState;
    double hp = hpState;
    const double a1 = lpCoef;
    const double a2 = hpCoef;
    for (int i = 0; i < count; ++i) {
        lp += a1 * (x[i] - lp);
        hp += a2 * (lp - hp);
        out[i] = lp - hp;
    }
    lpState = lp;
    hpState = hp;
}

bool CModOSReverbDelay::isSteady()
{
    // processGroup reads each tap at a single delay and holds the coefficients fixed for the call,
    // so a tap crossfade or a coefficient fade rules a line out.
    return slotCount > 0 && isFeedbackMode() && !primeWithFirstInput && coefFadeLeft == 0
        && !outputTap().isCrossfading() && !feedbackTap().isCrossfading();
}

// The chunks end where any line's write block or tap block ends, so that each line reads and
// writes straight arrays, as its own process() does in chunks of its own.
template <int G>
void CModOSReverbDelay::processGroup(CModOSReverbDelay* const* lines, const double* const* src, const double* gain,
                                     double* const* sum, bool assign, int count)
{
    static_assert(G % 2 == 0, "lines go in pairs");
    constexpr int P = G / 2;
    // Two lines to a vector, channel 0 in lane 0: each lane's arithmetic is the scalar one,
    // operation for operation.
    typedef double Pair __attribute__((vector_size(16)));
    int outDelay[G], fbDelay[G];
    Pair fb[P], lp[P], hp[P], a1[P], a2[P], k[P];
    for (int g = 0; g < G; ++g) {
        CModOSReverbDelay& line = *lines[g];
        line.fresh = false;
        outDelay[g] = line.outputTap().getDelay();
        fbDelay[g] = line.feedbackTap().getDelay();
        fb[g / 2][g % 2] = line.feedbackTap().getFeedback();
        lp[g / 2][g % 2] = line.lpState;
        hp[g / 2][g % 2] = line.hpState;
        a1[g / 2][g % 2] = line.lpCoef;
        a2[g / 2][g % 2] = line.hpCoef;
        k[g / 2][g % 2] = gain[g];
    }
    for (int done = 0; done < count;) {
        int n = std::min(count - done, static_cast<int>(MarginSampleCount));
        for (int g = 0; g < G; ++g) {
            const CModOSReverbDelay& line = *lines[g];
            n = std::min({ n, line.blockLength - line.writeOffset, line.tapRoom(outDelay[g]), line.tapRoom(fbDelay[g]) });
        }
        const double* outTap[G];
        const double* fbTap[G];
        double* w[G];
        for (int g = 0; g < G; ++g) {
            int room;
            outTap[g] = lines[g]->tapPointer(outDelay[g], room);
            fbTap[g] = lines[g]->tapPointer(fbDelay[g], room);
            w[g] = lines[g]->writePointer();
        }
        const double* in0 = src[0] + done;
        const double* in1 = src[1] + done;
        // A loop shorter than the chunk reads what the chunk stores: each sample is stored
        // before the next one's tap is read.
        for (int i = 0; i < n; ++i) {
            const Pair source = { in0[i], in1[i] };
            // Unrolled, so that the states stay in registers rather than passing through memory
            // on every sample.
#pragma GCC unroll 8
            for (int p = 0; p < P; ++p) {
                const Pair tap = { fbTap[2 * p][i], fbTap[2 * p + 1][i] };
                const Pair x = source + fb[p] * tap;
                lp[p] += a1[p] * (x - lp[p]);
                hp[p] += a2[p] * (lp[p] - hp[p]);
                const Pair y = lp[p] - hp[p];
                w[2 * p][i] = y[0];
                w[2 * p + 1][i] = y[1];
            }
        }
        // Each channel's sum stays in a register across the group's lines, added to in line
        // order as one line after another would.
        double* o0 = sum[0] + done;
        double* o1 = sum[1] + done;
        // The output taps are read after the chunk is stored, so a pre-delay shorter than the
        // chunk finds the samples it needs.
        for (int i = 0; i < n; ++i) {
            Pair o = k[0] * Pair{ outTap[0][i], outTap[1][i] };
            if (!assign)
                o = Pair{ o0[i], o1[i] } + o;
#pragma GCC unroll 8
            for (int p = 1; p < P; ++p)
                o += k[p] * Pair{ outTap[2 * p][i], outTap[2 * p + 1][i] };
            o0[i] = o[0];
            o1[i] = o[1];
        }
        for (int g = 0; g < G; ++g)
            lines[g]->advance(n);
        done += n;
    }
    for (int g = 0; g < G; ++g) {
        lines[g]->lpState = lp[g / 2][g % 2];
        lines[g]->hpState = hp[g / 2][g % 2];
    }
}

// The template body lives in this source file, so each group size called from elsewhere has to be
// instantiated here: 2, 4, 6 and 8 lines serve 1 to 4 stages.
template void CModOSReverbDelay::processGroup<2>(CModOSReverbDelay* const*, const double* const*, const double*,
                                                   double* const*, bool, int);
template void CModOSReverbDelay::processGroup<4>(CModOSReverbDelay* const*, const double* const*, const double*,
                                                   double* const*, bool, int);
template void CModOSReverbDelay::processGroup<6>(CModOSReverbDelay* const*, const double* const*, const double*,
                                                   double* const*, bool, int);
template void CModOSReverbDelay::processGroup<8>(CModOSReverbDelay* const*, const double* const*, const double*,
                                                   double* const*, bool, int);

} // namespace lumo
