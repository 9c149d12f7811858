#pragma once
// The gain of a raised-cosine crossfade over n samples, kept by the two-term recursion
// e(i+1) = 2cos(pi/n) e(i) - e(i-1) with e(i) = 0.5 cos(i pi/n): sample i of the mix is
// (0.5 - e) new + (0.5 + e) old, so the new signal's weight rises from 0 at the first sample to
// 1 after n samples. One sine and one cosine when the fade starts, one multiply and one
// subtract per sample.
#include <cmath>
#include <numbers>

namespace lumo {

class CDSPModXFade {
public:
    // A fade over n samples (at least 1).
    void init(int n)
    {
        const double step = std::numbers::pi / (n < 1 ? 1 : n);
        e = 0.5 * std::sin(std::numbers::pi / 2.0);
        previous = 0.5 * std::sin(std::numbers::pi / 2.0 - step);
        coefficient = 2.0 * std::cos(step);
    }

    // out[i] = the mix of count samples of next and prev; out may be either input.
    void mix(double* out, const double* next, const double* prev, int count)
    {
        for (int i = 0; i < count; ++i) {
            out[i] = (0.5 - e) * next[i] + (0.5 + e) * prev[i];
            const double following = coefficient * e - previous;
            previous = e;
            e = following;
        }
    }

    // Moves on by count samples without mixing.
    void skip(int count)
    {
        for (int i = 0; i < count; ++i) {
            const double following = coefficient * e - previous;
            previous = e;
            e = following;
        }
    }

    double e = 0.0;
    double previous = 0.0;
    double coefficient = 0.0;
};

} // namespace lumo
