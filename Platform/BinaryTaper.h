#pragma once
// An on/off value: real 0 is off (normalised 0), any other real value on (normalised 1); a
// normalised value from 0.5 up is on (real 1).
#include "ParameterTaper.h"

namespace lumo {

class BinaryTaper : public ParameterTaper {
public:
    std::unique_ptr<ParameterTaper> Clone() const override;
    double GetNormalizedValue(float realValue) const override;
    float GetRealValue(double normalizedValue) const override;
    const char* Name() const override { return "binary"; }
};

} // namespace lumo
