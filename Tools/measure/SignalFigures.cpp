#include "SignalFigures.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace dravelmeasure {

namespace {

constexpr double Pi = 3.14159265358979323846;

// In-place radix-2 transform; the size is a power of two.
void transform(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * Pi / static_cast<double>(length);
        for (size_t start = 0; start < n; start += length)
            for (size_t k = 0; k < length / 2; ++k) {
                // Each twiddle from its own angle: no drift along long transforms.
                const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                const std::complex<double> u = a[start + k], v = a[start + k + length / 2] * w;
                a[start + k] = u + v;
                a[start + k + length / 2] = u - v;
            }
    }
}

std::pair<size_t, size_t> binRange(const Spectrum& s, double loHz, double hiHz)
{
    const size_t last = s.power.empty() ? 0 : s.power.size() - 1;
    const size_t lo = std::min(last, static_cast<size_t>(std::ceil(loHz / s.binHz)));
    const size_t hi = std::min(last, static_cast<size_t>(std::floor(hiHz / s.binHz)));
    return {lo, std::max(lo, hi)};
}

} // namespace

Spectrum spectrumOf(const std::vector<float>& x, double rate, size_t minSize, bool hann)
{
    size_t n = 1;
    while (n < std::max(minSize, x.size()))
        n <<= 1;
    std::vector<std::complex<double>> a(n);
    const double length = static_cast<double>(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = hann ? 0.5 - 0.5 * std::cos(2.0 * Pi * (static_cast<double>(i) + 0.5) / length) : 1.0;
        a[i] = w * static_cast<double>(x[i]);
    }
    transform(a);
    Spectrum s;
    s.binHz = rate / static_cast<double>(n);
    s.power.resize(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        s.power[k] = std::norm(a[k]);
    return s;
}

Spectrum responseOf(const Spectrum& withPath, const Spectrum& withoutPath)
{
    Spectrum r;
    r.binHz = withPath.binHz;
    r.power.resize(std::min(withPath.power.size(), withoutPath.power.size()));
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

double toDb(double ratio) { return 20.0 * std::log10(ratio); }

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
    return 10.0 * std::log10(std::max(sum / static_cast<double>(hi - lo + 1), 1e-300));
}

std::vector<double> bandLevelsDb(const Spectrum& s, double loHz, double hiHz, int bandsPerOctave)
{
    std::vector<double> levels;
    const double step = std::pow(2.0, 1.0 / bandsPerOctave);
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

} // namespace dravelmeasure
