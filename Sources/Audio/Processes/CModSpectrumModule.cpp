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

namespace lumo {

namespace {

double* zeroed(CDSPBlockRef& ref, CDSPBlockManager* manager, int count)
{
    double* data = ref.allocSamples(manager, count);
    if (data != nullptr)
        std::memset(data, 0, static_cast<size_t>(count) * sizeof(double));
    return data;
}

// m[k] = |X(k)| for k = 1..half-1 from the Perm packing (re, im pairs from index 2). Two bins
// per vector: the same products, sum and correctly rounded root as one at a time, so the same
// bits, at half the square roots' cost.
void magnitudesOf(const double* perm, double* m, int half)
{
    int k = 1;
#if defined(__SSE2__)
    for (; k + 1 < half; k += 2) {
        const __m128d a = _mm_loadu_pd(perm + 2 * k);
        const __m128d b = _mm_loadu_pd(perm + 2 * k + 2);
        const __m128d a2 = _mm_mul_pd(a, a);
        const __m128d b2 = _mm_mul_pd(b, b);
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

} // namespace

CModSpectrumModule::~CModSpectrumModule()
{
    giveBackFFT();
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
    bool reinit = configChanged || slots[Reset].changed;
    bool timing = false;
    if (slots[BlockSize].changed) {
        int index = roundToIntSaturated(slot(BlockSize));
        // The keeper and the buffers serve these orders only.
        index = index < 0 ? 0 : index > MaxSizeIndex ? MaxSizeIndex : index;
        fftOrder = index + MinOrder;
        frameLength = 1 << fftOrder;
        binCount = frameLength / 2 + 1;
        reinit = true;
    }
    if (slots[Overlap].changed) {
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
        coef = 1.0 - std::pow(0.1, 1.0 / ((sampleRate / hop) * avgTime));
    }
    if (reinit) {
        clear();
        lastRecordTime = envTime();
        countdown = hop;
        outputCount = 0;
    }
    clock = envTime();
}

void CModSpectrumModule::clear()
{
    initModule();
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
    pool.reserve(stockBins, -stockCount);
    pool.reserve(bins, count);
    stockBins = bins;
    stockCount = count;
}

void CModSpectrumModule::initModule()
{
    ready = false;
    if (frameLength < 1)
        return;
    if (fft != nullptr && fft->order != fftOrder)
        giveBackFFT();
    if (fft == nullptr)
        fft = CDSPRealFFTKeeper::acquire(fftOrder);
    windowScale = WindowGain / frameLength;
    writePos = 0;
    const int n = frameLength;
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
    const double* x = inputCount > 0 ? inputData(0) : nullptr;
    double* r = ring.data();
    const int n = frameLength;
    int done = 0;
    while (done < length) {
        const int take = countdown < length - done ? countdown : length - done;
        int left = take;
        while (left > 0) {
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
    for (int k = 0; k < tail; ++k)
        f[k] = r[writePos + k] * w[k];
    for (int k = tail; k < n; ++k)
        f[k] = r[k - tail] * w[k];
    fft->forward(f, f);
    combineSpectrum(f, primaryAcc.data(), primaryKind, primaryCount, primaryMean.data());
    if (secEnabled)
        combineSpectrum(f, secAcc.data(), secKind, secCount, secMean.data());
    frame.reset();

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
    m[0] = std::fabs(perm[0]);
    m[half] = std::fabs(perm[1]);
    magnitudesOf(perm, m, half);
    const int bins = binCount;
    const double c = coef;
    switch (kind) {
    case Max:
        for (int k = 0; k < bins; ++k)
            acc[k] = acc[k] < m[k] ? m[k] : acc[k];
        break;
    case Avg:
        for (int k = 0; k < bins; ++k)
            acc[k] = acc[k] + m[k];
        ++count;
        break;
    case RtMax:
        for (int k = 0; k < bins; ++k)
            acc[k] = m[k] > acc[k] ? m[k] : acc[k] + (m[k] - acc[k]) * c;
        break;
    case RtSigma:
        for (int k = 0; k < bins; ++k)
            mean[k] = mean[k] + (m[k] - mean[k]) * c;
        for (int k = 0; k < bins; ++k) {
            const double d = mean[k] - m[k];
            const double a2 = acc[k] * acc[k];
            acc[k] = std::sqrt(std::fabs(a2 + (d * d - a2) * c));
        }
        break;
    default:
        for (int k = 0; k < bins; ++k)
            acc[k] = acc[k] + (m[k] - acc[k]) * c;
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
    record->time = clock - 0.5 * frameLength / sampleRate;
    record->sampleRate = sampleRate;
    record->blockSize = frameLength;
    record->mode = kind;
    record->timeSpan = kind == Max || kind == Avg ? clock - resetTime : avgTime;
    collector->submitVizData(source, record);
}

} // namespace lumo
