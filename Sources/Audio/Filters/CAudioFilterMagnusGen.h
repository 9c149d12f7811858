#pragma once
// "audio:fltgen-magnus": one peaking or band-pass biquad from "freq" (the centre), "gain"
// (linear) and "bw" (octaves between the band edges fn 2^(+-bw/2)). "type":
//   0 peaking, first variant; 1 peaking, second variant; 2 peaking, Orfanidis;
//   3 band-pass, first variant, scaled by "gain"; 4 band-pass, second variant;
//   5 band-pass, Orfanidis.
// A peaking gain within 0.001 of 1 designs with 0.999, since the designs divide by G - G0.
// All three values must be present; 2 f > fs designs nothing. A band too narrow to die away
// within MaxBandRingSeconds (BandRingBound.h) is designed as much wider as it must be, and a
// peaking band so wide that its lower edge lags longer than MaxBandLagSeconds as much narrower.
#include "CAudioFilterGen.h"
#include "CDCDAWBiquadMagnus.h"

namespace lumo {

class CAudioFilterMagnusGen : public CAudioFilterGen {
public:
    static constexpr int TypeCount = 6;

    static CObject* create();

    long init() override;
    void generate(CAudioFilterStack& stack, double sampleRate, const CParams& params,
                  CDCDAWContext* context) const override;
    // The peaking designs and the band-pass scaled by "gain" ask their gain; the others nothing.
    double liftDB(double sampleRate, const CParams& params) const override;

    int32_t type = 0;

private:
    // The steps that widen a band onto the bound (one lands there wherever the product's values
    // reach), and how far past the bound each aims.
    static constexpr int MaxWidthSteps = 3;
    static constexpr double StepAim = 1.0001;

    // The type's design at the centre fn (normalised), the gain g, the peaking gain Gp and the
    // width bw in octaves.
    CDCDAWBiquadMagnus design(double fn, double g, double Gp, double bw) const;
    // The design at bw, or at the width at which its roots die away within ringShare times
    // MaxBandRingSeconds and a peaking band's lag within MaxBandLagSeconds where they would not.
    CDCDAWBiquadMagnus boundedDesign(double fn, double g, double Gp, double bw, double sampleRate,
                                     double ringShare) const;
};

} // namespace lumo
