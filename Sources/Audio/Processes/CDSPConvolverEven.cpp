/*
 * Convolves one or two channels with long impulses without latency. The first taps run as a direct
 * sum in CDSPBruteConvolverEven, the rest in FFT levels whose blocks grow fourfold; the taps
 * covered by the earlier stages make up for a level's own delay of 2.5 blocks. process lets the
 * direct part write the output and the levels add to it. setKernels splits the taps over these
 * stages, and a level takes up its new segments at its next input block boundary or clear. The
 * products of both kinds run through vector routines picked at each call.
 */
#include "CDSPConvolverEven.h"

#include "CSyncKeeperNSC.h"
#include "StaticInitOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace lumo {

// Live convolvers at each phase index, guarded by PreDelaySync: the constructor adds one and the
// destructor takes it away.
int32_t CDSPConvolverEven::PreDelays[PhaseCount] = {};
std::atomic<int> CDSPConvolverEven::ForcedVectorPath{VectorBest};
std::atomic<int> CDSPConvolverEven::FinalLevelSegments{DefaultFinalSegments};

bool CDSPConvolverEven::isVectorPathSupported(int path)
{
    switch (path) {
    case VectorBest:
    case VectorPlain:
        return true;
    case VectorAvx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case VectorAvx512:
        // The AVX-512 routines are compiled for AVX2 and FMA as well, so all three features have
        // to be there.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    default:
        return false;
    }
}
LUMO_STATIC_ORDER(LUMO_ORDER_CONVOLVER_SYNC) CSyncObject CDSPConvolverEven::PreDelaySync;

namespace {

void zero(double* p, int n)
{
    // A negative n cast to size_t would become a huge length; callers pass 0 when there is no rest
    // to fill.
    if (n > 0)
        std::memset(p, 0, static_cast<size_t>(n) * sizeof(double));
}

void copy(double* dst, const double* src, int n)
{
    if (n > 0)
        std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(double));
}

// out[i] = sum over t < len of taps[t] * x[i - t], for i < m; x[-(len - 1)] onward is readable.
// The taps run in the outer loop and the outputs in the inner one, so each output still adds
// its products in the order t = 0, 1, 2, ..., each product fused into its sum. Enough outputs
// are held in registers at once to cover the latency of the fused steps; every version, its
// vector body and its scalar tail, rounds each output identically, so the result does not
// depend on where a chunk boundary falls.
typedef double v4d __attribute__((vector_size(32)));

void directProductsPlain(const double* taps, int len, const double* x, double* out, int m)
{
    int i = 0;
    // Four registers of four outputs each. For i = 16 and t = 3, a0 takes x[13] to x[16], the
    // inputs that tap 3 brings to out[16] to out[19].
    for (; i + 16 <= m; i += 16) {
        v4d a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (int t = 0; t < len; ++t) {
            const v4d tap = { taps[t], taps[t], taps[t], taps[t] };
            const double* src = x + i - t;
            v4d x0, x1, x2, x3;
            std::memcpy(&x0, src, sizeof x0);
            std::memcpy(&x1, src + 4, sizeof x1);
            std::memcpy(&x2, src + 8, sizeof x2);
            std::memcpy(&x3, src + 12, sizeof x3);
            a0 = a0 + tap * x0;
            a1 = a1 + tap * x1;
            a2 = a2 + tap * x2;
            a3 = a3 + tap * x3;
        }
        std::memcpy(out + i, &a0, sizeof a0);
        std::memcpy(out + i + 4, &a1, sizeof a1);
        std::memcpy(out + i + 8, &a2, sizeof a2);
        std::memcpy(out + i + 12, &a3, sizeof a3);
    }
    for (; i < m; ++i) {
        double y = 0.0;
        for (int t = 0; t < len; ++t)
            y = y + taps[t] * x[i - t];
        out[i] = y;
    }
}

__attribute__((target("avx2,fma"))) void directProductsAvx2(const double* taps, int len, const double* x, double* out,
                                                        int m)
{
    int i = 0;
    for (; i + 16 <= m; i += 16) {
        __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        for (int t = 0; t < len; ++t) {
            const __m256d tap = _mm256_broadcast_sd(taps + t);
            const double* src = x + i - t;
            a0 = _mm256_fmadd_pd(tap, _mm256_loadu_pd(src), a0);
            a1 = _mm256_fmadd_pd(tap, _mm256_loadu_pd(src + 4), a1);
            a2 = _mm256_fmadd_pd(tap, _mm256_loadu_pd(src + 8), a2);
            a3 = _mm256_fmadd_pd(tap, _mm256_loadu_pd(src + 12), a3);
        }
        _mm256_storeu_pd(out + i, a0);
        _mm256_storeu_pd(out + i + 4, a1);
        _mm256_storeu_pd(out + i + 8, a2);
        _mm256_storeu_pd(out + i + 12, a3);
    }
    // std::fma rounds once, like the vector step, so an output gets the same value here as in the
    // body above.
    for (; i < m; ++i) {
        double y = 0.0;
        for (int t = 0; t < len; ++t)
            y = std::fma(taps[t], x[i - t], y);
        out[i] = y;
    }
}

__attribute__((target("avx512f,avx2,fma"))) void directProductsAvx512(const double* taps, int len, const double* x, double* out,
                                                       int m)
{
    int i = 0;
    for (; i + 32 <= m; i += 32) {
        __m512d a0 = _mm512_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        for (int t = 0; t < len; ++t) {
            const __m512d tap = _mm512_set1_pd(taps[t]);
            const double* src = x + i - t;
            a0 = _mm512_fmadd_pd(tap, _mm512_loadu_pd(src), a0);
            a1 = _mm512_fmadd_pd(tap, _mm512_loadu_pd(src + 8), a1);
            a2 = _mm512_fmadd_pd(tap, _mm512_loadu_pd(src + 16), a2);
            a3 = _mm512_fmadd_pd(tap, _mm512_loadu_pd(src + 24), a3);
        }
        _mm512_storeu_pd(out + i, a0);
        _mm512_storeu_pd(out + i + 8, a1);
        _mm512_storeu_pd(out + i + 16, a2);
        _mm512_storeu_pd(out + i + 24, a3);
    }
    for (; i < m; i += 8) {
        // With three outputs left the mask is (1 << 3) - 1 = 7. Lanes masked off are neither read
        // nor written, so nothing beyond the end of the line or of out is touched.
        const __mmask8 lanes = m - i >= 8 ? __mmask8(0xFF) : __mmask8((1u << (m - i)) - 1);
        __m512d a = _mm512_setzero_pd();
        for (int t = 0; t < len; ++t)
            a = _mm512_fmadd_pd(_mm512_set1_pd(taps[t]), _mm512_maskz_loadu_pd(lanes, x + i - t), a);
        _mm512_mask_storeu_pd(out + i, lanes, a);
    }
}

// The sums of `count` products on the complex bins [from, to): sums[k] = X_0[k] H_0[k] + ... +
// X_{count-1}[k] H_{count-1}[k], added in that order, each product formed as
// (x.re h.re - x.im h.im, x.re h.im + x.im h.re). The fused versions fuse the x.re terms; every
// version and every tail rounds a bin identically, so the spread of bins over blocks leaves no
// trace, and the sums stay in registers over all the segments.
void segmentSumsPlain(const double* const* spectra, const double* const* segments, int count, double* sums, int from,
                      int to)
{
    for (int k = from; k < to; ++k) {
        double re = 0.0, im = 0.0;
        for (int s = 0; s < count; ++s) {
            const double xr = spectra[s][2 * k], xi = spectra[s][2 * k + 1];
            const double hr = segments[s][2 * k], hi = segments[s][2 * k + 1];
            const double pr = xr * hr - xi * hi;
            const double pi = xr * hi + xi * hr;
            // The first product is assigned, not added to 0.0: 0.0 + -0.0 is +0.0, which would
            // lose a sign that the vector versions keep by starting from the product.
            re = s == 0 ? pr : re + pr;
            im = s == 0 ? pi : im + pi;
        }
        sums[2 * k] = re;
        sums[2 * k + 1] = im;
    }
}

__attribute__((target("avx2,fma"))) inline __m256d productAvx2(const double* x, const double* h)
{
    const __m256d vx = _mm256_loadu_pd(x);
    const __m256d vh = _mm256_loadu_pd(h);
    // fmaddsub subtracts in the even lanes and adds in the odd ones. With x.re doubled, x.im
    // doubled and h swapped to (im, re), the lanes become x.re h.re - x.im h.im and x.re h.im +
    // x.im h.re.
    return _mm256_fmaddsub_pd(_mm256_movedup_pd(vx), vh,
                              _mm256_mul_pd(_mm256_permute_pd(vx, 0xF), _mm256_permute_pd(vh, 0x5)));
}

__attribute__((target("avx2,fma"))) void segmentSumsAvx2(const double* const* spectra, const double* const* segments,
                                                     int count, double* sums, int from, int to)
{
    int k = from;
    for (; k + 4 <= to; k += 4) {
        // Segment 0 is read before the loop, so count has to be at least 1; processMultiplies
        // deals with 0 itself.
        __m256d a0 = productAvx2(spectra[0] + 2 * k, segments[0] + 2 * k);
        __m256d a1 = productAvx2(spectra[0] + 2 * k + 4, segments[0] + 2 * k + 4);
        for (int s = 1; s < count; ++s) {
            a0 = _mm256_add_pd(a0, productAvx2(spectra[s] + 2 * k, segments[s] + 2 * k));
            a1 = _mm256_add_pd(a1, productAvx2(spectra[s] + 2 * k + 4, segments[s] + 2 * k + 4));
        }
        _mm256_storeu_pd(sums + 2 * k, a0);
        _mm256_storeu_pd(sums + 2 * k + 4, a1);
    }
    for (; k + 2 <= to; k += 2) {
        __m256d a = productAvx2(spectra[0] + 2 * k, segments[0] + 2 * k);
        for (int s = 1; s < count; ++s)
            a = _mm256_add_pd(a, productAvx2(spectra[s] + 2 * k, segments[s] + 2 * k));
        _mm256_storeu_pd(sums + 2 * k, a);
    }
    if (k < to) {
        double re = 0.0, im = 0.0;
        for (int s = 0; s < count; ++s) {
            const double xr = spectra[s][2 * k], xi = spectra[s][2 * k + 1];
            const double hr = segments[s][2 * k], hi = segments[s][2 * k + 1];
            // The x.im product is rounded first and then fused into the x.re product, the same two
            // roundings that fmaddsub makes.
            const double pr = std::fma(xr, hr, -(xi * hi));
            const double pi = std::fma(xr, hi, xi * hr);
            re = s == 0 ? pr : re + pr;
            im = s == 0 ? pi : im + pi;
        }
        sums[2 * k] = re;
        sums[2 * k + 1] = im;
    }
}

__attribute__((target("avx512f,avx2,fma"))) inline __m512d productAvx512(__mmask8 lanes, const double* x, const double* h)
{
    const __m512d vx = _mm512_maskz_loadu_pd(lanes, x);
    const __m512d vh = _mm512_maskz_loadu_pd(lanes, h);
    // Unpacking vx with itself doubles the low or the high value of each pair, and shuffle mask
    // 0x55 takes the odd and then the even value of vh, which swaps re and im.
    return _mm512_fmaddsub_pd(_mm512_maskz_unpacklo_pd(0xFF, vx, vx), vh,
                              _mm512_mul_pd(_mm512_maskz_unpackhi_pd(0xFF, vx, vx), _mm512_shuffle_pd(vh, vh, 0x55)));
}

__attribute__((target("avx512f,avx2,fma"))) void segmentSumsAvx512(const double* const* spectra,
                                                                 const double* const* segments, int count,
                                                                 double* sums, int from, int to)
{
    const __mmask8 all = 0xFF;
    int k = from;
    for (; k + 8 <= to; k += 8) {
        __m512d a0 = productAvx512(all, spectra[0] + 2 * k, segments[0] + 2 * k);
        __m512d a1 = productAvx512(all, spectra[0] + 2 * k + 8, segments[0] + 2 * k + 8);
        for (int s = 1; s < count; ++s) {
            a0 = _mm512_add_pd(a0, productAvx512(all, spectra[s] + 2 * k, segments[s] + 2 * k));
            a1 = _mm512_add_pd(a1, productAvx512(all, spectra[s] + 2 * k + 8, segments[s] + 2 * k + 8));
        }
        _mm512_storeu_pd(sums + 2 * k, a0);
        _mm512_storeu_pd(sums + 2 * k + 8, a1);
    }
    for (; k < to; k += 4) {
        const int left = to - k;
        // One bin takes two lanes, so three bins left give (1 << 6) - 1 = 0x3F. The other lanes
        // load as zeros and are not stored.
        const __mmask8 lanes = left >= 4 ? all : __mmask8((1u << (2 * left)) - 1);
        __m512d a = productAvx512(lanes, spectra[0] + 2 * k, segments[0] + 2 * k);
        for (int s = 1; s < count; ++s)
            a = _mm512_add_pd(a, productAvx512(lanes, spectra[s] + 2 * k, segments[s] + 2 * k));
        _mm512_mask_storeu_pd(sums + 2 * k, lanes, a);
    }
}

// The same for two channels on one kernel: each kernel vector is loaded once for both, and
// each channel's sums round exactly as segmentSums rounds them.
__attribute__((target("avx2,fma"))) inline __m256d productAvx2(__m256d vx, __m256d vh, __m256d hSwapped)
{
    return _mm256_fmaddsub_pd(_mm256_movedup_pd(vx), vh, _mm256_mul_pd(_mm256_permute_pd(vx, 0xF), hSwapped));
}

__attribute__((target("avx2,fma"))) void segmentSumsPairAvx2(const double* const* spectraA, const double* const* spectraB,
                                                         const double* const* segments, int count, double* sumsA,
                                                         double* sumsB, int from, int to)
{
    int k = from;
    for (; k + 2 <= to; k += 2) {
        __m256d a = _mm256_setzero_pd(), b = a;
        for (int s = 0; s < count; ++s) {
            const __m256d vh = _mm256_loadu_pd(segments[s] + 2 * k);
            const __m256d hs = _mm256_permute_pd(vh, 0x5);
            const __m256d pa = productAvx2(_mm256_loadu_pd(spectraA[s] + 2 * k), vh, hs);
            const __m256d pb = productAvx2(_mm256_loadu_pd(spectraB[s] + 2 * k), vh, hs);
            a = s == 0 ? pa : _mm256_add_pd(a, pa);
            b = s == 0 ? pb : _mm256_add_pd(b, pb);
        }
        _mm256_storeu_pd(sumsA + 2 * k, a);
        _mm256_storeu_pd(sumsB + 2 * k, b);
    }
    if (k < to) {
        segmentSumsAvx2(spectraA, segments, count, sumsA, k, to);
        segmentSumsAvx2(spectraB, segments, count, sumsB, k, to);
    }
}

__attribute__((target("avx512f,avx2,fma"))) inline __m512d productAvx512(__m512d vx, __m512d vh, __m512d hSwapped)
{
    return _mm512_fmaddsub_pd(_mm512_maskz_unpacklo_pd(0xFF, vx, vx), vh,
                              _mm512_mul_pd(_mm512_maskz_unpackhi_pd(0xFF, vx, vx), hSwapped));
}

__attribute__((target("avx512f,avx2,fma"))) void segmentSumsPairAvx512(const double* const* spectraA,
                                                                     const double* const* spectraB,
                                                                     const double* const* segments, int count,
                                                                     double* sumsA, double* sumsB, int from, int to)
{
    int k = from;
    for (; k + 8 <= to; k += 8) {
        __m512d a0 = _mm512_setzero_pd(), a1 = a0, b0 = a0, b1 = a0;
        for (int s = 0; s < count; ++s) {
            const double* h = segments[s] + 2 * k;
            const __m512d h0 = _mm512_loadu_pd(h), h1 = _mm512_loadu_pd(h + 8);
            const __m512d s0 = _mm512_shuffle_pd(h0, h0, 0x55), s1 = _mm512_shuffle_pd(h1, h1, 0x55);
            const double* x = spectraA[s] + 2 * k;
            const double* y = spectraB[s] + 2 * k;
            const __m512d pa0 = productAvx512(_mm512_loadu_pd(x), h0, s0);
            const __m512d pa1 = productAvx512(_mm512_loadu_pd(x + 8), h1, s1);
            const __m512d pb0 = productAvx512(_mm512_loadu_pd(y), h0, s0);
            const __m512d pb1 = productAvx512(_mm512_loadu_pd(y + 8), h1, s1);
            if (s == 0) {
                a0 = pa0, a1 = pa1, b0 = pb0, b1 = pb1;
            } else {
                a0 = _mm512_add_pd(a0, pa0);
                a1 = _mm512_add_pd(a1, pa1);
                b0 = _mm512_add_pd(b0, pb0);
                b1 = _mm512_add_pd(b1, pb1);
            }
        }
        _mm512_storeu_pd(sumsA + 2 * k, a0);
        _mm512_storeu_pd(sumsA + 2 * k + 8, a1);
        _mm512_storeu_pd(sumsB + 2 * k, b0);
        _mm512_storeu_pd(sumsB + 2 * k + 8, b1);
    }
    if (k < to) {
        segmentSumsAvx512(spectraA, segments, count, sumsA, k, to);
        segmentSumsAvx512(spectraB, segments, count, sumsB, k, to);
    }
}

int vectorPath()
{
    // A forced path is returned without asking the processor, so it has to pass
    // isVectorPathSupported before it is stored; an instruction the processor lacks would end the
    // program. The value is read anew at each product call.
    const int forced = CDSPConvolverEven::ForcedVectorPath.load(std::memory_order_relaxed);
    if (forced != CDSPConvolverEven::VectorBest)
        return forced;
    if (CDSPConvolverEven::isVectorPathSupported(CDSPConvolverEven::VectorAvx512))
        return CDSPConvolverEven::VectorAvx512;
    if (CDSPConvolverEven::isVectorPathSupported(CDSPConvolverEven::VectorAvx2))
        return CDSPConvolverEven::VectorAvx2;
    return CDSPConvolverEven::VectorPlain;
}

void directProducts(const double* taps, int len, const double* x, double* out, int m)
{
    switch (vectorPath()) {
    case CDSPConvolverEven::VectorAvx512:
        return directProductsAvx512(taps, len, x, out, m);
    case CDSPConvolverEven::VectorAvx2:
        return directProductsAvx2(taps, len, x, out, m);
    default:
        return directProductsPlain(taps, len, x, out, m);
    }
}

void segmentSums(const double* const* spectra, const double* const* segments, int count, double* sums, int from,
                 int to)
{
    switch (vectorPath()) {
    case CDSPConvolverEven::VectorAvx512:
        return segmentSumsAvx512(spectra, segments, count, sums, from, to);
    case CDSPConvolverEven::VectorAvx2:
        return segmentSumsAvx2(spectra, segments, count, sums, from, to);
    default:
        return segmentSumsPlain(spectra, segments, count, sums, from, to);
    }
}

void segmentSumsPair(const double* const* spectraA, const double* const* spectraB, const double* const* segments,
                     int count, double* sumsA, double* sumsB, int from, int to)
{
    switch (vectorPath()) {
    case CDSPConvolverEven::VectorAvx512:
        return segmentSumsPairAvx512(spectraA, spectraB, segments, count, sumsA, sumsB, from, to);
    case CDSPConvolverEven::VectorAvx2:
        return segmentSumsPairAvx2(spectraA, spectraB, segments, count, sumsA, sumsB, from, to);
    default:
        segmentSumsPlain(spectraA, segments, count, sumsA, from, to);
        segmentSumsPlain(spectraB, segments, count, sumsB, from, to);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CDSPConvolverBlockList

CDSPConvolverBlockList::CItem* CDSPConvolverBlockList::newItem(CDSPBlockManager* manager, int count)
{
    CItem* item = new CItem;
    item->block.allocSamples(manager, count);
    return item;
}

void CDSPConvolverBlockList::append(CItem* item)
{
    // The list now owns the item. A link left over from another list would otherwise drag old
    // neighbours in.
    item->next = nullptr;
    if (tail != nullptr)
        tail->next = item;
    else
        head = item;
    tail = item;
    ++count;
}

void CDSPConvolverBlockList::prepend(CItem* item)
{
    item->next = head;
    head = item;
    if (tail == nullptr)
        tail = item;
    ++count;
}

CDSPConvolverBlockList::CItem* CDSPConvolverBlockList::takeFirst()
{
    CItem* item = head;
    if (item == nullptr)
        return nullptr;
    head = item->next;
    // Without this, append would link behind an item the list has given away.
    if (head == nullptr)
        tail = nullptr;
    item->next = nullptr;
    --count;
    return item;
}

void CDSPConvolverBlockList::truncate(int keep)
{
    if (keep >= count)
        return;
    CItem* last = nullptr;
    CItem* item = head;
    // Walks to the cut: with keep 2 of 5 items, last ends on the second and item on the third,
    // from where the rest is deleted.
    for (int i = 0; i < keep; ++i) {
        last = item;
        item = item->next;
    }
    while (item != nullptr) {
        CItem* next = item->next;
        delete item;
        item = next;
    }
    if (last != nullptr)
        last->next = nullptr;
    else
        head = nullptr;
    tail = last;
    count = keep;
}

void CDSPConvolverBlockList::takeOver(CDSPConvolverBlockList& other)
{
    // Overwrites the list's fields without deleting anything, so the list has to be empty
    // beforehand; updateKernel clears it first.
    head = other.head;
    tail = other.tail;
    count = other.count;
    other.head = other.tail = nullptr;
    other.count = 0;
}

// ---------------------------------------------------------------------------------------------
// CDSPBruteConvolverEven

void CDSPBruteConvolverEven::setKernel(const double* taps, int len, double gain)
{
    static const double silence = 0.0;
    // No taps become one zero tap, so that the convolver turns silent instead of playing on with
    // the old kernel.
    if (taps == nullptr || len < 1) {
        taps = &silence;
        len = 1;
    }
    // The line in processChunk has room for MaxTaps taps; any beyond that are cut off.
    len = std::min(len, MaxTaps);
    CDSPBlockRef newKernel;
    double* k = newKernel.allocSamples(blockManager, len);
    for (int i = 0; i < len; ++i)
        k[i] = taps[i] * gain;

    // The newest inputs survive the change, newest first.
    CDSPBlockRef newHistory;
    // The history is a ring of len samples stored twice, len apart, so that len samples in a row
    // can be read from any start without wrapping.
    double* h = newHistory.allocSamples(blockManager, 2 * len);
    const int keep = std::min<int>(kernelLen, len);
    if (keep > 0) {
        // The ring is filled downwards and writePos is the next slot to write, so the newest
        // sample sits one above it, wrapping at kernelLen.
        int newest = writePos + 1;
        if (newest == kernelLen)
            newest = 0;
        // Has to run before history is replaced below. With 4 old taps and 6 new ones keep is 4,
        // and the two oldest places become silence.
        copy(h, history.data() + newest, keep);
    }
    zero(h + keep, len - keep);
    copy(h + len, h, len);

    kernel = std::move(newKernel);
    history = std::move(newHistory);
    kernelLen = len;
    lastIndex = len - 1;
    // The newest input now lies at index 0, so the next one goes to the top of the ring: len 4
    // gives writePos 3, and the slot above it wraps to 0.
    writePos = lastIndex;
}

void CDSPBruteConvolverEven::clear()
{
    zero(history.data(), 2 * kernelLen);
    writePos = lastIndex;
}

void CDSPBruteConvolverEven::process(const double* in, double* out, int n)
{
    if (kernelLen == 0) {
        zero(out, n);
        return;
    }
    while (n > 0) {
        // The line in processChunk holds at most Chunk new samples. The ring carries the past from
        // one chunk to the next, so the split does not show in the output.
        const int m = std::min(n, Chunk);
        processChunk(in, out, m);
        in += m;
        out += m;
        n -= m;
    }
}

// The samples of the chunk are lined up oldest first behind the kernelLen - 1 newest of the
// history, so that the inner products of the whole chunk read one contiguous line.
void CDSPBruteConvolverEven::processChunk(const double* in, double* out, int m)
{
    const int len = kernelLen;
    const double* k = kernel.data();
    double* h = history.data();
    double line[MaxTaps - 1 + Chunk];

    int newest = writePos + 1;
    if (newest == len)
        newest = 0;
    // With len 4, line[2] takes the newest sample, line[1] the one before it and line[0] the
    // oldest, and the chunk follows from line[3]. The index into h reaches at most 2 len - 3,
    // which the doubled ring covers.
    for (int j = 1; j < len; ++j)
        line[len - 1 - j] = h[newest + j - 1];
    copy(line + len - 1, in, m);

    // The history moves on exactly as one sample at a time would move it.
    int w = writePos;
    for (int i = 0; i < m; ++i) {
        h[w] = in[i];
        h[w + len] = in[i];
        w = w == 0 ? lastIndex : w - 1;
    }
    writePos = w;

    // The input is by now copied to the line and the ring, so this class can work with out and in
    // being the same buffer.
    directProducts(k, len, line + len - 1, out, m);
}

// ---------------------------------------------------------------------------------------------
// CDSPConvolverEvenLevel

CDSPConvolverEvenLevel::~CDSPConvolverEvenLevel() = default;

bool CDSPConvolverEvenLevel::init(CDSPBlockManager* manager, int levelOrder, int levelPreDelay, int levelOutDelayLen,
                                  int channelsUsed)
{
    // Blocks of L = 2^order samples use transforms of 2L points, whose spectra have L + 1 bins:
    // order 5 gives 32, 64 and 33.
    order = levelOrder;
    blockLen = 1 << order;
    binCount = blockLen + 1;
    blockManager = manager;
    channelCount = std::clamp(channelsUsed, 1, MaxChannels);
    if (fft.isEmpty() || fft->order != order + 1) {
        fft.reset();
        fft.reset(CDSPRealFFTKeeper::acquire(order + 1));
    }
    if (fft.isEmpty())
        return false;
    preDelay = levelPreDelay;
    outDelayLen = levelOutDelayLen;
    for (int c = 0; c < channelCount; ++c) {
        CChannel& ch = channels[c];
        if (outDelayLen > 0)
            ch.outDelayBuf.allocSamples(manager, outDelayLen);
        ch.inFrame = newItem();
        ch.outFrame = newItem();
        ch.buildAccum = newItem();
    }
    isKernelPending = false;
    // The frames drawn above get their silence in performClear, at the first process.
    isClearPending = true;
    return true;
}

void CDSPConvolverEvenLevel::setKernel(int count, const double** kernel, int& remaining, double gain, bool shared)
{
    const int L = blockLen;
    // The last segment may be filled in part: with L = 32, count 3 and 70 taps remaining, used is
    // 70 and the third segment gets 6 taps and 26 zeros.
    const int used = std::min(remaining, count * L);
    const int lists = shared ? 1 : channelCount;
    // The unscaled inverse transform multiplies by 2L; the segments take 1/(2L) instead.
    const double factor = gain * fft->scale;
    CDSPBlockRef taps;
    double* t = taps.allocSamples(blockManager, 2 * L);
    // Segments still waiting from an earlier call are dropped, so only the newest kernel is taken
    // up. Both lists are emptied, since a shared kernel fills list 0 alone.
    for (int c = 0; c < MaxChannels; ++c)
        pendingKernel[c].clear();
    for (int c = 0; c < lists; ++c) {
        const double* k = kernel[c];
        int left = used;
        for (int s = 0; s < count; ++s) {
            int j = 0;
            for (; j < L && left > 0; ++j, --left)
                t[j] = *k++ * factor;
            // With at most L taps and a zero second half, the first L of the 2L circular results
            // equal the plain convolution; that is the half process plays.
            zero(t + j, 2 * L - j);
            CItem* item = newItem();
            fft->forwardCCS(t, item->data());
            pendingKernel[c].append(item);
        }
    }
    // The pointers of all channels move on, shared or not, because the next level starts reading
    // where this one stopped.
    for (int c = 0; c < channelCount; ++c)
        kernel[c] += used;
    remaining -= used;
    isPendingShared = shared;
    isKernelPending = true;
}

void CDSPConvolverEvenLevel::updateKernel()
{
    // Called at an input block boundary or from performClear, where no sum is half built. An
    // exchange in between would mix the bins of two kernels in one output block.
    if (!isKernelPending)
        return;
    for (int c = 0; c < MaxChannels; ++c) {
        segments[c].clear();
        segments[c].takeOver(pendingKernel[c]);
    }
    isShared = isPendingShared;
    // One input spectrum per segment: the oldest go, and a longer kernel finds silence before
    // the spectra kept (its far taps fill in as the input moves on).
    const int k = segments[0].getCount();
    for (int c = 0; c < channelCount; ++c) {
        CDSPConvolverBlockList& spectra = channels[c].spectra;
        while (spectra.getCount() > k)
            delete spectra.takeFirst();
        while (spectra.getCount() < k) {
            CItem* item = newItem();
            zero(item->data(), 2 * blockLen + 2);
            spectra.prepend(item);
        }
    }
    isKernelPending = false;
}

void CDSPConvolverEvenLevel::performClear()
{
    if (!isClearPending)
        return;
    const int L = blockLen;
    // preDelay counts as samples already received. It moves both boundaries alike, so convolvers
    // at different phases do their transforms at different times while the delay stays the same. L
    // = 32 and preDelay 8 give inLeft 24 and outLeft 8; preDelay has to stay below L / 2 for
    // outLeft to start positive.
    inLeft = L - preDelay;
    outLeft = L / 2 - preDelay;
    binsDone = 0;
    // Comes before the loop, so that the spectra silenced there are as many as the new kernel
    // needs.
    updateKernel();
    for (int c = 0; c < channelCount; ++c) {
        CChannel& ch = channels[c];
        if (outDelayLen > 0) {
            zero(ch.outDelayBuf.data(), outDelayLen);
            ch.outDelayPos = 0;
        }
        // Silence before the reset is the previous segment of the first frame.
        zero(ch.inFrame->data(), preDelay);
        zero(ch.inFrame->data() + L, L);
        // Only the part still to be played before the next inverse transform needs silence.
        zero(ch.outFrame->data() + L - outLeft, outLeft);
        // Between an output boundary and the next input boundary the block of the sums rests as
        // the spare one and is taken back here. With no spare either, as after init, a block is
        // drawn.
        if (ch.outAccum.isEmpty())
            ch.outAccum = ch.spareNode.isEmpty() ? newItem() : ch.spareNode.detach();
        // The next inverse transform reads this block before any real sums reach it. buildAccum
        // needs no silence, since processMultiplies writes each of its bins before they are used.
        zero(ch.outAccum->data(), 2 * L + 2);
        for (CItem* x = ch.spectra.first(); x != nullptr; x = x->next)
            zero(x->data(), 2 * L + 2);
    }
    isClearPending = false;
}

void CDSPConvolverEvenLevel::process(const double* const* in, double* const* out, int n)
{
    if (isClearPending)
        performClear();
    // Input reaches the output 2.5 L later: a block takes L samples to fill, its first products
    // are spread over the next L, and the inverse transform follows L / 2 after that. L = 32 gives
    // 80 samples.
    const int L = blockLen;
    int done = 0;
    while (n > 0) {
        // A run stops at the nearer boundary. Input and output boundaries lie L / 2 apart, so one
        // pass meets at most one of them.
        const int end = std::min(n, std::min<int>(inLeft, outLeft));

        // The frame holds the current segment in its first half and the previous one,
        // position by position, in its second half.
        const int p = L - inLeft;
        for (int c = 0; c < channelCount; ++c) {
            CChannel& ch = channels[c];
            copy(ch.inFrame->data() + p, in[c] + done, end);
            processOutDelay(ch, ch.outFrame->data() + L - outLeft, out[c] + done, end);
        }
        // At an input boundary p + end equals L, which makes all remaining bins due before the
        // sums are handed on below.
        processMultiplies(p + end);

        if (end == inLeft) {
            // The sums are complete and wait for their inverse transform; the newest spectrum
            // takes the block of the oldest, which no sum needs any more.
            for (int c = 0; c < channelCount; ++c) {
                CChannel& ch = channels[c];
                // outAccum is empty and spareNode full at this point, because an output boundary
                // has come since the last input boundary or clear.
                ch.outAccum = ch.buildAccum.detach();
                ch.buildAccum = ch.spareNode.detach();
                CItem* newest = ch.spectra.takeFirst();
                if (newest == nullptr)
                    newest = newItem(); // no segments: a spectrum that nothing reads
                double* frame = ch.inFrame->data();
                fft->forwardCCS(frame, newest->data());
                ch.spectra.append(newest);
                // The finished segment becomes the previous one of the next frame. The copy has to
                // follow the transform, which still needs the old second half.
                copy(frame + L, frame, L);
            }
            // Follows the append, so that the newest spectrum is among those kept when a shorter
            // kernel drops the oldest.
            updateKernel();
            inLeft = L;
            binsDone = 0;
        } else
            inLeft -= end;

        if (end == outLeft) {
            // The sums are spent once transformed: their block waits as the spare one.
            for (int c = 0; c < channelCount; ++c) {
                CChannel& ch = channels[c];
                // Only the first L of the 2L results are played; the second half is spoilt by
                // wrap-around.
                fft->inverseCCS(ch.outAccum->data(), ch.outFrame->data());
                ch.spareNode = ch.outAccum.detach();
            }
            outLeft = L;
        } else
            outLeft -= end;

        n -= end;
        done += end;
    }
}

void CDSPConvolverEvenLevel::processOutDelay(CChannel& ch, const double* in, double* out, int n)
{
    // Adds instead of assigning, because the direct part and the smaller levels have already
    // written to out.
    if (outDelayLen == 0) {
        for (int i = 0; i < n; ++i)
            out[i] += in[i];
        return;
    }
    double* line = ch.outDelayBuf.data();
    while (n > 0) {
        const int run = std::min(n, outDelayLen - ch.outDelayPos);
        double* d = line + ch.outDelayPos;
        for (int i = 0; i < run; ++i) {
            // Each slot is read before it is overwritten, so a sample comes out exactly
            // outDelayLen samples after it went in.
            out[i] += d[i];
            d[i] = in[i];
        }
        ch.outDelayPos += run;
        if (ch.outDelayPos == outDelayLen)
            ch.outDelayPos = 0;
        in += run;
        out += run;
        n -= run;
    }
}

// The sums of the next output segment, bin by bin: segment s of the kernel times the spectrum
// of s periods ago, for the bins that the samples received so far make due.
void CDSPConvolverEvenLevel::processMultiplies(int filled)
{
    // Spreads the L + 1 bins evenly over the L samples of a block: order 5 makes 16 bins due after
    // 16 samples and all 33 after 32. filled * binCount has to fit an int, which holds up to order
    // 15.
    const int due = (filled * binCount) >> order;
    if (due == binsDone)
        return;
    constexpr int Most = CDSPConvolverEven::MaxFinalSegments;
    const double* segment[MaxChannels][Most];
    const double* spectrum[MaxChannels][Most];
    const int count = std::min(segments[0].getCount(), Most);
    for (int c = 0; c < channelCount; ++c) {
        int i = 0;
        for (CItem* h = segments[isShared ? 0 : c].first(); h != nullptr && i < count; h = h->next)
            segment[c][i++] = h->data();
        // The spectra run oldest first, so the newest meets segment 0.
        int s = channels[c].spectra.getCount();
        // With three spectra s runs 2, 1, 0, so the oldest meets segment 2 and the newest segment
        // 0. Spectra older than the last segment are passed over.
        for (CItem* x = channels[c].spectra.first(); x != nullptr; x = x->next)
            if (--s < count)
                spectrum[c][s] = x->data();
    }
    // Without segments the bins still need writing, as the reused block may hold old sums that
    // would be played.
    if (count == 0) {
        for (int c = 0; c < channelCount; ++c)
            zero(channels[c].buildAccum->data() + 2 * binsDone, 2 * (due - binsDone));
    } else if (channelCount == 2 && isShared) {
        segmentSumsPair(spectrum[0], spectrum[1], segment[0], count, channels[0].buildAccum->data(),
                        channels[1].buildAccum->data(), binsDone, due);
    } else {
        for (int c = 0; c < channelCount; ++c)
            segmentSums(spectrum[c], segment[c], count, channels[c].buildAccum->data(), binsDone, due);
    }
    binsDone = due;
}

// ---------------------------------------------------------------------------------------------
// CDSPConvolverEven

CDSPConvolverEven::CDSPConvolverEven(CDSPBlockManager* manager, int channels) :
    blockManager(manager), channelCount(std::clamp(channels, 1, MaxChannels))
{
    for (int c = 0; c < channelCount; ++c)
        brute[c] = new CDSPBruteConvolverEven(manager);
    // Choice and count belong under one lock: two convolvers made at the same moment would
    // otherwise settle on the same phase.
    CSyncKeeperNSC lock(PreDelaySync.getMutex());
    int chosen = IndexRemap[0];
    // The comparison is strict, so on a tie the index that comes first in IndexRemap wins.
    for (int index : IndexRemap)
        if (PreDelays[index] < PreDelays[chosen])
            chosen = index;
    preDelayIndex = chosen;
    ++PreDelays[chosen];
}

CDSPConvolverEven::~CDSPConvolverEven()
{
    {
        // Held for the count alone, so that freeing the levels does not keep other convolvers
        // waiting.
        CSyncKeeperNSC lock(PreDelaySync.getMutex());
        --PreDelays[preDelayIndex];
    }
    dropLevelsFrom(0);
    for (int c = 0; c < MaxChannels; ++c)
        brute[c].reset();
}

void CDSPConvolverEven::dropLevelsFrom(int count)
{
    if (count < levels.getCount())
        levels.setItemCount(count); // last first
}

bool CDSPConvolverEven::setKernel(const double* kernel, int len, double gain)
{
    // The same pointer for both channels lets setKernels see a shared kernel and transform it
    // once.
    const double* kernels[MaxChannels] = { kernel, kernel };
    return setKernels(kernels, len, gain);
}

bool CDSPConvolverEven::setKernels(const double* const* kernels, int len, double gain)
{
    static const double silence = 0.0;
    bool complete = true;
    const double* taps[MaxChannels] = {};
    for (int c = 0; c < channelCount; ++c)
        taps[c] = kernels[c];
    bool missing = len < 1;
    for (int c = 0; c < channelCount; ++c)
        missing = missing || taps[c] == nullptr;
    // One missing channel silences them all: a single zero tap replaces the kernel, the levels go,
    // and the call returns false although the silence is installed.
    if (missing) {
        for (int c = 0; c < channelCount; ++c)
            taps[c] = &silence;
        len = 1;
        complete = false;
    }
    // Pointers are compared, not taps: equal impulses in two separate arrays are transformed
    // twice.
    const bool shared = channelCount == 1 || taps[0] == taps[1];
    // The direct part changes kernel at once, whereas a level already running waits for its next
    // input boundary, so old and new taps sound together for a short while.
    for (int c = 0; c < channelCount; ++c)
        brute[c]->setKernel(taps[c], std::min(len, HeadLen), gain);
    if (len <= HeadLen) {
        dropLevelsFrom(0);
        return complete;
    }

    for (int c = 0; c < channelCount; ++c)
        taps[c] += HeadLen;
    int remaining = len - HeadLen;
    int start = HeadLen;
    int L = 32;
    int order = 5;
    int outDelay = 0;
    int used = 0;
    const int finalSegments =
        std::clamp(FinalLevelSegments.load(std::memory_order_relaxed), int{MaxSegments}, int{MaxFinalSegments});
    for (int i = 0; i < MaxLevels; ++i) {
        // The following level starts at tap 10 L; this level covers the taps up to there in
        // whole segments, and the part of a segment it covers beyond that tap becomes the
        // following level's output delay.
        const int next = 4 * L;
        // With start 80 at L = 32, next is 128, target 320 and span 240, or 7.5 segments. Eight
        // are used, so nextOutDelay is 256 - 240 = 16 and nextStart 336: the next level's own
        // delay of 320 samples plus 16.
        const int target = 2 * next + next / 2;
        const int span = target - start;
        int count = span / L;
        int nextOutDelay = 0;
        int nextStart = target;
        if (span % L != 0) {
            count += 1;
            nextOutDelay = count * L - span;
            nextStart = target + nextOutDelay;
        }
        // The kernel ends in this level, so only the segments it needs are made. Up to
        // finalSegments are accepted here to spare a level of larger blocks: at L = 128, 1500 taps
        // exceed 8 segments, but with finalSegments 16 they stay here as 12.
        if (remaining <= count * L || (i + 1 < MaxLevels && remaining <= finalSegments * L))
            count = (remaining + L - 1) / L;
        // order, L and outDelay depend on i alone, as nextOutDelay is settled before count is cut.
        // An existing level therefore stays with its input history and only gets new segments.
        if (i >= levels.getCount() &&
            !levels.add().init(blockManager, order, L * preDelayIndex / 8, outDelay, channelCount)) {
            // The level that failed goes as well; those before it keep the new segments they were
            // given.
            dropLevelsFrom(i);
            return false;
        }
        levels[i].setKernel(count, taps, remaining, gain, shared);
        used = i + 1;
        if (remaining == 0)
            break;
        L = next;
        order += 2;
        outDelay = nextOutDelay;
        start = nextStart;
    }
    // Levels left from a longer kernel would go on adding its late taps to the output.
    dropLevelsFrom(used);
    return complete;
}

void CDSPConvolverEven::process(const double* const* in, double* const* out, int n)
{
    // The direct part assigns out and the levels add to it, so it has to run first. The levels
    // read in after out has been written, which is why the two must not overlap.
    for (int c = 0; c < channelCount; ++c)
        brute[c]->process(in[c], out[c], n);
    for (int i = 0; i < levels.getCount(); ++i)
        levels[i].process(in, out, n);
}

void CDSPConvolverEven::clear()
{
    for (int c = 0; c < channelCount; ++c)
        brute[c]->clear();
    // Takes effect in performClear at the level's next process, which also takes up a kernel still
    // pending.
    for (int i = 0; i < levels.getCount(); ++i)
        levels[i].requestClear();
}

} // namespace lumo
