#pragma once
// Draws a smooth curve through control points into evenly spaced samples: x in 0...1 maps onto
// the samples 0...outLength - 1. Each segment is a Catmull-Rom piece (or a straight line)
// evaluated at sub-steps in proportion to its length, the sub-points joined by straight lines
// rasterised into the samples; the first line to reach a sample keeps it. Samples no line
// reaches take a fill value. The result can be box-averaged down by an oversampling factor.
//
// init precomputes the four point weights of each sub-step, so drawing costs four products per
// coordinate and sub-point.
#include "CBuffer.h"

namespace lumo {

class CAudioSpline {
public:
    // Rows of t^3, t^2, t and 1 (columns: the points P(i-1), P(i), P(i+1), P(i+2)).
    static const double CatmullRomBias[4][4];
    static const double LinearBias[4][4];
    // A sample holds this while no line has reached it; anything above UnsetLimit counts as unset.
    static constexpr double Unset = 1e30;
    static constexpr double UnsetLimit = 1e29;

    CAudioSpline() = default;
    CAudioSpline(const CAudioSpline&) = delete;
    CAudioSpline& operator=(const CAudioSpline&) = delete;

    // stepCount sub-steps d per segment at most (below 1 counts as 1); lengthScale sub-steps per
    // unit of segment length and output sample.
    void init(int stepCount, double lengthScale, bool isLinear);
    // Fills out[0 ... outLength - 1]; with oversampling n >= 2 (below 1 counts as 1) the caller
    // reads the first (outLength - 1) div n + 1 of them, box averages of n samples. No points
    // give 0, one point its y everywhere. Nothing is written for outLength < 1.
    void buildSpline(const double* xs, const double* ys, int count, double* out, int outLength, double fillValue,
                     int oversampling) const;

    // The weights of sub-step s (1 ... stepCount).
    const double* getWeights(int s) const { return weights.getPtr() + 4 * (s - 1); }

    int stepCount = 0;
    double lengthScale = 0.0;
    CBuffer<double, 48> weights;

private:
    void drawLine(double& penX, double& penY, double x, double y, double* out, int outLength) const;
    static void average(double* out, int outLength, int n);
};

} // namespace lumo
