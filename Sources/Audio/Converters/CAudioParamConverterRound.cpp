/*
 * Snaps the base class's linear automation mapping to whole values; only this direction rounds, so
 * in a range of 0 ... 4 position 0.3 gives 1, which maps back to 0.25.
 */
#include "CAudioParamConverterRound.h"

#include <cmath>

namespace lumo {

double CAudioParamConverterRound::convertAutomationToReal(const CAudioParamInfo& info, int component,
                                                          double automation) const
{
    return std::round(CAudioParamConverter::convertAutomationToReal(info, component, automation));
}

double CAudioParamConverterRound::convertRealToAutomation(const CAudioParamInfo& info, int component,
                                                          double value) const
{
    return CAudioParamConverter::convertRealToAutomation(info, component, value);
}

} // namespace lumo
