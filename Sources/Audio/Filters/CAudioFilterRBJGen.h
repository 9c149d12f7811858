#pragma once
// "audio:fltgen-rbj": one biquad from the Audio EQ Cookbook formulas. "type" 0-10 picks the
// shape (low-pass, high-pass, two band-passes, notch, all-pass, peaking, low and high shelf,
// and two all-pass forms of our own); the flags choose how "bw" becomes alpha:
//   bandwidth in octaves, with the warping factor w0 / sin w0 unless "is-type2";
//   "is-q": "bw" is Q; "is-gain-q": the "gain" value is Q (and Q mode applies).
// "is-inverted" negates the numerator of the low-pass and the high-pass. "freq", "gain" and
// "bw" must all be present, whatever the type reads; 2 f > fs designs nothing. A shelf is
// designed no steeper than Q = 1 / sqrt(2), where it still steps without overshoot, and every
// design is held to ring no longer than MaxBandRingSeconds (BandRingBound.h).
#include "CAudioFilterGen.h"

namespace lumo {

// The design record of one call.
struct CDCDAWBiquadRBJ {
    double b0, b1, b2;
    double a0, a1, a2;
    int32_t shape; // 0 general, 1 low-pass, 2 high-pass, 3 band-pass, 4 notch
    double gainA;  // sqrt of the linear gain
    double q;      // Q in Q mode, else the bandwidth in octaves
    double cosW0;
    double sinW0;
    double alpha;
    double shelfTerm; // 2 sqrt(A) alpha
    bool isInverted;
};

class CAudioFilterRBJGen : public CAudioFilterGen {
public:
    static constexpr int TypeCount = 11;

    static CObject* create();

    long init() override;
    void generate(CAudioFilterStack& stack, double sampleRate, const CParams& params,
                  CDCDAWContext* context) const override;
    // The peaking filter and the shelves ask their gain; the low- and high-pass the resonance of
    // their Q (from "bw", or the gain itself with "is-gain-q"), unheld by the ring bound, which
    // only widens them; the band-pass of peak gain Q its Q; the form of our own over the cookbook's
    // band-pass denominator twice its Q; the rest (0 dB band-pass, notch, all-passes) nothing.
    double liftDB(double sampleRate, const CParams& params) const override;
    // With "is-gain-q": 1 / sqrt(2) for the low- and high-pass (no resonance), 1 / 2 for the form
    // that asks twice its Q; otherwise 1.
    double neutralGain(const CParams& params) const override;

    static void fltgenLPF(CDCDAWBiquadRBJ& r);
    static void fltgenHPF(CDCDAWBiquadRBJ& r);
    static void fltgenBPF(CDCDAWBiquadRBJ& r);
    static void fltgenBPF2(CDCDAWBiquadRBJ& r);
    static void fltgenNotch(CDCDAWBiquadRBJ& r);
    static void fltgenAP(CDCDAWBiquadRBJ& r);
    static void fltgenPEQ(CDCDAWBiquadRBJ& r);
    static void fltgenLSH(CDCDAWBiquadRBJ& r);
    static void fltgenHSH(CDCDAWBiquadRBJ& r);
    static void fltgenAP2(CDCDAWBiquadRBJ& r);
    static void fltgenAP3(CDCDAWBiquadRBJ& r);
    static void (*const FltGenFuncs[TypeCount])(CDCDAWBiquadRBJ& r);

    int32_t type = 0;
    bool isQ = false;
    bool isType2 = false;
    bool isInverted = false;
    bool isGainQ = false;
};

} // namespace lumo
