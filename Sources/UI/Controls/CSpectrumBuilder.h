#pragma once
// Turns the FFT spectra of one or more channels into the polyline of a spectrum view: one point
// per pixel column at logarithmically spaced frequencies from minFrequency to maxFrequency, in
// decibels with a slope tilt about 1 kHz, a block-length correction (0 dB at 2048 samples) and
// a gain shift, optionally smoothed over a fraction of an octave, and mapped onto the view's
// vertical coordinates. Made empty; the owner fills the inputs before each build.
//
// Channels combine into sumSpectrum by the mean of their magnitudes, or by their maximum for
// the spectrum types 1 ("Max") and 3 ("RT Max"); only channels with the first enabled
// channel's bin count and sample rate take part. After a build without smoothing and with
// isMaxPerColumn, sumSpectrum holds levels in dB; otherwise it holds magnitudes.
//
// Smoothing index 1 to 13 picks a row of the table in the source (points per octave and band
// width); 0 and anything outside 1 to 13 mean off. Bands of 13 bins or more take the
// Hann-weighted mean of their magnitudes, narrower ones twelve interpolated samples.
//
// The per-column slope and block-length correction is cached until the column count, either
// frequency or the block length changes; an owner that changes slope sets cachedMinFrequency
// to -1. Builds run on the editor thread; the buffers only grow, so a steady view allocates
// nothing per frame.
#include "CArray.h"
#include "CAudioVizData.h"
#include "CInitArray.h"
#include "CPoint.h"
#include "CPtrKeeper.h"

#include <cstdint>

namespace lumo {

using CLevelDB = double;

// The slope of a monotone cubic at a point between two differences a and b: zero at an extremum,
// never overshooting.
double calcInterpDerivSteffen(double a, double b);
// 0 <= t <= 1 between y1 and y2: the mean of a Hermite segment with Steffen slopes and a cubic
// through the four points; y1 at t = 0, y2 at t = 1.
double calcInterp3p4Spec(double t, double y0, double y1, double y2, double y3);

class CSpectrumBuilder {
public:
    static constexpr int SmoothingCount = 13;
    // Smoothing rows: points per octave and band width in octaves of index k + 1.
    static const int SmoothingPointsPerOctave[SmoothingCount];
    static const double SmoothingBandWidth[SmoothingCount];
    // The level of anything the curve does not show.
    static constexpr double SilenceDB = -400.0;

    CSpectrumBuilder() = default;
    CSpectrumBuilder(const CSpectrumBuilder&) = delete;
    CSpectrumBuilder& operator=(const CSpectrumBuilder&) = delete;

    // Rebuilds points from the enabled channels and the inputs; no points when the ranges make
    // no curve (no channel, fewer than 2 columns or bins, minFrequency not inside
    // (0, min(maxFrequency, sampleRate / 2)], or an empty level range with view coordinates).
    // With isMaxPerColumn false a column spanning bins takes the level of their mean magnitude
    // instead of their largest level; with isViewCoordinates false a point's y is its level.
    long buildSpectrum(bool isMaxPerColumn, bool isViewCoordinates);
    void updateSpectrumSum();
    // The level that point index shows; SilenceDB outside the points.
    void getLevelAt(int index, CLevelDB& out) const;

    // The record of channel i (made when missing, the arrays growing to i + 1) with its flag.
    CAudioVizDataSpectrum& getChannel(int i);

    CInitArray<CPtrKeeper<CAudioVizDataSpectrum*>, 32> channelSpectra;
    CArray<unsigned char, 32> channelEnabled;
    CArray<CPoint, 32> points;
    double slope = 0.0;
    int32_t smoothing = 0;
    double minFrequency = 0.0;
    double maxFrequency = 0.0;
    int32_t pointCount = 0;
    double minLevel = 0.0;
    double maxLevel = 0.0;
    double gainShift = 0.0;
    double originX = 0.0;
    double topY = 0.0;
    double bottomY = 0.0;
    CArray<double, 32> levelCorrection;
    int32_t cachedBlockLength = 0;
    double cachedMinFrequency = 0.0;
    double cachedMaxFrequency = 0.0;
    double sampleRate = 0.0;
    int32_t binCount = 0;
    CPtrKeeper<CAudioVizDataSpectrum*> sumSpectrum;

private:
    void updateLevelCorrection(double ratio);
    // Levels (and magnitudes for the mean) of the bins themselves; the first column's centre
    // and lower edge in bin positions.
    void takeBinSource(bool isMaxPerColumn);
    // Levels and magnitudes of the smoothing points.
    void takeSmoothedSource(int row);
    double smoothBand(double low, double high, int first) const;
    double binLevel(int b) const;

    // The source of the columns: levels, magnitudes (for the mean) and their count.
    const double* sourceLevels = nullptr;
    const double* sourceMagnitudes = nullptr;
    int sourceCount = 0;
    CArray<double, 32> workLevels;
    CArray<double, 32> workMagnitudes;
};

} // namespace lumo
