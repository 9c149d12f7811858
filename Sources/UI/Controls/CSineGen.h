#pragma once
// A recursive sine oscillator: (amplitude / 2) * sin(phase + n * step) for n = 0, 1, ... from
// one multiplication and one subtraction per value, the window of the spectrum smoothing. The
// recursion carries rounding, so long runs drift by a few ulps per thousand steps: fine for
// weights, not for a signal.
namespace lumo {

class CSineGen {
public:
    void init(double step, double amplitude, double phase);

    // The value for the current n.
    double getValue() const { return current; }
    // Moves to n + 1.
    void advance()
    {
        const double next = factor * current - previous;
        previous = current;
        current = next;
    }

    double halfAmplitude = 0.0;
    double current = 0.0;
    double previous = 0.0;
    double factor = 0.0;
};

} // namespace lumo
