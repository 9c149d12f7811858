#include "CDSPResampler.h"

#include "CDSPFIRFilterCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace q4s {

template<class TInterp>
CDSPResampler<TInterp>::CDSPResampler(double srcRate, double dstRate, int aMaxInLen, double transBand,
    double stopAtten, EDSPFilterPhaseResponse phase, bool usePow2Stages)
    : maxInLen(aMaxInLen)
{
    // Every refusal happens here, before anything is designed: a rate of 0 or a
    // non-finite rate would divide by zero, and extreme ratios would need more stages
    // than the chain holds.
    if (!std::isfinite(srcRate) || !std::isfinite(dstRate) || !(srcRate > 0.0) || !(dstRate > 0.0)
        || aMaxInLen < 1 || aMaxInLen > MaxInLenLimit || !(transBand >= MinTransBand)
        || !(transBand <= MaxTransBand) || !(stopAtten >= MinStopAtten) || !(stopAtten <= MaxStopAtten)
        || dstRate > srcRate * MaxUpRatio || srcRate >= dstRate * MaxDownRatio) {
        return;
    }
    if (srcRate == dstRate) {
        valid = true;
        return;
    }

    int runningMax = maxInLen;

    if (2.0 * dstRate > srcRate) {
        // Interpolation, or decimation by less than two: double the rate first.
        const double norm = dstRate > srcRate ? 0.5 : 0.5 * dstRate / srcRate;
        if (!addStage(norm, transBand, stopAtten, phase, 2.0, 2, 1, runningMax)) {
            return;
        }
        int k = 0;
        for (int t = 1; t <= MaxStages + 1; t++) {
            const double r = std::ldexp(srcRate, t);
            if (r == dstRate) {
                k = t;
                break;
            }
            if (r > dstRate) {
                break;
            }
        }
        if (usePow2Stages && k > 0) {
            if (k > MaxStages) {
                return;
            }
            for (int i = 1; i < k; i++) {
                if (!addStage(0.5, i == 1 ? 34.0 : 45.0, stopAtten, phase, 2.0, 2, 1, runningMax)) {
                    return;
                }
            }
            // Stage i writes into stageOutBufs[i mod 2]: each array is sized for the last
            // (longest) output written into it.
            for (int p = 0; p < 2; p++) {
                int last = stageCount - 1;
                if ((last & 1) != p) {
                    last--;
                }
                if (last < 0) {
                    continue;
                }
                int len = maxInLen;
                for (int i = 0; i <= last; i++) {
                    len = convStages[i]->getMaxOutLen(len);
                }
                if (!stageOutBufs[p].alloc(len)) {
                    return;
                }
            }
            valid = true;
            return;
        }
        if (!stageOutBufs[0].alloc(runningMax)) {
            return;
        }
        interp.assign(new TInterp(2.0 * srcRate, dstRate, convStages[0]->getLatencyFrac()));
    } else {
        // Decimation by two or more: half-band stages with wide transition bands first,
        // then the one sharp stage at the lowest possible rate.
        double f = 1.0;
        while (srcRate >= 4.0 * dstRate * f) {
            f *= 2.0;
            const double tb = srcRate >= 4.0 * dstRate * f ? 45.0 : 34.0;
            if (!addStage(0.5, tb, stopAtten, phase, 1.0, 1, 2, runningMax)) {
                return;
            }
        }
        const double norm = f * dstRate / srcRate;
        const int d = usePow2Stages && norm == 0.5 ? 2 : 1;
        if (!addStage(norm, transBand, stopAtten, phase, 1.0, 1, d, runningMax)) {
            return;
        }
        if (d == 2) {
            valid = true;
            return;
        }
        interp.assign(new TInterp(srcRate / f, dstRate, convStages[stageCount - 1]->getLatencyFrac()));
    }

    if (interp.get() == nullptr) {
        return;
    }
    const int m = interp->getMaxOutLen(runningMax);
    if (stageOutBufs[0].get() != nullptr && m <= stageOutBufs[0].getCount()) {
        interpTarget = stageOutBufs[0];
    } else if (m <= maxInLen) {
        interpTarget = nullptr;
    } else {
        if (!interpOwnBuf.alloc(m)) {
            return;
        }
        interpTarget = interpOwnBuf;
    }
    valid = true;
}

template<class TInterp>
CDSPResampler<TInterp>::~CDSPResampler()
{
    interpOwnBuf.free();
    stageOutBufs[0].free();
    stageOutBufs[1].free();
    interp.reset();
    for (int i = MaxStages - 1; i >= 0; i--) {
        convStages[i].reset();
    }
}

template<class TInterp>
bool CDSPResampler<TInterp>::addStage(double normFreq, double transBand, double stopAtten,
    EDSPFilterPhaseResponse phase, double gain, int up, int down, int& runningMax)
{
    if (stageCount >= MaxStages) {
        return false;
    }
    CDSPFIRFilter* filter = CDSPFIRFilterCache::getLPFilter(normFreq, transBand, stopAtten, phase, gain);
    if (filter == nullptr) {
        return false;
    }
    const double prevFrac = stageCount > 0 ? convStages[stageCount - 1]->getLatencyFrac() : 0.0;
    CDSPBlockConvolver* conv = new CDSPBlockConvolver(filter, up, down, prevFrac, true);
    if (conv == nullptr) {
        CDSPFIRFilterCache::releaseFilter(filter);
        return false;
    }
    convStages[stageCount].assign(conv);
    stageCount++;
    if (!conv->isValid()) {
        return false;
    }
    runningMax = conv->getMaxOutLen(runningMax);
    return true;
}

template<class TInterp>
int CDSPResampler<TInterp>::getInLenBeforeOutStart(int nextInLen) const
{
    int v = interp.get() != nullptr ? interp->getInLenBeforeOutStart(nextInLen) : 0;
    for (int i = stageCount - 1; i >= 0; i--) {
        v = convStages[i]->getInLenBeforeOutStart(v);
    }
    return v;
}

template<class TInterp>
void CDSPResampler<TInterp>::clear()
{
    for (int i = 0; i < stageCount; i++) {
        convStages[i]->clear();
    }
    if (interp.get() != nullptr) {
        interp->clear();
    }
}

template<class TInterp>
int CDSPResampler<TInterp>::process(double* ip, int l, double*& op)
{
    op = ip;
    if (!valid || l <= 0 || l > maxInLen) {
        return 0;
    }
    return run(ip, l, op, nullptr);
}

template<class TInterp>
int CDSPResampler<TInterp>::run(double* ip, int l, double*& op, double* dest)
{
    double* cur = ip;
    const int last = stageCount - 1;
    for (int i = 0; i < stageCount; i++) {
        if (i == last && interp.get() != nullptr) {
            // The interpolator takes the last convolver's output from its block directly.
            op = dest != nullptr ? dest : interpTarget != nullptr ? interpTarget : ip;
            const int w = convStages[i]->processInto(cur, l, *interp, op);
            interp->closeCall();
            return w;
        }
        double* out = i == last && dest != nullptr ? dest
            : stageOutBufs[i & 1].get() != nullptr ? stageOutBufs[i & 1].get()
                                                  : ip;
        l = convStages[i]->process(cur, l, out);
        cur = out;
    }
    op = cur;
    return l;
}

namespace {

// A long signal lies mostly outside the caches, and the processor's own prefetch stops at
// every page: the next chunk is asked for while this one is worked on.
void prefetchChunk(const double* p, int count)
{
    constexpr int LineDoubles = 64 / sizeof(double);
    for (int i = 0; i < count; i += LineDoubles) {
        __builtin_prefetch(p + i, 0, 2);
    }
}

} // namespace

template<class TInterp>
bool CDSPResampler<TInterp>::oneshot(int aMaxInLen, double* ip, int ipLen, double* op, int opLen)
{
    if (op == nullptr || opLen < 1) {
        return false; // nothing to deliver is no usable result either
    }
    if (!valid || aMaxInLen < 1 || ipLen < 0 || (ipLen > 0 && ip == nullptr)) {
        std::memset(op, 0, sizeof(double) * static_cast<std::size_t>(opLen));
        return false;
    }
    const int chunk = aMaxInLen < maxInLen ? aMaxInLen : maxInLen;
    CFixedBuffer<double> zeros;
    if (!zeros.alloc(chunk)) {
        std::memset(op, 0, sizeof(double) * static_cast<std::size_t>(opLen));
        return false;
    }

    // The most one call of chunk samples can put out.
    int callOutMax = chunk;
    for (int i = 0; i < stageCount; i++) {
        callOutMax = convStages[i]->getMaxOutLen(callOutMax);
    }
    if (interp.get() != nullptr) {
        callOutMax = interp->getMaxOutLen(callOutMax);
    }

    while (opLen > 0) {
        double* out = nullptr;
        int w;
        // While the rest of op can hold a whole call's output, the chain writes there itself.
        double* dest = opLen >= callOutMax ? op : nullptr;
        if (ipLen > 0) {
            const int c = ipLen < chunk ? ipLen : chunk;
            prefetchChunk(ip + c, ipLen - c < chunk ? ipLen - c : chunk);
            w = run(ip, c, out, dest);
            ip += c;
            ipLen -= c;
        } else {
            // Decimating chains write into their input array: clear it before every use.
            std::memset(zeros.get(), 0, sizeof(double) * chunk);
            w = run(zeros, chunk, out, dest);
        }
        const int c = w < opLen ? w : opLen;
        if (out != op) {
            std::memcpy(op, out, sizeof(double) * c);
        }
        op += c;
        opLen -= c;
    }
    clear();
    return true;
}

template class CDSPResampler<CDSPFracInterpolator<18, 137>>;

} // namespace q4s
