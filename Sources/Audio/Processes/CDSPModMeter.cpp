#include "CDSPModMeter.h"

#include "DSPOnePole.h"
#include "NumericHelpers.h"

#include <cmath>

namespace lumo {

namespace {

// The one-pole coefficient whose -3 dB point lies at 1 / (1.362 T) Hz.
double smoothingCoeff(double t, double rate)
{
    return DSP_onePoleCoeff((6.283185307179586 / rate) / (t * 1.362));
}

} // namespace

double CDSPModMeter::usableFps(double fps, double rate)
{
    // A zero, negative or non-finite rate would divide by zero, and a zero window never ends.
    if (!(fps > 0.0) || !std::isfinite(fps))
        fps = DefaultFps;
    const double highest = rate / MinFrameSamples;
    return fps > highest ? highest : fps;
}

int CDSPModMeter::windowLength(double rate, double fps)
{
    const int w = roundToIntSaturated(rate / usableFps(fps, rate));
    return w < 1 ? 1 : w;
}

int CDSPModMeter::holdLength(double rate, double fps, double peakTime)
{
    const int n = roundToIntSaturated(rate * peakTime / windowLength(rate, fps));
    return n < 1 ? 1 : n;
}

void CDSPModMeter::setup(double rate, double fps, double peakTime, double integration, double release,
    double bias, bool withBias, double* ringStorage)
{
    windowLen = windowLength(rate, fps);
    holdLen = holdLength(rate, fps, peakTime);
    integrationTime = integration;
    releaseTime = release;
    biasTime = bias > 0.0 ? bias : MinBiasTime; // NaN too
    useBias = withBias;
    integrationCoeff = smoothingCoeff(integrationTime, rate);
    releaseCoeff = releaseTime < 0.0001 ? 1.0 : smoothingCoeff(releaseTime, rate);
    biasCoeff = smoothingCoeff(biasTime, rate);

    if (difference)
        analysis = &CDSPModMeter::analyseDifference;
    else if (compression)
        analysis = &CDSPModMeter::analyseCompression;
    else
        analysis = &CDSPModMeter::analyseLevel;

    initialValue = difference || compression ? 1.0 : 0.0;
    meanSquare1 = meanSquare2 = envelope = biasAverage = holdOutput = windowExtreme = initialValue;
    ring = ringStorage;
    for (int i = 0; i < holdLen; ++i)
        ring[i] = initialValue;
    heldExtreme = initialValue;
    holdCount = holdLen;
    writePos = holdLen - 1;
    lastIndex = holdLen - 1;
    samplesLeft = windowLen;
}

template <class TStep>
inline void CDSPModMeter::runWindows(const double* x, const double* y, int count, TStep step)
{
    int at = 0;
    while (at < count) {
        const int n = count - at < samplesLeft ? count - at : samplesLeft;
        samplesLeft -= n;
        step(x + at, y + at, n);
        at += n;
        if (samplesLeft == 0) {
            if (difference || compression)
                windowEnd<false>();
            else
                windowEnd<true>();
        }
    }
}

template <bool Max>
void CDSPModMeter::windowEnd()
{
    auto atLeastAsGood = [](double a, double b) { return Max ? a >= b : a <= b; };
    ring[writePos] = windowExtreme;
    writePos = writePos == 0 ? lastIndex : writePos - 1;
    if (atLeastAsGood(windowExtreme, heldExtreme)) {
        heldExtreme = windowExtreme;
        holdCount = lastIndex;
    } else if (holdCount > 0) {
        --holdCount;
    } else {
        // The held entry has just been overwritten: the best of the ring, oldest to newest, a
        // newer entry winning a tie; it stays valid until its own entry is overwritten.
        int i = writePos;
        double best = ring[i];
        int distance = 0;
        for (int step = 1; step <= lastIndex; ++step) {
            i = i == 0 ? lastIndex : i - 1;
            if (atLeastAsGood(ring[i], best)) {
                best = ring[i];
                distance = step;
            }
        }
        heldExtreme = best;
        holdCount = distance;
    }
    holdOutput = heldExtreme;
    windowExtreme = envelope;
    samplesLeft = windowLen;
}

void CDSPModMeter::analyseLevel(const double* x, const double* y, int count)
{
    runWindows(x, y, count, [this](const double* in, const double*, int n) {
        const double ki = integrationCoeff, kr = releaseCoeff;
        double ms = meanSquare1, env = envelope, ext = windowExtreme;
        for (int i = 0; i < n; ++i) {
            const double s = in[i] * in[i];
            ms += (s - ms) * ki;
            // Both ways computed and one selected: a rising or falling level is not a
            // predictable branch on music.
            const double released = env + (ms - env) * kr;
            env = ms > env ? ms : released;
            const double m = s > ext ? s : ext;
            ext = env > m ? env : m;
        }
        meanSquare1 = ms;
        envelope = env;
        windowExtreme = ext;
    });
}

template <bool Bias>
inline void CDSPModMeter::compressionSteps(const double* in, int n)
{
    const double ki = integrationCoeff, kr = releaseCoeff, kb = biasCoeff;
    double ms = meanSquare1, env = envelope, ext = windowExtreme, avg = biasAverage;
    for (int i = 0; i < n; ++i) {
        const double s = in[i] * in[i];
        double r = s;
        if constexpr (Bias) {
            // Relative to the gain's long-term average before this sample.
            r = s / avg;
            avg += (s - avg) * kb;
        }
        ms += (r - ms) * ki;
        const double released = env + (ms - env) * kr;
        env = env > ms ? ms : released;
        const double m = r < ext ? r : ext;
        ext = env < m ? env : m;
    }
    meanSquare1 = ms;
    envelope = env;
    windowExtreme = ext;
    biasAverage = avg;
}

void CDSPModMeter::analyseCompression(const double* x, const double* y, int count)
{
    if (useBias)
        runWindows(x, y, count, [this](const double* in, const double*, int n) { compressionSteps<true>(in, n); });
    else
        runWindows(x, y, count, [this](const double* in, const double*, int n) { compressionSteps<false>(in, n); });
}

void CDSPModMeter::analyseDifference(const double* x, const double* y, int count)
{
    if (!useBias) {
        // No windows and no hold: the readout is the ratio of the two mean squares.
        const double ki = integrationCoeff;
        double ms1 = meanSquare1, ms2 = meanSquare2;
        for (int i = 0; i < count; ++i) {
            ms1 += (x[i] * x[i] - ms1) * ki;
            ms2 += (y[i] * y[i] - ms2) * ki;
        }
        meanSquare1 = ms1;
        meanSquare2 = ms2;
        return;
    }
    runWindows(x, y, count, [this](const double* in1, const double* in2, int n) {
        const double ki = integrationCoeff, kb = biasCoeff;
        double ms1 = meanSquare1, ms2 = meanSquare2, env = envelope, ext = windowExtreme, avg = biasAverage;
        for (int i = 0; i < n; ++i) {
            ms1 += (in1[i] * in1[i] - ms1) * ki;
            ms2 += (in2[i] * in2[i] - ms2) * ki;
            const double r = (1e-15 + ms1) / (1e-15 + ms2);
            avg += (r - avg) * kb;
            env = r / avg;
            ext = env < ext ? env : ext;
        }
        meanSquare1 = ms1;
        meanSquare2 = ms2;
        envelope = env;
        windowExtreme = ext;
        biasAverage = avg;
    });
}

void CDSPModMeter::readout(double& value, double& peak) const
{
    if (difference && !useBias) {
        value = std::sqrt((meanSquare1 + 1e-15) / (1e-15 + meanSquare2)) * gain;
        peak = value * peakGain;
    } else if (difference || compression) {
        value = std::sqrt(envelope) * gain;
        const double m = windowExtreme < holdOutput ? windowExtreme : holdOutput;
        peak = std::sqrt(m) * gain * peakGain;
    } else {
        value = std::sqrt(envelope) * gain;
        const double m = windowExtreme > holdOutput ? windowExtreme : holdOutput;
        peak = std::sqrt(m) * gain * peakGain;
    }
    if (inverted) {
        value = 1.0 / value;
        peak = 1.0 / peak;
    }
}

} // namespace lumo
