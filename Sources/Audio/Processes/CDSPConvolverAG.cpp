/*
 * Measures how far each impulse channel changes the level of a fixed noise burst and returns the
 * gain that undoes it. calculate builds the noise and transforms it once, multiplies each folded
 * channel's spectrum by it and compares the RMS of the result with that of the noise. The mean
 * power ratio, limited in dB, becomes the linear gain.
 */
#include "CDSPConvolverAG.h"

#include "CFixedBuffer.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace lumo {

namespace {
constexpr double DBPerNeper = 4.342944819032518;        // 10 / ln 10
constexpr double DBPerNeperAmplitude = 8.685889638065037; // 20 / ln 10
} // namespace

CDSPConvolverAG::CDSPConvolverAG()
{
    fft.reset(CDSPRealFFTKeeper::acquire(Order));
}

double CDSPConvolverAG::minGain()
{
    return std::exp(MinDB / DBPerNeperAmplitude);
}

double CDSPConvolverAG::maxGain()
{
    return std::exp(MaxDB / DBPerNeperAmplitude);
}

int CDSPConvolverAG::spanOf(double sampleRate)
{
    // Doubles the span until the rate divided by it is within SpanRate: 96000 gives 2, 192000
    // gives 4 and 384000 gives 8. A NaN rate fails the comparison at once and leaves 1.
    int span = 1;
    while (span < MaxSpan && sampleRate / span > SpanRate)
        span *= 2;
    return span;
}

double CDSPConvolverAG::calculate(CChannels& channels, double sampleRate)
{
    if (fft.isEmpty() || channels.getCount() == 0)
        return 0.0;
    const int span = spanOf(sampleRate);
    CDSPRealFFTKeeper wider;
    if (span > 1) {
        // Each doubling of the span takes one more order: span 4 needs order 15.
        int order = Order;
        for (int s = span; s > 1; s /= 2)
            ++order;
        wider.reset(CDSPRealFFTKeeper::acquire(order));
        if (wider.isEmpty())
            return 0.0;
    }
    CDSPRealFFT* transform = span > 1 ? wider.get() : fft.get();
    const int noiseLen = NoiseLen * span;
    const int fftLen = FFTLen * span;
    CFixedBuffer<double> noise;
    CFixedBuffer<double> work;
    noise.alloc(fftLen);
    work.alloc(fftLen);

    // Triangular noise through a one-pole low-pass 3 dB down at 1 kHz, stored with the
    // transform's scale so that the unscaled inverse gives the convolution at its true level.
    CRandom random;
    const double b = 2.0 - std::cos(2.0 * std::numbers::pi * 1000.0 / sampleRate);
    const double a = 1.0 - b + std::sqrt(b * b - 1.0);
    const double scale = transform->scale;
    double y = 0.0;
    double energy = 0.0;
    for (int i = 0; i < noiseLen; ++i) {
        const double r1 = random.next();
        const double r2 = random.next();
        const double x = (r1 + r2) * 16777216.0 / 16777215.0 - 1.0;
        y += (x - y) * a;
        noise[i] = y * scale;
        energy += y * y;
    }
    std::memset(noise.getPtr() + noiseLen, 0, noiseLen * sizeof(double));
    // Averaged over fftLen, the zero half included, because each channel's output below is
    // averaged over the same length.
    const double refRms = std::sqrt(energy / fftLen);
    transform->forward(noise.getPtr(), noise.getPtr());

    double acc = 0.0;
    for (int ch = 0; ch < channels.getCount(); ++ch) {
        const CBuffer<double, 48, CLumoMemAllocator>& h = channels[ch];
        const int n = h.getCapacity();
        const double* src = h.getPtr();
        double* w = work.getPtr();
        // Folded modulo the burst's length, so that the product with the noise never wraps around.
        std::memset(w, 0, fftLen * sizeof(double));
        for (int k = 0; k < n; ++k)
            w[k % noiseLen] += src[k];
        transform->forward(w, w);
        ippsMulPerm_64f(w, noise.getPtr(), w, fftLen);
        transform->inverse(w, w);
        double sum = 0.0;
        for (int k = 0; k < fftLen; ++k)
            sum += w[k] * w[k];
        // A silent channel has rms 0, so its ratio is infinite and the limit below turns it into
        // MaxDB.
        const double rms = std::sqrt(sum / fftLen);
        const double ratio = refRms / rms;
        acc += ratio * ratio;
    }

    // 10 log10 of the mean power ratio: a single channel that halves the noise's level gives ratio
    // 2, acc 4 and 6.02 dB, hence a gain of 2.
    double dB = std::log(acc / channels.getCount()) * DBPerNeper;
    // A non-finite sample makes the measurement NaN, which no limit would catch.
    if (std::isnan(dB) || dB < MinDB)
        dB = MinDB;
    else if (dB > MaxDB)
        dB = MaxDB;
    return std::exp(dB / DBPerNeperAmplitude);
}

} // namespace lumo
