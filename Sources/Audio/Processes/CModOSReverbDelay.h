#pragma once
// One line of the reverb: a delay line in feedback mode whose loop carries a band-pass damping
// filter. What the line stores is x = input + feedback x tap, low-passed at the upper damping
// frequency minus its own low-passed copy at the lower one, so every trip round the loop
// darkens and thins the signal.
//
// Coefficient changes fade over coefFadeLen samples with the raised-cosine weights of the
// delay line's crossfades; a change that arrives during a fade waits (only the latest one) and
// fades in after it. Every stored sample passes the filter exactly once, the last sample of a
// fade with the fade's own weights. A fade length below 1 sets new coefficients at once.
//
// Used from the graph's thread only; nothing here allocates.
#include "CDSPModDelay.h"

namespace lumo {

class CModOSReverbDelay : public CDSPModDelay {
public:
    // a(f) = 1 - c + sqrt(c^2 - 1) with c = 2 - cos(2 pi f / rate): the one-pole coefficient
    // whose low-pass has its corner at f.
    static double onePoleCoef(double frequency, double rate);

    // The first coefficients of a line (no fade, states 0, marks the coefficients set), or a
    // fade to new ones, or the queue while a fade runs.
    void setDamping(double loFreq, double hiFreq, double rate);

    // Damping states 0; a running fade ends at once on its queued values, or else its new ones.
    void clearDamping();

    void processFeedback(double feedback, const double* src, const double* tap, double* out, int count) override;
    void processFeedbackInline(const double* src, double* out, int count) override;

    // Whether processGroup may run the line: feedback on, no tap crossfading, no coefficient
    // fade, and no priming to do.
    bool isSteady();

    // G steady lines at once, the lines of a pair being channels 0 and 1 of one stage: line g
    // delays src[g % 2] exactly as its process() would, and channel c sums its lines' outputs
    // into sum[c] with gain[g], in order of g (sum[c][i] += gain[g] x y[i]; with assign, the
    // first pair writes gain[g] x y[i] instead). Each line's arithmetic is its own and in the
    // same order, but the lines' filter chains run side by side instead of one line after the
    // other, which is what bounds the speed of a single line.
    template <int G>
    static void processGroup(CModOSReverbDelay* const* lines, const double* const* src, const double* gain,
                             double* const* sum, bool assign, int count);

    // The ring's block length and the taps' crossfade length, fixed at init.
    int getBlockLength() const { return blockLength; }
    int getCrossfadeLength() const { return crossfadeLength; }

    bool coefsReady = false;
    double dampHiFreq = 0.0;
    double dampLoFreq = 0.0;
    double lpState = 0.0;
    double lpCoef = 0.0;
    double hpState = 0.0;
    double hpCoef = 0.0;
    int coefFadeLen = 0;
    int coefFadeLeft = 0;
    // The fade's oscillator: s = 0.5 cos(j pi / N) at sample j of the fade.
    double fadeS = 0.0;
    double fadeSPrevious = 0.0;
    double fadeK = 0.0;
    double lpOld = 0.0;
    double lpNew = 0.0;
    double lpQueued = 0.0;
    double hpOld = 0.0;
    double hpNew = 0.0;
    double hpQueued = 0.0;
    bool coefQueued = false;

private:
    void startFade();
    // Filters x[0 .. count) into out; x may be out. Runs the fade where one is running.
    void damp(const double* x, double* out, int count);
    // count samples at steady coefficients.
    void dampSteady(const double* x, double* out, int count);
};

} // namespace lumo
