#pragma once
// "audio:fltgen-serial": a cascade of generators, its "audio:fltgen-serial-item" children in
// order. Each stage designs from the caller's values, every position j scaled as
// pow(value[j], adjustPow[j]) x adjust[j] (1.0 where a list is shorter), and appends its own
// sections; a stage that cannot design adds nothing while the others still add theirs.
#include "CAudioFilterGen.h"

namespace lumo {

class CAudioFilterSerialGenItem;

class CAudioFilterSerialGen : public CAudioFilterGen {
public:
    static CObject* create();

    long initChilds() override;
    void generate(CAudioFilterStack& stack, double sampleRate, const CParams& params,
                  CDCDAWContext* context) const override;
    // The sum of the stages' asks, each at its adjusted values.
    double liftDB(double sampleRate, const CParams& params) const override;
    // The gain that gives the first stage its neutral gain through its adjustment; 1 without one.
    double neutralGain(const CParams& params) const override;

    CArray<CAudioFilterSerialGenItem*, 32> items;
};

class CAudioFilterSerialGenItem : public CObject {
public:
    static CObject* create();

    // Resolves "fltgen", then reads "adjust" and "adjust-pow": comma-separated numbers, empty
    // pieces skipped, a piece that is no number counting as 1.0.
    long init() override;

    CAudioFilterGen* generator = nullptr;
    CArray<double, 32> adjust;
    CArray<double, 32> adjustPow;

private:
    void readList(const char* name, CArray<double, 32>& out) const;
};

} // namespace lumo
