#pragma once
// Second-order sections for the offline generators: the audio-cookbook designs (bilinear
// transform with the corner pre-warped), run in transposed direct form II in double precision.
// Nothing here runs on the audio thread.
namespace lumo::generators {

class Biquad {
public:
    static Biquad lowPass(double rate, double hz, double q);
    static Biquad highPass(double rate, double hz, double q);
    static Biquad peak(double rate, double hz, double q, double db);
    // Shelves with the cookbook's slope 1.
    static Biquad lowShelf(double rate, double hz, double db);
    static Biquad highShelf(double rate, double hz, double db);
    // First-order sections (b2 = a2 = 0), matched at DC and Nyquist by the bilinear transform.
    static Biquad onePoleLowPass(double rate, double hz);
    static Biquad onePoleHighPass(double rate, double hz);

    double process(double x)
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    void processInPlace(double* samples, int count)
    {
        for (int i = 0; i < count; ++i)
            samples[i] = process(samples[i]);
    }
    // Magnitude of the response at hz, for checks of a design.
    double magnitudeAt(double rate, double hz) const;

private:
    Biquad(double b0, double b1, double b2, double a0, double a1, double a2);

    double b0, b1, b2, a1, a2;
    double s1 = 0.0;
    double s2 = 0.0;
};

} // namespace lumo::generators
