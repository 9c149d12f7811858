/*
 * Turns one audio channel into spectrum records. process writes the input into a ring, and
 * whenever the hop countdown runs out analyseFrame windows the latest frame, transforms it, folds
 * the bin magnitudes into one or two accumulators and, when a record is due, publishes copies of
 * them. update derives sizes, hop and smoothing from the slots and rebuilds the buffers through
 * clear and initModule; until that has succeeded, process does nothing. The FFT comes from a
 * shared keeper and large record storage from a shared pool, and the destructor gives up its claim
 * on both.
 */
#include "CModSpectrumModule.h"

#include "CAudioEnv.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessTerminalBase.h"
#include "CAudioVizBinPool.h"
#include "CAudioVizCollector.h"
#include "CDSPRealFFT.h"
#include "NumericHelpers.h"

#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace lumo {

namespace {

// A failed allocation comes back as null, which initModule collects in its held flag.
double* zeroed(CDSPBlockRef& ref, CDSPBlockManager* manager, int count)
{
    double* data = ref.allocSamples(manager, count);
    if (data != nullptr)
        std::memset(data, 0, static_cast<size_t>(count) * sizeof(double));
    return data;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define LUMO_SPECTRUM_AVX512 1

// magnitudesOf's loop eight bins at a time, up to the returned bin: the square roots dominate
// the fold, and a 512-bit root costs about what a 128-bit one does.
__attribute__((target("avx512f"))) int magnitudesAvx512(const double* perm, double* m, int half)
{
    // Indices 0 to 7 pick from the first vector and 8 to 15 from the second, so these gather the
    // squared real and the squared imaginary parts of eight bins.
    const __m512i re = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
    const __m512i im = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
    int k = 1;
    // With half = 512 the last full group starts at bin 497, and the returned 505 leaves bins 505
    // to 511 to the caller's narrower loops.
    for (; k + 7 < half; k += 8) {
        const __m512d a = _mm512_loadu_pd(perm + 2 * k);
        const __m512d b = _mm512_loadu_pd(perm + 2 * k + 8);
        const __m512d a2 = _mm512_mul_pd(a, a);
        const __m512d b2 = _mm512_mul_pd(b, b);
        const __m512d power = _mm512_add_pd(_mm512_permutex2var_pd(a2, re, b2), _mm512_permutex2var_pd(a2, im, b2));
        // Zero-masked with every lane set: the plain form's undefined source warns in GCC 12.
        _mm512_storeu_pd(m + k, _mm512_maskz_sqrt_pd(0xFF, power));
    }
    return k;
}

const bool HaveAvx512 = __builtin_cpu_supports("avx512f");
#endif

// m[k] = |X(k)| for k = 1..half-1 from the Perm packing (re, im pairs from index 2). Several
// bins per vector: the same products, sum and correctly rounded root as one at a time, so the
// same bits, at a fraction of the square roots' cost.
void magnitudesOf(const double* perm, double* m, int half)
{
    int k = 1;
#if defined(LUMO_SPECTRUM_AVX512)
    if (HaveAvx512)
        k = magnitudesAvx512(perm, m, half);
#endif
#if defined(__SSE2__)
    for (; k + 1 < half; k += 2) {
        const __m128d a = _mm_loadu_pd(perm + 2 * k);
        const __m128d b = _mm_loadu_pd(perm + 2 * k + 2);
        const __m128d a2 = _mm_mul_pd(a, a);
        const __m128d b2 = _mm_mul_pd(b, b);
        // a2 holds the two squares of bin k and b2 those of bin k + 1, so adding the low halves to
        // the high halves gives both powers in bin order.
        const __m128d power = _mm_add_pd(_mm_unpacklo_pd(a2, b2), _mm_unpackhi_pd(a2, b2));
        _mm_storeu_pd(m + k, _mm_sqrt_pd(power));
    }
#endif
    for (; k < half; ++k) {
        const double re = perm[2 * k];
        const double im = perm[2 * k + 1];
        m[k] = std::sqrt(re * re + im * im);
    }
}

// The bin rules' operations on one bin (double) or two (__m128d), so that each rule is written
// once and its vector form does, lane by lane, exactly what its scalar form does.
namespace ops {
inline double add(double a, double b) { return a + b; }
inline double sub(double a, double b) { return a - b; }
inline double mul(double a, double b) { return a * b; }
inline bool less(double a, double b) { return a < b; }
inline double select(bool mask, double yes, double no) { return mask ? yes : no; }
// The first argument only selects the overload, so a generic rule gets one value or two equal
// lanes to match its operands.
inline double splat(double, double c) { return c; }
inline double sqrt(double a) { return std::sqrt(a); }
inline double abs(double a) { return std::fabs(a); }
inline double load(double, const double* p, int k) { return p[k]; }
#if defined(__SSE2__)
inline __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
inline __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
inline __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
inline __m128d less(__m128d a, __m128d b) { return _mm_cmplt_pd(a, b); }
inline __m128d select(__m128d mask, __m128d yes, __m128d no)
{
    // A comparison sets all bits of a lane or none, so the masks pass each lane whole from one
    // side.
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}
inline __m128d splat(__m128d, double c) { return _mm_set1_pd(c); }
inline __m128d sqrt(__m128d a) { return _mm_sqrt_pd(a); }
// -0.0 has only the sign bit set, and clearing that bit gives the absolute value.
inline __m128d abs(__m128d a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
inline __m128d load(__m128d, const double* p, int k) { return _mm_loadu_pd(p + k); }
#endif
} // namespace ops

// acc[k] = rule(acc[k], m[k], k) for k = 0..bins-1, two bins at a time.
template <class TRule>
void combineBins(double* acc, const double* m, int bins, TRule rule)
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 1 < bins; k += 2)
        _mm_storeu_pd(acc + k, rule(_mm_loadu_pd(acc + k), _mm_loadu_pd(m + k), k));
#endif
    // With SSE2, 513 bins run as 256 pairs and leave bin 512 to this loop.
    for (; k < bins; ++k)
        acc[k] = rule(acc[k], m[k], k);
}

// out[k] = a[k] * b[k], two at a time.
void multiply(const double* a, const double* b, double* out, int n)
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 1 < n; k += 2)
        _mm_storeu_pd(out + k, _mm_mul_pd(_mm_loadu_pd(a + k), _mm_loadu_pd(b + k)));
#endif
    for (; k < n; ++k)
        out[k] = a[k] * b[k];
}

} // namespace

CModSpectrumModule::~CModSpectrumModule()
{
    giveBackFFT();
    // Withdraws this module's reservation from the shared pool.
    setStock(0, 0);
}

double CModSpectrumModule::envTime() const
{
    const CAudioEnv* env = node != nullptr && node->env != nullptr ? node->env->audioEnv : nullptr;
    return env != nullptr ? env->timePosition : 0.0;
}

double CModSpectrumModule::envVizRate() const
{
    const CAudioEnv* env = node != nullptr && node->env != nullptr ? node->env->audioEnv : nullptr;
    return env != nullptr ? env->vizRate : CAudioEnv::DefaultVizRate;
}

long CModSpectrumModule::init()
{
    CAudioVizCollector* collector = node->env != nullptr ? node->env->vizCollector : nullptr;
    // Both sources stay null without a collector or a node name, and publish then returns early.
    primarySource = secSource = nullptr;
    if (collector != nullptr && node->name != nullptr) {
        primarySource = collector->getViz(*node->name);
        secSource = collector->getViz(*node->name + CString("-sec"));
    }
    return 0;
}

void CModSpectrumModule::regParam0()
{
    bindModuleSlots(*this, slots, SlotCount);
}

void CModSpectrumModule::update()
{
    // reinit restarts the analysis with empty accumulators, while timing only recomputes the hop
    // and the smoothing coefficient and keeps what has been gathered.
    bool reinit = configChanged || slots[Reset].changed;
    bool timing = false;
    if (slots[BlockSize].changed) {
        int index = roundToIntSaturated(slot(BlockSize));
        // The keeper and the buffers serve these orders only.
        index = index < 0 ? 0 : index > MaxSizeIndex ? MaxSizeIndex : index;
        fftOrder = index + MinOrder;
        frameLength = 1 << fftOrder;
        // Bins run from 0 to half the sample rate inclusive, so 1024 samples give 513 bins.
        binCount = frameLength / 2 + 1;
        reinit = true;
    }
    if (slots[Overlap].changed) {
        // An overlap of 0.75 leaves a hop of a quarter frame, 256 samples for a frame of 1024.
        hopFraction = 1.0 - slot(Overlap);
        timing = true;
    }
    if (slots[Type].changed) {
        primaryKind = roundToIntSaturated(slot(Type));
        reinit = true;
    }
    if (slots[SecEnable].changed) {
        secEnabled = slot(SecEnable) >= 0.5;
        reinit = true;
    }
    if (slots[SecType].changed) {
        secKind = roundToIntSaturated(slot(SecType));
        // While the second analysis is off its new kind is only stored; switching it on restarts
        // everything anyway.
        reinit = reinit || secEnabled;
    }
    if (slots[AvgTime].changed) {
        avgTime = slot(AvgTime);
        timing = true;
    }
    if (reinit || timing) {
        // A hop of 0 would never end a frame.
        hop = roundToIntSaturated(frameLength * hopFraction);
        if (hop < 1)
            hop = 1;
        // Chosen so that a tenth of a step's difference is left after avgTime. At 48000 Hz with a
        // hop of 480 and 0.1 s that is 10 hops, so coef is 1 - 0.1^(1/10), about 0.206.
        coef = 1.0 - std::pow(0.1, 1.0 / ((sampleRate / hop) * avgTime));
    }
    // After a mere timing change the running countdown finishes first, and the new hop applies
    // from the next frame on.
    if (reinit) {
        clear();
        lastRecordTime = envTime();
        countdown = hop;
        outputCount = 0;
    }
    // Realigns the clock with the environment's time; between updates process advances it by the
    // samples it consumes.
    clock = envTime();
}

void CModSpectrumModule::clear()
{
    initModule();
    // Max and Avg records report their time span from this moment.
    resetTime = envTime();
}

void CModSpectrumModule::giveBackFFT()
{
    CDSPRealFFTKeeper::giveBack(fft);
    fft = nullptr;
}

void CModSpectrumModule::setStock(int bins, int count)
{
    if (!CAudioVizBinPool::isLarge(bins))
        count = 0;
    if (bins == stockBins && count == stockCount)
        return;
    CAudioVizBinPool& pool = CAudioVizBinPool::global();
    // The pool is shared, so the module takes back its old share before adding the new one. For
    // bin counts that are not large the count is 0.
    pool.reserve(stockBins, -stockCount);
    pool.reserve(bins, count);
    stockBins = bins;
    stockCount = count;
}

void CModSpectrumModule::initModule()
{
    // Stays false on an early return or a failed allocation, which keeps process away from missing
    // buffers.
    ready = false;
    if (frameLength < 1)
        return;
    // An FFT of the right order is kept across resets; only a change of order exchanges it.
    if (fft != nullptr && fft->order != fftOrder)
        giveBackFFT();
    if (fft == nullptr)
        fft = CDSPRealFFTKeeper::acquire(fftOrder);
    windowScale = WindowGain / frameLength;
    writePos = 0;
    const int n = frameLength;
    // held stands last in these conditions so that each allocation is still tried after an earlier
    // one failed.
    bool held = zeroed(ring, blockManager, n) != nullptr;
    held = zeroed(primaryAcc, blockManager, binCount) != nullptr && held;
    held = zeroed(primaryMean, blockManager, binCount) != nullptr && held;
    held = magnitudes.allocSamples(blockManager, binCount) != nullptr && held;
    primaryCount = 0;
    if (secEnabled) {
        held = zeroed(secAcc, blockManager, binCount) != nullptr && held;
        held = zeroed(secMean, blockManager, binCount) != nullptr && held;
        secCount = 0;
    } else {
        secAcc.reset();
        secMean.reset();
    }
    // The window by the recurrence of a frame, k = 0..N-1, made once here rather than at every
    // frame: every frame starts it at k = 0, so the values are the same.
    if (double* w = window.allocSamples(blockManager, n)) {
        // Builds half x (1 - cos(2 pi k / n)) without a cosine per sample: g = half x sin(k a - pi
        // / 2) follows from sin(x + a) = 2 cos(a) sin(x) - sin(x - a). For n = 4 the values are 0,
        // half, 2 half, half. The scale is part of the window, so the magnitudes need no further
        // factor.
        const double half = windowScale * 0.5;
        const double a = 2.0 * std::numbers::pi / n;
        const double factor = 2.0 * std::cos(a);
        double previous = half * std::sin(-std::numbers::pi / 2.0 - a);
        double g = -half;
        for (int k = 0; k < n; ++k) {
            w[k] = half + g;
            const double next = factor * g - previous;
            previous = g;
            g = next;
        }
    } else {
        held = false;
    }
    interval = 1.0 / envVizRate();
    setStock(binCount, secEnabled ? 2 * StockPerSource : StockPerSource);
    ready = held && fft != nullptr;
}

void CModSpectrumModule::process()
{
    const int length = blockLength;
    if (length < 1 || !ready)
        return;
    // A missing input is analysed as silence, so frames and records keep their pace.
    const double* x = inputCount > 0 ? inputData(0) : nullptr;
    double* r = ring.data();
    const int n = frameLength;
    int done = 0;
    while (done < length) {
        // Stops at the end of the block or of the hop, whichever is nearer. With a hop of 256, a
        // block of 600 splits into 256, 256 and 88, giving two frames and a countdown of 168.
        const int take = countdown < length - done ? countdown : length - done;
        int left = take;
        while (left > 0) {
            // Splits the copy where the ring wraps; the loop also copes with a hop longer than the
            // ring.
            const int part = left < n - writePos ? left : n - writePos;
            if (x != nullptr)
                std::memcpy(r + writePos, x + done, static_cast<size_t>(part) * sizeof(double));
            else
                std::memset(r + writePos, 0, static_cast<size_t>(part) * sizeof(double));
            writePos += part;
            if (writePos == n)
                writePos = 0;
            done += part;
            left -= part;
        }
        // Advanced before the analysis, so that clock stands at the end of the frame when
        // analyseFrame reads it.
        clock += take / sampleRate;
        if (take == countdown) {
            analyseFrame();
            countdown = hop;
        } else {
            countdown -= take;
        }
    }
}

void CModSpectrumModule::analyseFrame()
{
    const int n = frameLength;
    CDSPBlockRef frame(blockManager->allocSamples(n));
    double* f = frame.data();
    if (f == nullptr)
        return;
    const double* r = ring.data();
    const double* w = window.data();
    // Oldest sample first: from the write position to the end of the ring, then its start.
    const int tail = n - writePos;
    multiply(r + writePos, w, f, tail);
    multiply(r, w + tail, f + tail, n - tail);
    // The transform runs in place, and both analyses below read the same result.
    fft->forward(f, f);
    combineSpectrum(f, primaryAcc.data(), primaryKind, primaryCount, primaryMean.data());
    if (secEnabled)
        combineSpectrum(f, secAcc.data(), secKind, secCount, secMean.data());
    frame.reset();

    // Frames end only at hops, so a record may come somewhat early rather than a whole hop late.
    // At 30 records a second the threshold is 25.6 ms: hops of 10.7 ms publish at the third, 32
    // ms, where the full 33.3 ms would wait for the fourth.
    if (clock - lastRecordTime >= interval / 1.3) {
        publish(primarySource, primaryAcc.data(), primaryKind, primaryCount);
        if (secEnabled)
            publish(secSource, secAcc.data(), secKind, secCount);
        lastRecordTime = clock;
        interval = 1.0 / envVizRate();
    }
}

void CModSpectrumModule::combineSpectrum(const double* perm, double* acc, int kind, int32_t& count, double* mean)
{
    const int half = frameLength / 2;
    double* m = magnitudes.data();
    // The packing keeps the two purely real bins, 0 and half, in the first two places, so they
    // need no root.
    m[0] = std::fabs(perm[0]);
    m[half] = std::fabs(perm[1]);
    magnitudesOf(perm, m, half);
    const int bins = binCount;
    const double c = coef;
    switch (kind) {
    case Max:
        // Holds the largest magnitude since the last reset.
        combineBins(acc, m, bins, [](auto a, auto v, int) { return ops::select(ops::less(a, v), v, a); });
        break;
    case Avg:
        // Only the sum is kept here; publish divides it by count.
        combineBins(acc, m, bins, [](auto a, auto v, int) { return ops::add(a, v); });
        ++count;
        break;
    // Rises to a larger magnitude at once and falls towards a smaller one by the share c per
    // frame.
    case RtMax:
        combineBins(acc, m, bins, [c](auto a, auto v, int) {
            return ops::select(ops::less(a, v), v, ops::add(a, ops::mul(ops::sub(v, a), ops::splat(a, c))));
        });
        break;
    case RtSigma:
        // Every mean moves before any deviation is taken.
        combineBins(mean, m, bins, [c](auto mu, auto v, int) { return ops::add(mu, ops::mul(ops::sub(v, mu), ops::splat(mu, c))); });
        // Smooths the squared deviation and stores its root. With c = 0.5, a mean of 2, a
        // deviation of 0 and a magnitude of 4, the mean becomes 3 and the deviation sqrt(0.5),
        // about 0.71.
        combineBins(acc, m, bins, [c, mean](auto a, auto v, int k) {
            const auto d = ops::sub(ops::load(a, mean, k), v);
            const auto a2 = ops::mul(a, a);
            return ops::sqrt(ops::abs(ops::add(a2, ops::mul(ops::sub(ops::mul(d, d), a2), ops::splat(a, c)))));
        });
        break;
    // Any other kind gives the plain smoothed mean.
    default:
        combineBins(acc, m, bins, [c](auto a, auto v, int) { return ops::add(a, ops::mul(ops::sub(v, a), ops::splat(a, c))); });
        break;
    }
}

void CModSpectrumModule::publish(CAudioViz* source, const double* acc, int kind, int32_t count)
{
    CAudioVizCollector* collector = node != nullptr && node->env != nullptr ? node->env->vizCollector : nullptr;
    if (collector == nullptr || source == nullptr)
        return;
    const int bins = binCount;
    double* storage = nullptr;
    CAudioVizBinPool& pool = CAudioVizBinPool::global();
    if (CAudioVizBinPool::isLarge(bins)) {
        // When the pool has no storage the record is dropped and counted, and the accumulators
        // carry on unharmed.
        storage = pool.takeBins(bins);
        if (storage == nullptr) {
            ++droppedRecords;
            return;
        }
    }
    auto* record = new CAudioVizDataSpectrum;
    if (record == nullptr) {
        pool.recycleBins(storage, bins);
        ++droppedRecords;
        return;
    }
    if (storage != nullptr)
        record->adoptBins(storage, bins, bins, &pool);
    else
        record->sizeValues(bins);
    double* values = record->values.getPtr();
    if (values == nullptr) {
        delete record;
        ++droppedRecords;
        return;
    }
    // Only Avg raises the count and every reset zeroes it, so the other kinds are copied unscaled.
    if (count >= 1) {
        const double scale = 1.0 / count;
        for (int k = 0; k < bins; ++k)
            values[k] = acc[k] * scale;
    } else {
        std::memcpy(values, acc, static_cast<size_t>(bins) * sizeof(double));
    }
    record->channel = channel;
    record->group = group;
    record->band = 0;
    // Dates the record at the middle of its frame: 1024 samples at 48000 Hz put it 10.7 ms before
    // clock.
    record->time = clock - 0.5 * frameLength / sampleRate;
    record->sampleRate = sampleRate;
    record->blockSize = frameLength;
    record->mode = kind;
    // Max and Avg cover everything since the reset, the running kinds only their smoothing time.
    record->timeSpan = kind == Max || kind == Avg ? clock - resetTime : avgTime;
    collector->submitVizData(source, record);
}

} // namespace lumo
