/*
 * Builds a spectrum polyline in a pass that buildSpectrum drives: it combines the channels into
 * one record, picks a source array of levels and magnitudes, then walks the pixel columns over it.
 * The source is either the FFT bins, where column positions grow by a constant factor, or a grid
 * of smoothed points evenly spaced in octaves, where they grow by a constant step. Both set the
 * same source pointers and count, so one column loop serves both. Those pointers lead into buffers
 * that the next build refills. Channel records, flags and ranges must be filled first; getLevelAt
 * then converts finished points back to levels.
 */
#include "CSpectrumBuilder.h"

#include "CSineGen.h"
#include "DoubleEpsilon.h"

#include <algorithm>
#include <cmath>

namespace lumo {

namespace {

constexpr double SpectrumPi = 3.14159265358979323846;
// exp(v * this) turns a level in dB back into a magnitude: ln(10) / 20.
constexpr double SpectrumDBToLn = 0.11512925464970228;
// The same floor in both units, since 20 * log10(1e-10) = -200; change the two together.
constexpr double SpectrumEmptyBandDB = -200.0;
constexpr double SpectrumEmptyBandMagnitude = 1e-10;
// Bands of fewer bins than this are sampled between the bins instead of averaged over them.
constexpr int SpectrumWideBandBins = 12;
// smoothBand advances its window by pi / 6 per sample, one full turn in 12, so that step depends
// on this count.
constexpr int SpectrumBandSamples = 12;

// The added 1e-20 keeps the logarithm finite: a zero magnitude gives -400 dB, the same value as
// SilenceDB.
double spectrumLevelOf(double magnitude)
{
    return 20.0 * std::log10(std::fabs(magnitude) + 1e-20);
}

bool spectrumIsMaxType(int type)
{
    return type == 1 || type == 3;
}

} // namespace

// Runs parallel to SmoothingBandWidth, row for row. The rows are not sorted by width: the two
// narrowest bands, 1/9 and 1/12 octave, come last.
const int CSpectrumBuilder::SmoothingPointsPerOctave[SmoothingCount] = {24, 24, 24, 12, 12, 12, 12, 6, 6, 6, 6, 24, 24};
const double CSpectrumBuilder::SmoothingBandWidth[SmoothingCount] = {
    1.0 / 6, 1.0 / 5, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 3.0 / 4, 1.0, 1.5, 2.0, 2.5, 1.0 / 9, 1.0 / 12};

// The signs add up to 0 when a and b differ in direction, which flattens an extremum, and to 2 or
// -2 otherwise. For a = 1, b = 9 the smallest term is 1, so the slope is 2 rather than the mean 5.
double calcInterpDerivSteffen(double a, double b)
{
    const double sa = a < 0.0 ? -1.0 : 1.0;
    const double sb = b < 0.0 ? -1.0 : 1.0;
    return (sa + sb) * std::min({std::fabs(a), std::fabs(b), std::fabs(a + b) / 4.0});
}

// The coefficients k1, k2 and k3 add up to 2 * d, so halving them lands exactly on y1 + d = y2 at
// t = 1. Changing one constant alone breaks that join between neighbouring segments.
double calcInterp3p4Spec(double t, double y0, double y1, double y2, double y3)
{
    const double d = y2 - y1;
    const double m1 = calcInterpDerivSteffen(y1 - y0, d);
    const double m2 = calcInterpDerivSteffen(d, y3 - y2);
    const double k1 = m1 + 0.5 * y2 - 0.3 * y0 - 0.2 * y1;
    const double k2 = 3.0 * d - 2.0 * m1 - m2 + 1.8 * y2 - 2.1 * y1 + 0.6 * y0 - 0.3 * y3;
    const double k3 = m1 + m2 - 3.3 * d + 0.3 * (y3 - y0);
    return y1 + 0.5 * (k1 * t + k2 * t * t + k3 * t * t * t);
}

CAudioVizDataSpectrum& CSpectrumBuilder::getChannel(int i)
{
    while (channelSpectra.getCount() <= i)
        channelSpectra.add();
    // A new flag starts at 0, so a channel made here stays out of the sum until the owner enables
    // it.
    while (channelEnabled.getCount() <= i)
        channelEnabled.add(0);
    if (channelSpectra[i].get() == nullptr)
        channelSpectra[i] = new CAudioVizDataSpectrum();
    return *channelSpectra[i].get();
}

void CSpectrumBuilder::updateSpectrumSum()
{
    const int n = std::min(channelSpectra.getCount(), channelEnabled.getCount());
    if (sumSpectrum.get() == nullptr)
        sumSpectrum = new CAudioVizDataSpectrum();
    CAudioVizDataSpectrum& sum = *sumSpectrum.get();
    sampleRate = 0.0;
    binCount = 0;

    const auto takesPart = [&](int i) { return channelEnabled[i] != 0 && channelSpectra[i].get() != nullptr; };
    int first = 0;
    while (first < n && !takesPart(first))
        ++first;
    // The sample rate and bin count are still 0 here, which makes buildSpectrum stop at its range
    // check with no points.
    if (first == n) {
        sum.sizeValues(0);
        return;
    }
    const CAudioVizDataSpectrum& lead = *channelSpectra[first].get();
    sampleRate = lead.sampleRate;
    sum.sampleRate = lead.sampleRate;
    sum.blockSize = lead.blockSize;
    sum.mode = lead.mode;
    sum.timeSpan = lead.timeSpan;
    binCount = lead.getValueCount();
    const bool isMax = spectrumIsMaxType(lead.mode);

    if (sum.getValueCount() != binCount)
        sum.sizeValues(binCount);
    double* out = sum.values.getPtr();
    int contributions = 0;
    for (int i = first; i < n; ++i) {
        if (!takesPart(i))
            continue;
        const CAudioVizDataSpectrum& channel = *channelSpectra[i].get();
        if (channel.getValueCount() != binCount || channel.sampleRate != sampleRate)
            continue;
        const double* in = channel.values.getPtr();
        // The first contribution overwrites whatever the record held, including dB levels left by
        // an earlier build, so the sum needs no clearing.
        if (contributions == 0)
            std::copy(in, in + binCount, out);
        else if (isMax)
            for (int b = 0; b < binCount; ++b)
                out[b] = std::max(out[b], in[b]);
        else
            for (int b = 0; b < binCount; ++b)
                out[b] += in[b];
        ++contributions;
    }
    // Divides by the channels that really contributed, so a skipped one does not lower the mean:
    // 0.2 and 0.4 give 0.3 even with a third, mismatched channel enabled.
    if (!isMax && contributions > 1)
        for (int b = 0; b < binCount; ++b)
            out[b] /= contributions;
}

// Needs the sum record from updateSpectrumSum. With slope 3, 2 kHz gets +3 dB and 500 Hz gets -3
// dB; a block of 8192 adds about 6 dB.
void CSpectrumBuilder::updateLevelCorrection(double ratio)
{
    const int blockLength = sumSpectrum.get()->blockSize;
    // ratio needs no comparison of its own, because it follows from the two frequencies and the
    // column count.
    if (levelCorrection.getCount() == pointCount && cachedMinFrequency == minFrequency &&
        cachedMaxFrequency == maxFrequency && cachedBlockLength == blockLength)
        return;
    cachedMinFrequency = minFrequency;
    cachedMaxFrequency = maxFrequency;
    cachedBlockLength = blockLength;
    levelCorrection.setItemCount(pointCount);
    // A record without a block length gets no correction rather than an infinite one.
    const double blockTerm = blockLength > 0 ? 20.0 * std::log10(1.0 / std::sqrt(2048.0 / blockLength)) : 0.0;
    const double perLn = slope / std::log(2.0);
    for (int i = 0; i < pointCount; ++i) {
        const double f = minFrequency * std::pow(ratio, i);
        levelCorrection[i] = perLn * std::log(f / 1000.0) + blockTerm;
    }
}

// Repeats the first or last bin beyond the ends, so four-point interpolation can run at the
// borders. It reads the front of workLevels, which takeSmoothedSource must have filled.
double CSpectrumBuilder::binLevel(int b) const
{
    return workLevels[std::clamp(b, 0, binCount - 1)];
}

// With isMaxPerColumn the levels replace the magnitudes in the sum record, and sourceMagnitudes
// then points at dB values too. That works because the column loop reads sourceMagnitudes only
// when averaging.
void CSpectrumBuilder::takeBinSource(bool isMaxPerColumn)
{
    double* magnitudes = sumSpectrum.get()->values.getPtr();
    double* levels = magnitudes;
    if (!isMaxPerColumn) {
        workLevels.setItemCount(binCount);
        levels = workLevels.getItems();
    }
    for (int b = 0; b < binCount; ++b)
        levels[b] = spectrumLevelOf(magnitudes[b]);
    sourceLevels = levels;
    sourceMagnitudes = magnitudes;
    sourceCount = binCount;
}

// One smoothing band [low, high) in bin positions, first = ceil(low) < binCount: its magnitude.
double CSpectrumBuilder::smoothBand(double low, double high, int first) const
{
    const double width = high - low;
    const int last = std::clamp(static_cast<int>(std::floor(high)), first, binCount - 1);
    CSineGen window;
    double weighted = 0.0;
    double weights = 0.0;
    if (last - first >= SpectrumWideBandBins) {
        const double* magnitudes = sumSpectrum.get()->values.getPtr();
        // The starting phase allows for the fraction between low and the first whole bin, so the
        // sine is at its lowest point at low and again at high, and peaks at the band's centre.
        window.init(2.0 * SpectrumPi / width, 1.0, SpectrumPi * (2.0 * (first - low) / width - 0.5));
        for (int b = first; b <= last; ++b, window.advance()) {
            const double weight = 0.5 + window.getValue();
            weighted += weight * magnitudes[b];
            weights += weight;
        }
        return weighted / weights;
    }
    window.init(SpectrumPi / 6.0, 1.0, -SpectrumPi / 2.0);
    const double step = width / SpectrumBandSamples;
    for (int n = 0;; ++n, window.advance()) {
        const double p = low + n * step;
        // The second test ends a band that reaches beyond the last bin; dividing by the weights
        // actually gathered makes up for the lost samples.
        if (!(p < high) || p >= binCount)
            break;
        const int b = static_cast<int>(std::floor(p));
        const double v = calcInterp3p4Spec(p - b, binLevel(b - 1), binLevel(b), binLevel(b + 1), binLevel(b + 2));
        const double weight = 0.5 + window.getValue();
        // Interpolation runs in dB but averaging in magnitudes, so each sample is converted back
        // first: -20 dB becomes 0.1.
        weighted += weight * std::exp(v * SpectrumDBToLn);
        weights += weight;
    }
    return weights > 0.0 ? weighted / weights : SpectrumEmptyBandMagnitude;
}

void CSpectrumBuilder::takeSmoothedSource(int row)
{
    const double perOctave = SmoothingPointsPerOctave[row];
    const double bandWidth = SmoothingBandWidth[row];
    const double pointStep = std::log(2.0) / perOctave;
    // Grid index below sits exactly at 1 kHz, so the grid does not shift with the frequency range.
    // For 20 Hz and 24 points per octave, log2(50) * 24 = 135.5 gives below = 137, placing 20 Hz
    // at position 1.5 with a spare point beneath it for interpolation.
    const int below = static_cast<int>(std::ceil(std::log(1000.0 / minFrequency) / pointStep)) + 1;
    const int above = static_cast<int>(std::ceil(std::log(maxFrequency / 1000.0) / pointStep)) + 2;
    const int count = std::max(0, below + above + 1);
    const double binsPerHz = (binCount - 1) * 2.0 / sampleRate;

    // Bin levels for the narrow bands, then the smoothing points behind them.
    const double* magnitudes = sumSpectrum.get()->values.getPtr();
    workLevels.setItemCount(binCount + count);
    for (int b = 0; b < binCount; ++b)
        workLevels[b] = spectrumLevelOf(magnitudes[b]);
    workMagnitudes.setItemCount(count);
    // The band is symmetric in bins, not in octaves. For a width of 1/3 the factor is 1.414, so a
    // centre at bin 100 spans about 70.7 to 129.3.
    const double lowFactor = std::pow(2.0, 1.5 * bandWidth);
    for (int j = 0; j < count; ++j) {
        const double centre = 1000.0 * std::pow(2.0, (j - below) / perOctave) * binsPerHz;
        const double low = centre / lowFactor;
        const double high = 2.0 * centre - low;
        const double first = std::ceil(low);
        // smoothBand requires a first bin inside the spectrum, so bands starting past its end get
        // the floor values instead.
        if (first >= binCount) {
            workMagnitudes[j] = SpectrumEmptyBandMagnitude;
            workLevels[binCount + j] = SpectrumEmptyBandDB;
            continue;
        }
        const double magnitude = smoothBand(low, high, static_cast<int>(first));
        workMagnitudes[j] = magnitude;
        workLevels[binCount + j] = spectrumLevelOf(magnitude);
    }
    sourceLevels = workLevels.getItems() + binCount;
    sourceMagnitudes = workMagnitudes.getItems();
    sourceCount = count;
}

long CSpectrumBuilder::buildSpectrum(bool isMaxPerColumn, bool isViewCoordinates)
{
    // Must come first: it sets the sample rate and bin count tested below and restores magnitudes
    // that the last build may have turned into levels.
    updateSpectrumSum();
    points.clear();
    if (2.0 * minFrequency > sampleRate || minFrequency <= 0.0 || minFrequency >= maxFrequency || pointCount < 2 ||
        binCount < 2)
        return 0;

    const double ratio = std::pow(maxFrequency / minFrequency, 1.0 / (pointCount - 1));
    updateLevelCorrection(ratio);
    // The bins cover 0 to half the sample rate: 1025 bins at 48000 Hz put 1 kHz at bin 42.7.
    const double binsPerHz = (binCount - 1) * 2.0 / sampleRate;

    const int row = smoothing >= 1 && smoothing <= SmoothingCount ? smoothing - 1 : -1;
    double centre = 0.0;
    double edge = 0.0;
    double step = 0.0; // added per column when smoothing, else the factor is ratio
    double end = 0.0;
    if (row < 0) {
        takeBinSource(isMaxPerColumn);
        centre = minFrequency * binsPerHz;
        edge = centre / std::sqrt(ratio);
        end = binCount;
    } else {
        takeSmoothedSource(row);
        const double perOctave = SmoothingPointsPerOctave[row];
        // Must match the offset in takeSmoothedSource, or every column would read the wrong
        // smoothing point.
        const double below = std::ceil(std::log(1000.0 / minFrequency) / (std::log(2.0) / perOctave)) + 1;
        const auto position = [&](double f) { return below + perOctave * std::log2(f / 1000.0); };
        step = (position(maxFrequency) - position(minFrequency)) / (pointCount - 1);
        centre = position(minFrequency);
        edge = centre - step / 2.0;
        end = position(sampleRate / 2.0) + step;
    }
    if (sourceCount < 1)
        return 0;
    const double levelRange = maxLevel - minLevel;
    if (isViewCoordinates && std::fabs(levelRange) <= DoubleEpsilon)
        return 0;

    const auto level = [&](int k) { return sourceLevels[std::clamp(k, 0, sourceCount - 1)]; };
    points.setItemCount(pointCount);
    int i = 0;
    for (; i < pointCount && centre < end; ++i) {
        const double nextEdge = row < 0 ? edge * ratio : edge + step;
        const double span = nextEdge - edge;
        double column = 0.0;
        if (span >= 1.0) {
            const int lo = std::clamp(static_cast<int>(std::floor(edge)), 0, sourceCount - 1);
            // hi is exclusive and becomes the next column's lo, so neighbours share no bin: edges
            // 10.4 and 12.9 take bins 10 and 11.
            const int hi = std::min(sourceCount, static_cast<int>(std::floor(nextEdge)));
            if (isMaxPerColumn) {
                column = sourceLevels[lo];
                for (int k = lo + 1; k < hi; ++k)
                    column = std::max(column, sourceLevels[k]);
            } else {
                double sum = sourceMagnitudes[lo];
                for (int k = lo + 1; k < hi; ++k)
                    sum += sourceMagnitudes[k];
                column = spectrumLevelOf(sum / std::max(1, hi - lo));
            }
        }
        double value = column;
        // Blends from pure interpolation at a span of 1 to the pure column value at 4, which
        // avoids a visible jump; a span of 2.5 takes half of each.
        if (span < 4.0) {
            const int at = static_cast<int>(std::floor(centre));
            const double v = calcInterp3p4Spec(centre - at, level(at - 1), level(at), level(at + 1), level(at + 2));
            if (span >= 1.0) {
                const double share = (span - 1.0) / 3.0;
                value = column * share + v * (1.0 - share);
            } else
                value = v;
        }
        value += levelCorrection[i] + gainShift;
        CPoint& p = points[i];
        p.x = i + originX;
        // maxLevel lands on topY and minLevel on bottomY. Values outside the range are not clamped
        // and run past the edges.
        p.y = isViewCoordinates ? topY + (bottomY - topY) * (1.0 - (value - minLevel) / levelRange) : value;
        centre = row < 0 ? centre * ratio : centre + step;
        edge = nextEdge;
    }
    // Columns beyond the spectrum's end are dropped from the tail only, so a point's index still
    // equals its column.
    points.setItemCount(i);
    return 0;
}

void CSpectrumBuilder::getLevelAt(int index, CLevelDB& out) const
{
    if (index < 0 || index >= points.getCount()) {
        out = SilenceDB;
        return;
    }
    // Inverts the view mapping, so it fits only points built with view coordinates while the
    // ranges are unchanged. With levels -90 to 0, topY 0 and bottomY 200, y = 50 gives -22.5 dB,
    // slope correction and gain shift included.
    out = minLevel + (bottomY - points[index].y) / (bottomY - topY) * (maxLevel - minLevel);
}

} // namespace lumo
