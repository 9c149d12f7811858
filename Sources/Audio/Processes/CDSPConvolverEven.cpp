#include "CDSPConvolverEven.h"

#include "CSyncKeeperNSC.h"
#include "StaticInitOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace lumo {

int32_t CDSPConvolverEven::PreDelays[PhaseCount] = {};
std::atomic<int> CDSPConvolverEven::ForcedVectorPath{VectorBest};

bool CDSPConvolverEven::isVectorPathSupported(int path)
{
    switch (path) {
    case VectorBest:
    case VectorPlain:
        return true;
    case VectorAvx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case VectorAvx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    default:
        return false;
    }
}
LUMO_STATIC_ORDER(LUMO_ORDER_CONVOLVER_SYNC) CSyncObject CDSPConvolverEven::PreDelaySync;

namespace {

void zero(double* p, int n)
{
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
        const __mmask8 lanes = m - i >= 8 ? __mmask8(0xFF) : __mmask8((1u << (m - i)) - 1);
        __m512d a = _mm512_setzero_pd();
        for (int t = 0; t < len; ++t)
            a = _mm512_fmadd_pd(_mm512_set1_pd(taps[t]), _mm512_maskz_loadu_pd(lanes, x + i - t), a);
        _mm512_mask_storeu_pd(out + i, lanes, a);
    }
}

// One spectrum times up to MaxSegments kernel segments, each product set into or added to its
// own accumulator, on the complex bins [from, to). Each product is formed as
// (a.re b.re - a.im b.im, a.re b.im + a.im b.re) with the a.re terms fused: every version and
// every tail rounds a bin identically, so the spread of bins over blocks leaves no trace.
struct SegmentProduct {
    const double* segment;
    double* accum;
    bool set;
};

__attribute__((target("avx2,fma"))) inline void productTail(const double* a, const SegmentProduct& p, int bin)
{
    const double ar = a[2 * bin], ai = a[2 * bin + 1];
    const double br = p.segment[2 * bin], bi = p.segment[2 * bin + 1];
    const double re = std::fma(ar, br, -(ai * bi));
    const double im = std::fma(ar, bi, ai * br);
    double* c = p.accum + 2 * bin;
    if (p.set) {
        c[0] = re;
        c[1] = im;
    } else {
        c[0] = c[0] + re;
        c[1] = c[1] + im;
    }
}

void segmentProductsPlain(const double* a, const SegmentProduct* products, int count, int from, int to)
{
    const auto* spectrum = reinterpret_cast<const SignalComplex64*>(a) + from;
    for (int k = 0; k < count; ++k) {
        const auto* segment = reinterpret_cast<const SignalComplex64*>(products[k].segment) + from;
        auto* accum = reinterpret_cast<SignalComplex64*>(products[k].accum) + from;
        if (products[k].set)
            ippsMul_64fc(spectrum, segment, accum, to - from);
        else
            ippsAddProduct_64fc(spectrum, segment, accum, to - from);
    }
}

// The bins go in chunks: the spectrum's real and imaginary parts of a chunk are spread once
// and serve every segment, which leaves one shuffle per vector of products.
__attribute__((target("avx2,fma"))) void segmentProductsAvx2(const double* a, const SegmentProduct* products, int count,
                                                         int from, int to)
{
    constexpr int ChunkVectors = 8; // two bins each
    for (int start = from; start < to; start += 2 * ChunkVectors) {
        const int end = std::min(to, start + 2 * ChunkVectors);
        const int vectors = (end - start) / 2;
        __m256d re[ChunkVectors], im[ChunkVectors];
        for (int v = 0; v < vectors; ++v) {
            const __m256d va = _mm256_loadu_pd(a + 2 * (start + 2 * v));
            re[v] = _mm256_movedup_pd(va);
            im[v] = _mm256_permute_pd(va, 0xF);
        }
        for (int k = 0; k < count; ++k) {
            const SegmentProduct& p = products[k];
            const double* b = p.segment + 2 * start;
            double* c = p.accum + 2 * start;
            for (int v = 0; v < vectors; ++v) {
                const __m256d vb = _mm256_loadu_pd(b + 4 * v);
                __m256d product = _mm256_fmaddsub_pd(re[v], vb, _mm256_mul_pd(im[v], _mm256_permute_pd(vb, 0x5)));
                if (!p.set)
                    product = _mm256_add_pd(_mm256_loadu_pd(c + 4 * v), product);
                _mm256_storeu_pd(c + 4 * v, product);
            }
            if (start + 2 * vectors < end)
                productTail(a, p, end - 1);
        }
    }
}

__attribute__((target("avx512f,avx2,fma"))) void segmentProductsAvx512(const double* a, const SegmentProduct* products,
                                                                     int count, int from, int to)
{
    constexpr int ChunkVectors = 8; // four bins each
    for (int start = from; start < to; start += 4 * ChunkVectors) {
        const int end = std::min(to, start + 4 * ChunkVectors);
        const int vectors = (end - start + 3) / 4;
        __m512d re[ChunkVectors], im[ChunkVectors];
        __mmask8 lanes[ChunkVectors];
        for (int v = 0; v < vectors; ++v) {
            const int left = end - (start + 4 * v);
            lanes[v] = left >= 4 ? __mmask8(0xFF) : __mmask8((1u << (2 * left)) - 1);
            const __m512d va = _mm512_maskz_loadu_pd(lanes[v], a + 2 * (start + 4 * v));
            re[v] = _mm512_maskz_unpacklo_pd(0xFF, va, va);
            im[v] = _mm512_maskz_unpackhi_pd(0xFF, va, va);
        }
        for (int k = 0; k < count; ++k) {
            const SegmentProduct& p = products[k];
            const double* b = p.segment + 2 * start;
            double* c = p.accum + 2 * start;
            for (int v = 0; v < vectors; ++v) {
                const __m512d vb = _mm512_maskz_loadu_pd(lanes[v], b + 8 * v);
                const __m512d swapped = _mm512_shuffle_pd(vb, vb, 0x55);
                __m512d product = _mm512_fmaddsub_pd(re[v], vb, _mm512_mul_pd(im[v], swapped));
                if (!p.set)
                    product = _mm512_add_pd(_mm512_maskz_loadu_pd(lanes[v], c + 8 * v), product);
                _mm512_mask_storeu_pd(c + 8 * v, lanes[v], product);
            }
        }
    }
}

int vectorPath()
{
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

void segmentProducts(const double* a, const SegmentProduct* products, int count, int from, int to)
{
    switch (vectorPath()) {
    case CDSPConvolverEven::VectorAvx512:
        return segmentProductsAvx512(a, products, count, from, to);
    case CDSPConvolverEven::VectorAvx2:
        return segmentProductsAvx2(a, products, count, from, to);
    default:
        return segmentProductsPlain(a, products, count, from, to);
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
    item->next = nullptr;
    if (tail != nullptr)
        tail->next = item;
    else
        head = item;
    tail = item;
    ++count;
}

CDSPConvolverBlockList::CItem* CDSPConvolverBlockList::takeFirst()
{
    CItem* item = head;
    if (item == nullptr)
        return nullptr;
    head = item->next;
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
    if (taps == nullptr || len < 1) {
        taps = &silence;
        len = 1;
    }
    len = std::min(len, MaxTaps);
    CDSPBlockRef newKernel;
    double* k = newKernel.allocSamples(blockManager, len);
    for (int i = 0; i < len; ++i)
        k[i] = taps[i] * gain;

    // The newest inputs survive the change, newest first.
    CDSPBlockRef newHistory;
    double* h = newHistory.allocSamples(blockManager, 2 * len);
    const int keep = std::min<int>(kernelLen, len);
    if (keep > 0) {
        int newest = writePos + 1;
        if (newest == kernelLen)
            newest = 0;
        copy(h, history.data() + newest, keep);
    }
    zero(h + keep, len - keep);
    copy(h + len, h, len);

    kernel = std::move(newKernel);
    history = std::move(newHistory);
    kernelLen = len;
    lastIndex = len - 1;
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

    directProducts(k, len, line + len - 1, out, m);
}

// ---------------------------------------------------------------------------------------------
// CDSPConvolverEvenLevel

CDSPConvolverEvenLevel::~CDSPConvolverEvenLevel() = default;

bool CDSPConvolverEvenLevel::init(CDSPBlockManager* manager, int levelOrder, int levelPreDelay, int levelOutDelayLen)
{
    order = levelOrder;
    blockLen = 1 << order;
    binCount = blockLen + 1;
    blockManager = manager;
    if (fft.isEmpty() || fft->order != order + 1) {
        fft.reset();
        fft.reset(CDSPRealFFTKeeper::acquire(order + 1));
    }
    if (fft.isEmpty())
        return false;
    preDelay = levelPreDelay;
    outDelayLen = levelOutDelayLen;
    if (outDelayLen > 0)
        outDelayBuf.allocSamples(manager, outDelayLen);
    inFrame = newItem();
    inSpectrum = newItem();
    outFrame = newItem();
    isKernelPending = false;
    isClearPending = true;
    return true;
}

void CDSPConvolverEvenLevel::setKernel(int count, const double*& kernel, int& remaining, double gain)
{
    pendingKernel.clear();
    const int L = blockLen;
    // The unscaled inverse transform multiplies by 2L; the segments take 1/(2L) instead.
    const double factor = gain * fft->scale;
    CDSPBlockRef taps;
    double* t = taps.allocSamples(blockManager, 2 * L);
    for (int s = 0; s < count; ++s) {
        int j = 0;
        for (; j < L && remaining > 0; ++j, --remaining)
            t[j] = *kernel++ * factor;
        zero(t + j, 2 * L - j);
        CItem* item = newItem();
        fft->forwardCCS(t, item->data());
        pendingKernel.append(item);
    }
    isKernelPending = true;
}

void CDSPConvolverEvenLevel::updateKernel()
{
    if (!isKernelPending)
        return;
    segments.clear();
    segments.takeOver(pendingKernel);
    const int k = segments.getCount();
    accums.truncate(k);
    while (accums.getCount() < k)
        accums.append(newItem()); // written by its first pass before anything reads it
    isKernelPending = false;
}

void CDSPConvolverEvenLevel::performClear()
{
    if (!isClearPending)
        return;
    const int L = blockLen;
    inLeft = L - preDelay;
    outLeft = L / 2 - preDelay;
    binsDone = 0;
    if (outDelayLen > 0) {
        zero(outDelayBuf.data(), outDelayLen);
        outDelayPos = 0;
    }
    // Silence before the reset is the previous segment of the first frame.
    zero(inFrame->data(), preDelay);
    zero(inFrame->data() + L, L);
    zero(inSpectrum->data(), 2 * L + 2);
    zero(outFrame->data() + L - outLeft, outLeft);
    if (outAccum.isEmpty())
        outAccum = spareNode.isEmpty() ? newItem() : spareNode.detach();
    zero(outAccum->data(), 2 * L + 2);
    updateKernel();
    for (CItem* a = accums.first(); a != nullptr; a = a->next)
        a->binsSet = 0;
    isClearPending = false;
}

void CDSPConvolverEvenLevel::process(const double* in, double* out, int n)
{
    if (isClearPending)
        performClear();
    const int L = blockLen;
    while (n > 0) {
        const int end = std::min(n, std::min<int>(inLeft, outLeft));

        // The frame holds the current segment in its first half and the previous one,
        // position by position, in its second half.
        const int p = L - inLeft;
        double* frame = inFrame->data();
        copy(frame + p, in, end);

        processOutDelay(outFrame->data() + L - outLeft, out, end);
        processMultiplies(p + end);

        if (end == inLeft) {
            // Every bin of the last spectrum has been multiplied in: its block takes the new
            // one, and the frame keeps its segment as the previous one of the next frame.
            fft->forwardCCS(frame, inSpectrum->data());
            copy(frame + L, frame, L);
            // The accumulator due soonest is complete; the spare one starts collecting at the back.
            if (CItem* due = accums.takeFirst()) {
                outAccum = due;
                spareNode->binsSet = 0;
                accums.append(spareNode.detach());
            } else {
                // No segments: nothing to play out.
                outAccum = spareNode.detach();
                zero(outAccum->data(), 2 * L + 2);
            }
            updateKernel();
            inLeft = L;
            binsDone = 0;
        } else
            inLeft -= end;

        if (end == outLeft) {
            // The sums are spent once transformed: their block waits as the spare accumulator.
            fft->inverseCCS(outAccum->data(), outFrame->data());
            spareNode = outAccum.detach();
            outLeft = L;
        } else
            outLeft -= end;

        n -= end;
        in += end;
        out += end;
    }
}

void CDSPConvolverEvenLevel::processOutDelay(const double* in, double* out, int n)
{
    if (outDelayLen == 0) {
        for (int i = 0; i < n; ++i)
            out[i] += in[i];
        return;
    }
    double* line = outDelayBuf.data();
    while (n > 0) {
        const int run = std::min(n, outDelayLen - outDelayPos);
        double* d = line + outDelayPos;
        for (int i = 0; i < run; ++i) {
            out[i] += d[i];
            d[i] = in[i];
        }
        outDelayPos += run;
        if (outDelayPos == outDelayLen)
            outDelayPos = 0;
        in += run;
        out += run;
        n -= run;
    }
}

void CDSPConvolverEvenLevel::processMultiplies(int filled)
{
    const int due = (filled * binCount) >> order;
    if (due == binsDone)
        return;
    const double* spectrum = inSpectrum->data();
    SegmentProduct products[CDSPConvolverEven::MaxSegments];
    int count = 0;
    for (CItem *segment = segments.first(), *accum = accums.first(); segment != nullptr && accum != nullptr;
         segment = segment->next, accum = accum->next) {
        // An accumulator's first pass writes its bins instead of adding, so none is ever zeroed.
        const bool set = accum->binsSet < due;
        if (set)
            accum->binsSet = due;
        const double* b = segment->data();
        products[count++] = SegmentProduct{ b, accum->data(), set };
        if (count == CDSPConvolverEven::MaxSegments) {
            segmentProducts(spectrum, products, count, binsDone, due);
            count = 0;
        }
    }
    if (count > 0)
        segmentProducts(spectrum, products, count, binsDone, due);
    binsDone = due;
}

// ---------------------------------------------------------------------------------------------
// CDSPConvolverEven

CDSPConvolverEven::CDSPConvolverEven(CDSPBlockManager* manager) :
    blockManager(manager), brute(new CDSPBruteConvolverEven(manager))
{
    CSyncKeeperNSC lock(PreDelaySync.getMutex());
    int chosen = IndexRemap[0];
    for (int index : IndexRemap)
        if (PreDelays[index] < PreDelays[chosen])
            chosen = index;
    preDelayIndex = chosen;
    ++PreDelays[chosen];
}

CDSPConvolverEven::~CDSPConvolverEven()
{
    {
        CSyncKeeperNSC lock(PreDelaySync.getMutex());
        --PreDelays[preDelayIndex];
    }
    dropLevelsFrom(0);
    brute.reset();
}

void CDSPConvolverEven::dropLevelsFrom(int count)
{
    if (count < levels.getCount())
        levels.setItemCount(count); // last first
}

bool CDSPConvolverEven::setKernel(const double* kernel, int len, double gain)
{
    static const double silence = 0.0;
    bool complete = true;
    if (kernel == nullptr || len < 1) {
        kernel = &silence;
        len = 1;
        complete = false;
    }
    if (len <= HeadLen) {
        brute->setKernel(kernel, len, gain);
        dropLevelsFrom(0);
        return complete;
    }
    brute->setKernel(kernel, HeadLen, gain);

    const double* taps = kernel + HeadLen;
    int remaining = len - HeadLen;
    int start = HeadLen;
    int L = 32;
    int order = 5;
    int outDelay = 0;
    int used = 0;
    for (int i = 0; i < MaxLevels; ++i) {
        // The following level starts at tap 10 L; this level covers the taps up to there in
        // whole segments, and the part of a segment it covers beyond that tap becomes the
        // following level's output delay.
        const int next = 4 * L;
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
        if (remaining <= count * L)
            count = (remaining + L - 1) / L;
        if (i >= levels.getCount() && !levels.add().init(blockManager, order, L * preDelayIndex / 8, outDelay)) {
            dropLevelsFrom(i);
            return false;
        }
        levels[i].setKernel(count, taps, remaining, gain);
        used = i + 1;
        if (remaining == 0)
            break;
        L = next;
        order += 2;
        outDelay = nextOutDelay;
        start = nextStart;
    }
    dropLevelsFrom(used);
    return complete;
}

void CDSPConvolverEven::process(const double* in, double* out, int n)
{
    brute->process(in, out, n);
    for (int i = 0; i < levels.getCount(); ++i)
        levels[i].process(in, out, n);
}

void CDSPConvolverEven::clear()
{
    brute->clear();
    for (int i = 0; i < levels.getCount(); ++i)
        levels[i].requestClear();
}

} // namespace lumo
