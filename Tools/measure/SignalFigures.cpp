/*
 * Measures signals: spectra, band levels, RMS, distortion and loudness. Both spectrum functions go
 * through powerOf, which windows, pads and transforms a stretch of samples into bin powers; the
 * band functions then read the resulting Spectrum through binRange. Powers are not normalised for
 * transform size or window, so absolute levels compare just between spectra made the same way.
 */
#include "SignalFigures.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace dravelmeasure {

namespace {

constexpr double Pi = 3.14159265358979323846;

// The twiddles of a radix-2 transform of one size, each from its own angle: no drift along
// long transforms, and made once for every frame of that size.
std::vector<std::complex<double>> twiddlesOf(size_t n)
{
    std::vector<std::complex<double>> w(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        w[k] = std::polar(1.0, -2.0 * Pi * static_cast<double>(k) / static_cast<double>(n));
    return w;
}

// In-place radix-2 transform; the size is a power of two and twiddles are twiddlesOf(size).
void transform(std::vector<std::complex<double>>& a, const std::vector<std::complex<double>>& twiddles)
{
    const size_t n = a.size();
    // Puts the elements in bit-reversed order, with j counting upwards from its top bit. For n =
    // 8, i = 1, 2, 3 meets j = 4, 2, 6. Swapping just when i < j keeps a pair from being swapped
    // back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        // The table is made for size n, so shorter stages step through it: at n = 8, length 2 has
        // stride 4 and length 8 has stride 1.
        const size_t stride = n / length;
        for (size_t start = 0; start < n; start += length)
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = a[start + k], v = a[start + k + length / 2] * twiddles[k * stride];
                a[start + k] = u + v;
                a[start + k + length / 2] = u - v;
            }
    }
}

// The power spectrum of x[from .. from + count) times window (or 1), zero-padded to n.
void powerOf(const std::vector<float>& x, size_t from, size_t count, const std::vector<double>* window,
             const std::vector<std::complex<double>>& twiddles, std::vector<std::complex<double>>& work,
             std::vector<double>& power)
{
    // The table's size sets the transform size. count must not exceed it, and from + count must
    // stay within x.
    const size_t n = twiddles.size() * 2;
    work.assign(n, std::complex<double>());
    for (size_t i = 0; i < count; ++i)
        work[i] = (window != nullptr ? (*window)[i] : 1.0) * static_cast<double>(x[from + i]);
    transform(work, twiddles);
    // Real input gives a mirrored upper half, so the bins from 0 to half the rate hold all there
    // is.
    power.resize(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        power[k] = std::norm(work[k]);
}

std::vector<double> hannOf(size_t length)
{
    std::vector<double> w(length);
    // The half-sample offset makes the window symmetric without zeros at its ends: length 4 gives
    // about 0.146, 0.854, 0.854, 0.146. Copies shifted by half a length add up to 1.
    for (size_t i = 0; i < length; ++i)
        w[i] = 0.5 - 0.5 * std::cos(2.0 * Pi * (static_cast<double>(i) + 0.5) / static_cast<double>(length));
    return w;
}

std::pair<size_t, size_t> binRange(const Spectrum& s, double loHz, double hiHz)
{
    const size_t last = s.power.empty() ? 0 : s.power.size() - 1;
    // Rounds inwards to bins inside the band. A band narrower than a bin may hold none, and then
    // the first bin above its lower edge stands in: with 10 Hz bins, 101 to 109 Hz gives bin 11
    // alone.
    const size_t lo = std::min(last, static_cast<size_t>(std::ceil(loHz / s.binHz)));
    const size_t hi = std::min(last, static_cast<size_t>(std::floor(hiHz / s.binHz)));
    return {lo, std::max(lo, hi)};
}

} // namespace

Spectrum spectrumOf(const std::vector<float>& x, double rate, size_t minSize, bool hann)
{
    // The next power of two, as transform needs: 96000 samples use 131072 points. The window spans
    // the samples, not the padding.
    size_t n = 2;
    while (n < std::max(minSize, x.size()))
        n <<= 1;
    const std::vector<double> window = hann ? hannOf(x.size()) : std::vector<double>();
    std::vector<std::complex<double>> work;
    Spectrum s;
    s.binHz = rate / static_cast<double>(n);
    powerOf(x, 0, x.size(), hann ? &window : nullptr, twiddlesOf(n), work, s.power);
    return s;
}

Spectrum responseOf(const Spectrum& withPath, const Spectrum& withoutPath)
{
    Spectrum r;
    r.binHz = withPath.binHz;
    r.power.resize(std::min(withPath.power.size(), withoutPath.power.size()));
    // Divides bin by bin, so both spectra must share one bin width. A bin with no reference power
    // gives 0.
    for (size_t k = 0; k < r.power.size(); ++k)
        r.power[k] = withoutPath.power[k] > 0.0 ? withPath.power[k] / withoutPath.power[k] : 0.0;
    return r;
}

double rmsOf(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

// For amplitude ratios: 2 gives about 6.02 dB, and 0 gives minus infinity.
double toDb(double ratio) { return 20.0 * std::log10(ratio); }

// The share of the energy above cutHz, as an amplitude ratio: 1 % of the power gives 0.1. The cut
// must lie above the test tone, and whatever falls below it is not counted. The Hann window keeps
// the tone's leakage from spreading past the cut.
double thdPlusNoise(const std::vector<float>& x, double rate, double cutHz)
{
    const Spectrum s = spectrumOf(x, rate, 0, true);
    double total = 0.0, above = 0.0;
    for (size_t k = 0; k < s.power.size(); ++k) {
        total += s.power[k];
        if (static_cast<double>(k) * s.binHz > cutHz)
            above += s.power[k];
    }
    return total > 0.0 ? std::sqrt(above / total) : 0.0;
}

double bandLevelDb(const Spectrum& s, double loHz, double hiHz)
{
    const auto [lo, hi] = binRange(s, loHz, hiHz);
    double sum = 0.0;
    for (size_t k = lo; k <= hi; ++k)
        sum += s.power[k];
    // A mean per bin, not a sum, so a wide band does not read higher than a narrow one on a flat
    // spectrum. The floor keeps silence finite, at -3000 dB.
    return 10.0 * std::log10(std::max(sum / static_cast<double>(hi - lo + 1), 1e-300));
}

std::vector<double> bandLevelsDb(const Spectrum& s, double loHz, double hiHz, int bandsPerOctave)
{
    std::vector<double> levels;
    const double step = std::pow(2.0, 1.0 / bandsPerOctave);
    // The small tolerance keeps the last band when repeated multiplication lands just above hiHz;
    // a band that truly passes it is dropped. 100 to 800 Hz at one per octave gives three bands.
    // loHz must be above 0, or f would not grow.
    for (double f = loHz; f * step <= hiHz * 1.0001; f *= step)
        levels.push_back(bandLevelDb(s, f, f * step));
    return levels;
}

double levelAlignedDistanceDb(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min(a.size(), b.size());
    if (n == 0)
        return 0.0;
    double mean = 0.0;
    // Removing the mean difference leaves the difference in shape: 0, 3, 6 against 10, 10, 10
    // deviates by -3, 0, 3, which gives about 2.45 dB. A pure level offset gives 0.
    for (size_t i = 0; i < n; ++i)
        mean += a[i] - b[i];
    mean /= static_cast<double>(n);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double d = a[i] - b[i] - mean;
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(n));
}

double loudnessLufs(const std::vector<float>& x, double rate)
{
    ebur128_state* state = ebur128_init(1, static_cast<unsigned long>(std::lround(rate)), EBUR128_MODE_I);
    if (state == nullptr)
        return -HUGE_VAL;
    double lufs = -HUGE_VAL;
    if (ebur128_add_frames_float(state, x.data(), x.size()) != EBUR128_SUCCESS
        || ebur128_loudness_global(state, &lufs) != EBUR128_SUCCESS)
        lufs = -HUGE_VAL;
    ebur128_destroy(&state);
    return lufs;
}

Spectrum averagedSpectrumOf(const std::vector<float>& x, double rate, size_t frame)
{
    Spectrum sum;
    sum.binHz = rate / static_cast<double>(frame);
    sum.power.assign(frame / 2 + 1, 0.0);
    const std::vector<double> window = hannOf(frame);
    const std::vector<std::complex<double>> twiddles = twiddlesOf(frame);
    std::vector<std::complex<double>> work;
    std::vector<double> power;
    int frames = 0;
    // Frames overlap by half, and a tail too short for a full frame is left out: 96000 samples
    // with a frame of 4096 give 45 frames. frame must be a power of two.
    for (size_t at = 0; at + frame <= x.size(); at += frame / 2, ++frames) {
        powerOf(x, at, frame, &window, twiddles, work, power);
        for (size_t k = 0; k < sum.power.size(); ++k)
            sum.power[k] += power[k];
    }
    for (double& p : sum.power)
        p /= std::max(frames, 1);
    return sum;
}

} // namespace dravelmeasure
