#pragma once
// Real values spread evenly from a minimum (normalised 0) to a maximum (normalised 1). With
// both ends equal every real value is normalised 0.
#include "ParameterTaper.h"

#include <string>

namespace lumo {

class LinearTaper : public ParameterTaper {
public:
    LinearTaper(float minimum, float maximum);

    std::unique_ptr<ParameterTaper> Clone() const override;
    double GetNormalizedValue(float realValue) const override;
    float GetRealValue(double normalizedValue) const override;
    const char* Name() const override { return name.c_str(); }

private:
    float minimum;
    float maximum;
    std::string name;
};

} // namespace lumo
