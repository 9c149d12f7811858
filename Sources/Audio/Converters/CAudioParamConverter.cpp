#include "CAudioParamConverter.h"

#include "CAudioParamInfo.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/Converters/CAudioParamConverter")

namespace lumo {

void CAudioParamConverter::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
}

long CAudioParamConverter::initChilds()
{
    if (long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    label = getStringAttribute("label");
    isDiscrete = getBoolAttribute("is-discrete");
    return 0;
}

void CAudioParamConverter::getRange(const CAudioParamInfo& info, int component, double& lo, double& hi)
{
    const bool bounded = component >= 0 && component < info.minValues.getCount() &&
        component < info.maxValues.getCount();
    lo = bounded ? info.minValues[component] : 0.0;
    hi = bounded ? info.maxValues[component] : 0.0;
}

double CAudioParamConverter::clampToRange(double value, double lo, double hi)
{
    const double lower = lo < hi ? lo : hi;
    const double upper = lo < hi ? hi : lo;
    if (value < lower)
        return lower;
    if (value > upper)
        return upper;
    return value;
}

double CAudioParamConverter::convertAutomationToReal(const CAudioParamInfo& info, int component,
                                                     double automation) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    return lo + (hi - lo) * automation;
}

double CAudioParamConverter::convertRealToAutomation(const CAudioParamInfo& info, int component, double value) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    return (value - lo) / (hi - lo);
}

double CAudioParamConverter::convertAutomationToDisplay(const CAudioParamInfo& info, int component,
                                                        double automation) const
{
    return convertAutomationToReal(info, component, automation);
}

} // namespace lumo
