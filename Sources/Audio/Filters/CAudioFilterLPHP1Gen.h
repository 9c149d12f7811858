#pragma once
// "audio:fltgen-lphp1": one first-order section whose low-pass is -3 dB at "freq" (the only
// value read; 2 f > fs designs nothing). "type" 0 low-pass; 1 high-pass with the same pole and
// its zero at 0 Hz; 2 that high-pass scaled to exactly 10^(-3/20) at "freq".
#include "CAudioFilterGen.h"

namespace lumo {

class CAudioFilterLPHP1Gen : public CAudioFilterGen {
public:
    static constexpr int TypeCount = 3;
    // 10^(-3/20): the magnitude of type 2 at its frequency.
    static constexpr double MinusThreeDB = 0.7079457843841379;

    static CObject* create();

    long init() override;
    void generate(CAudioFilterStack& stack, double sampleRate, const CParams& params,
                  CDCDAWContext* context) const override;
    // The low-pass and the plain high-pass lift nothing; the scaled high-pass its gain at half the
    // rate (a first-order section's magnitude is monotonic), at most 0.0104 dB at 20 Hz.
    double liftDB(double sampleRate, const CParams& params) const override;

    int32_t type = 0;
};

} // namespace lumo
