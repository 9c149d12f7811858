#pragma once
// The figures the voicing is judged by, computed from rendered samples: RMS, loudness, THD+N of
// a sine, band levels of a response or a signal and the distance between two responses. Pure functions; the
// renders that feed them come from BundleRenderer.
#include <cstddef>
#include <vector>

namespace dravelmeasure {

// A one-sided power spectrum: |X(k)|^2 for k = 0 .. size / 2, binHz apart.
struct Spectrum {
    std::vector<double> power;
    double binHz = 0.0;
};

// The spectrum of x zero-padded to the next power of two at or above minSize (and x's length),
// Hann-windowed over x's length when hann is set.
Spectrum spectrumOf(const std::vector<float>& x, double rate, size_t minSize, bool hann);

// Bin by bin quotient a / b: the response of a path measured as the output with it over the
// output without it. Bins where b has no power give 0.
Spectrum responseOf(const Spectrum& withPath, const Spectrum& withoutPath);

double rmsOf(const std::vector<float>& x);
double toDb(double ratio);

// THD+N of a sine: the power above cutHz over the whole power, as an amplitude ratio. The sine
// must lie well below cutHz; the Hann window keeps its leakage far under any figure of interest.
double thdPlusNoise(const std::vector<float>& x, double rate, double cutHz);

// The mean power of the bins from loHz to hiHz, in dB.
double bandLevelDb(const Spectrum& s, double loHz, double hiHz);

// Levels in bands of 1 / bandsPerOctave octave from loHz up to hiHz, in dB: the fine ripple of
// a room tail averages out, the shape of a cabinet stays.
std::vector<double> bandLevelsDb(const Spectrum& s, double loHz, double hiHz, int bandsPerOctave);

// The RMS difference of two band-level curves after the mean difference is taken out, in dB:
// how far apart two responses sound once their levels are matched.
double levelAlignedDistanceDb(const std::vector<double>& a, const std::vector<double>& b);

// Integrated loudness by ITU-R BS.1770 (K-weighted, gated) of a mono signal, in LUFS; minus
// infinity for a signal that is silent throughout the gate.
double loudnessLufs(const std::vector<float>& x, double rate);

// The mean of the Hann-windowed power spectra of frames of x, frame samples long (a power of
// two) and overlapping by half: a signal's spectrum with the ripple of single notes averaged out.
Spectrum averagedSpectrumOf(const std::vector<float>& x, double rate, size_t frame);

} // namespace dravelmeasure
