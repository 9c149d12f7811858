#include "CDSPBlockConvolver.h"

#include "CDSPFIRFilter.h"
#include "CDSPFIRFilterCache.h"
#include "CDSPRealFFTKeeper.h"
#include "SimdLevel.h"
#include "SimdVec.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace q4s {

namespace {

// log2 of a power of two, or -1.
int log2Of(int v)
{
    if (v < 1 || (v & (v - 1)) != 0) {
        return -1;
    }
    int l = 0;
    while ((1 << l) < v) {
        l++;
    }
    return l;
}

// The work between the two transforms of a block: a holds the forward transform of the
// block's new samples at the input rate (n >> upLog2 values); afterwards it holds the
// spectrum to inverse-transform at the output rate (n >> downLog2 values). k is the kernel's
// real spectrum (one value per even slot). Element by element, W values at a time.
template<int W>
Q4S_SIMD_INLINE void filterSpectrum(double* a, const double* k, int n, int upLog2, int downLog2)
{
    using Vd = simd::Vd<W>;
    const int outLen = n >> downLog2;
    int end = outLen; // the values from 2 on that are left to multiply
    if (upLog2 > 0) {
        // Spectrum of the zero-stuffed block: the input spectrum repeated, the first copy
        // mirrored and conjugated around len. The mirrored copy is multiplied by the kernel
        // as it is written; it is read from the first copy, which is multiplied after it.
        const int len = n >> upLog2;
        const bool single = 2 * len == n; // one mirrored copy and nothing repeated
        int j = 1;
        for (; j + W / 2 <= len / 2; j += W / 2) {
            // a[len + 2j'] = a[len - 2j'], a[len + 2j' + 1] = -a[len - 2j' + 1], j' = j ... j + W/2 - 1
            const Vd mirrored = simd::negateOdd<W>(simd::reversePairs<W>(simd::load<W>(a + len - 2 * (j + W / 2 - 1))));
            simd::store<W>(a + len + 2 * j,
                single ? mirrored * simd::dupEven<W>(simd::load<W>(k + len + 2 * j)) : mirrored);
        }
        for (; j < len / 2; j++) {
            a[len + 2 * j] = a[len - 2 * j];
            a[len + 2 * j + 1] = -a[len - 2 * j + 1];
            if (single) {
                a[len + 2 * j] *= k[len + 2 * j];
                a[len + 2 * j + 1] *= k[len + 2 * j];
            }
        }
        a[len] = a[1];
        a[len + 1] = 0.0;
        a[1] = a[0];
        for (int m = 2 * len; m < n; m *= 2) {
            std::memcpy(a + m, a, sizeof(double) * m);
            a[m + 1] = 0.0;
        }
        if (single) {
            // Only the first copy and the two values around len are left to multiply.
            a[len] *= k[len];
            a[len + 1] *= k[len];
            end = len;
        }
    }

    // The kernel spectrum is real: one multiplication per value.
    a[0] *= k[0];
    a[1] = downLog2 > 0 ? a[outLen] * k[outLen] : a[1] * k[1];
    int i = 2;
    for (; i + W <= end; i += W) {
        simd::store<W>(a + i, simd::load<W>(a + i) * simd::dupEven<W>(simd::load<W>(k + i)));
    }
    for (; i < end; i += 2) {
        a[i] *= k[i];
        a[i + 1] *= k[i];
    }
}

void filterSpectrumSse2(double* a, const double* k, int n, int upLog2, int downLog2)
{
    filterSpectrum<2>(a, k, n, upLog2, downLog2);
}

[[gnu::target("avx2")]] void filterSpectrumAvx2(double* a, const double* k, int n, int upLog2, int downLog2)
{
    filterSpectrum<4>(a, k, n, upLog2, downLog2);
}

[[gnu::target("avx512f")]] void filterSpectrumAvx512(double* a, const double* k, int n, int upLog2, int downLog2)
{
    filterSpectrum<8>(a, k, n, upLog2, downLog2);
}

} // namespace

CDSPBlockConvolver::CDSPBlockConvolver(CDSPFIRFilter* aFilter, int aUpFactor, int aDownFactor,
    double prevLatencyFrac, bool aConsumeLatency)
    : filter(aFilter), upFactor(aUpFactor), downFactor(aDownFactor), consumeLatency(aConsumeLatency)
{
    upLog2 = log2Of(upFactor);
    downLog2 = log2Of(downFactor);
    // Only the swallowing form is provided; factors are powers of two, one of them 1.
    if (filter == nullptr || filter->kernelSpectrum.get() == nullptr || !consumeLatency || upLog2 < 0
        || downLog2 < 0 || (upLog2 > 0 && downLog2 > 0) || !std::isfinite(prevLatencyFrac)) {
        upLog2 = downLog2 = 0;
        return;
    }
    const int n = 2 << filter->kernelBits;
    const int inOrder = filter->kernelBits + 1 - upLog2;
    const int outOrder = filter->kernelBits + 1 - downLog2;
    if (inOrder < 1 || outOrder < 1) {
        return;
    }
    transformLen = n;
    historyLen = (filter->kernelLen - 1) / upFactor;
    hopLen = n - upFactor * historyLen;

    const double x = prevLatencyFrac * upFactor + filter->latencyFrac;
    const double xi = std::trunc(x);
    latencyFrac = (x - xi) / downFactor;
    latency = static_cast<int>(xi) + hopLen + filter->latency;
    centreOffset = filter->latency;
    // The decimated block holds every downFactor-th position, and swallowing exactly
    // `latency` positions lands the first kept output on input position 0 whatever the
    // parity of the latency, so no zeros need to be placed ahead of the input.
    alignZeros = 0;

    fftInKeeper.assign(new CDSPRealFFTKeeper(inOrder));
    if (fftInKeeper.get() == nullptr || fftInKeeper->get() == nullptr) {
        return;
    }
    if (outOrder != inOrder) {
        fftOutKeeper.assign(new CDSPRealFFTKeeper(outOrder));
        if (fftOutKeeper.get() == nullptr || fftOutKeeper->get() == nullptr) {
            return;
        }
        fftOut = fftOutKeeper.get();
    } else {
        fftOut = fftInKeeper.get();
    }

    if (!workArea.alloc(2 * n + historyLen)) {
        return;
    }
    fillBlock = workArea;
    readyBlock = fillBlock + n;
    historyBuf = fillBlock + 2 * n;
    valid = true;
    clear();
}

CDSPBlockConvolver::~CDSPBlockConvolver()
{
    CDSPFIRFilterCache::releaseFilter(filter);
    workArea.free();
    fftOutKeeper.reset();
    fftInKeeper.reset();
}

int CDSPBlockConvolver::getInLenBeforeOutStart(int nextInLen) const
{
    return (hopLen + nextInLen * downFactor - alignZeros) / upFactor;
}

int CDSPBlockConvolver::getMaxOutLen(int maxInLen) const
{
    return (maxInLen * upFactor + alignZeros + downFactor - 1) / downFactor;
}

void CDSPBlockConvolver::clear()
{
    if (!valid) {
        return;
    }
    std::memset(workArea.get(), 0, sizeof(double) * workArea.getCount());
    fillBlock = workArea;
    readyBlock = fillBlock + transformLen;
    swallowRemaining = latency;
    fillRemaining = hopLen - alignZeros;
}

void CDSPBlockConvolver::emit(const double* p, double*& op, int count, int& outCount, CDSPSampleSink* sink)
{
    const int w = sink != nullptr ? sink->take(p, count, op) : count;
    if (sink == nullptr) {
        std::memcpy(op, p, sizeof(double) * count);
    }
    op += w;
    outCount += w;
}

void CDSPBlockConvolver::emitRange(int offs, double*& op, int count, int& outCount, CDSPSampleSink* sink)
{
    if (swallowRemaining > 0) {
        const int s = count < swallowRemaining ? count : swallowRemaining;
        swallowRemaining -= s;
        offs += s;
        count -= s;
        if (count <= 0) {
            return;
        }
    }
    if (downLog2 > 0) {
        const int raise = (-offs) & (downFactor - 1);
        offs += raise;
        count -= raise;
        if (count <= 0) {
            return;
        }
        emit(readyBlock + (offs >> downLog2), op, (count + downFactor - 1) >> downLog2, outCount, sink);
    } else {
        emit(readyBlock + offs, op, count, outCount, sink);
    }
}

void CDSPBlockConvolver::copyToOutput(int offs, double*& op, int count, int& outCount, CDSPSampleSink* sink)
{
    if (offs < 0) {
        // The block is circular: negative positions lie at its end.
        if (offs + count <= 0) {
            emitRange(offs + transformLen, op, count, outCount, sink);
        } else {
            emitRange(offs + transformLen, op, -offs, outCount, sink);
            emitRange(0, op, count + offs, outCount, sink);
        }
    } else {
        emitRange(offs, op, count, outCount, sink);
    }
}

int CDSPBlockConvolver::process(double* ip, int inLen, double*& op)
{
    return run(ip, inLen, op, nullptr);
}

int CDSPBlockConvolver::processInto(double* ip, int inLen, CDSPSampleSink& sink, double* op)
{
    return run(ip, inLen, op, &sink);
}

int CDSPBlockConvolver::run(double* ip, int inLen, double* op, CDSPSampleSink* sink)
{
    if (!valid || inLen <= 0) {
        return 0;
    }
    double* out = op;
    int outCount = 0;
    int l = inLen * upFactor;
    const int n = transformLen;

    while (l > 0) {
        const int pos = hopLen - fillRemaining;
        if (l < fillRemaining) {
            std::memcpy(fillBlock + (pos >> upLog2), ip, sizeof(double) * (l >> upLog2));
            fillRemaining -= l;
            copyToOutput(pos - centreOffset, out, l, outCount, sink);
            break;
        }
        const int b = fillRemaining;
        l -= b;
        fillRemaining = hopLen;
        const int bIn = b >> upLog2;
        std::memcpy(fillBlock + (pos >> upLog2), ip, sizeof(double) * bIn);
        ip += bIn;

        // New samples, then the previous block's last samples, which stand circularly for
        // the positions just before the block.
        const int newCount = hopLen >> upLog2;
        std::memcpy(fillBlock + newCount, historyBuf, sizeof(double) * historyLen);
        std::memcpy(historyBuf, fillBlock + newCount - historyLen, sizeof(double) * historyLen);

        double* a = fillBlock;
        fftInKeeper->get()->forward(a);

        simdKernel(filterSpectrumSse2, filterSpectrumAvx2, filterSpectrumAvx512)(a, filter->kernelSpectrum, n,
            upLog2, downLog2);
        fftOut->get()->inverse(a);

        copyToOutput(pos - centreOffset, out, b, outCount, sink);
        std::swap(fillBlock, readyBlock);
    }
    return outCount;
}

} // namespace q4s
