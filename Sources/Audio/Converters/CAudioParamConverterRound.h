#pragma once
// A linear converter whose real values are whole numbers: an automation position maps to the
// nearest whole value (halves away from zero); a real value maps back without rounding. The
// base of the enumeration converter; no tag of its own.
#include "CAudioParamConverter.h"

namespace lumo {

class CAudioParamConverterRound : public CAudioParamConverter {
public:
    // round(lo + (hi - lo) x automation).
    double convertAutomationToReal(const CAudioParamInfo& info, int component, double automation) const override;
    // (value - lo) / (hi - lo), unrounded.
    double convertRealToAutomation(const CAudioParamInfo& info, int component, double value) const override;
};

} // namespace lumo
