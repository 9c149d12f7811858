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

double CDSPConvolverAG::calculate(CChannels& channels, double sampleRate)
{
    if (fft.isEmpty() || channels.getCount() == 0)
        return 0.0;
    CFixedBuffer<double> noise;
    CFixedBuffer<double> work;
    noise.alloc(FFTLen);
    work.alloc(FFTLen);

    // Triangular noise through a one-pole low-pass 3 dB down at 1 kHz, stored with the
    // transform's scale so that the unscaled inverse gives the convolution at its true level.
    CRandom random;
    const double b = 2.0 - std::cos(2.0 * std::numbers::pi * 1000.0 / sampleRate);
    const double a = 1.0 - b + std::sqrt(b * b - 1.0);
    const double scale = fft->scale;
    double y = 0.0;
    double energy = 0.0;
    for (int i = 0; i < NoiseLen; ++i) {
        const double r1 = random.next();
        const double r2 = random.next();
        const double x = (r1 + r2) * 16777216.0 / 16777215.0 - 1.0;
        y += (x - y) * a;
        noise[i] = y * scale;
        energy += y * y;
    }
    std::memset(noise.getPtr() + NoiseLen, 0, NoiseLen * sizeof(double));
    const double refRms = std::sqrt(energy / FFTLen);
    fft->forward(noise.getPtr(), noise.getPtr());

    double acc = 0.0;
    for (int ch = 0; ch < channels.getCount(); ++ch) {
        const CBuffer<double, 48, CLumoMemAllocator>& h = channels[ch];
        const int n = h.getCapacity();
        const double* src = h.getPtr();
        double* w = work.getPtr();
        // Folded modulo NoiseLen, so that the product with the noise never wraps around.
        std::memset(w, 0, FFTLen * sizeof(double));
        for (int k = 0; k < n; ++k)
            w[k % NoiseLen] += src[k];
        fft->forward(w, w);
        ippsMulPerm_64f(w, noise.getPtr(), w, FFTLen);
        fft->inverse(w, w);
        double sum = 0.0;
        for (int k = 0; k < FFTLen; ++k)
            sum += w[k] * w[k];
        const double rms = std::sqrt(sum / FFTLen);
        const double ratio = refRms / rms;
        acc += ratio * ratio;
    }

    double dB = std::log(acc / channels.getCount()) * DBPerNeper;
    // A non-finite sample makes the measurement NaN, which no limit would catch.
    if (std::isnan(dB) || dB < MinDB)
        dB = MinDB;
    else if (dB > MaxDB)
        dB = MaxDB;
    return std::exp(dB / DBPerNeperAmplitude);
}

} // namespace lumo
