#include "BinaryTaper.h"

namespace lumo {

std::unique_ptr<ParameterTaper> BinaryTaper::Clone() const
{
    return std::make_unique<BinaryTaper>();
}

double BinaryTaper::GetNormalizedValue(float realValue) const
{
    // NaN compares unequal to 0 but is no value at all: off.
    return realValue != 0.0f && realValue == realValue ? 1.0 : 0.0;
}

float BinaryTaper::GetRealValue(double normalizedValue) const
{
    return normalizedValue >= 0.5 ? 1.0f : 0.0f;
}

} // namespace lumo
