/*
 * Holds what the converters share: the lookup of a component's range, clamping, the linear mapping
 * to and from automation, and number texts written by way of a rounded integer. A derived
 * converter overrides the mappings or text conversions it needs and calls these helpers for the
 * rest. The conversions change no state; the label and the discrete flag are set once, during
 * initialisation.
 */
#include "CAudioParamConverter.h"

#include "CAudioParamInfo.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <cmath>
#include <limits>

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
    // An unbounded component gets a zero-width range, so clamping turns its finite values into 0
    // and the linear mapping gives 0 both ways.
    lo = bounded ? info.minValues[component] : 0.0;
    hi = bounded ? info.maxValues[component] : 0.0;
}

double CAudioParamConverter::clampToRange(double value, double lo, double hi)
{
    // The bounds are sorted first because a falling range has lo above hi. NaN fails both
    // comparisons and is returned as it came.
    const double lower = lo < hi ? lo : hi;
    const double upper = lo < hi ? hi : lo;
    if (value < lower)
        return lower;
    if (value > upper)
        return upper;
    return value;
}

double CAudioParamConverter::readClamped(const CAudioParamInfo& info, int component, const CString& text,
                                         bool* ok) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    return clampToRange(text.getDouble(lo, ok), lo, hi);
}

CString CAudioParamConverter::roundedText(double scaled, int decimals)
{
    return CString::convertIntToStringDec(roundToIntSaturated(scaled), decimals);
}

CString CAudioParamConverter::fixedText(double value, int decimals)
{
    static constexpr double Pow10[] = { 1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10 };
    if (decimals <= 0)
        return roundedText(value, 0);
    if (decimals > 10)
        decimals = 10;
    // The scaled value passes through an int, so more decimals leave less range: with three,
    // values beyond about 2.1 million saturate.
    return roundedText(value * Pow10[decimals], decimals);
}

double CAudioParamConverter::toPositiveReal(double value, double lo, double hi)
{
    if (value > 0.0 && std::isfinite(value))
        return value;
    // NaN needs its own branch, as clamping would hand it back. A usable value never gets here, so
    // it is kept even outside the range.
    const double clamped = std::isnan(value) ? lo : clampToRange(value, lo, hi);
    if (clamped > 0.0 && std::isfinite(clamped))
        return clamped;
    // Reached when the range offers no usable value: -3 in a range from 0 to 10 clamps to 0 and
    // becomes the smallest normal positive double, while an infinite bound becomes the largest
    // finite one.
    return clamped > 0.0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::min();
}

bool CAudioParamConverter::isLogRange(double lo, double hi)
{
    return lo > 0.0 && hi > 0.0 && lo != hi && std::isfinite(lo) && std::isfinite(hi);
}

double CAudioParamConverter::convertAutomationToReal(const CAudioParamInfo& info, int component,
                                                     double automation) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    // Works for a falling range too: from 10 to 2, automation 0.25 gives 8.
    return lo + (hi - lo) * automation;
}

double CAudioParamConverter::convertRealToAutomation(const CAudioParamInfo& info, int component, double value) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    return hi != lo ? (value - lo) / (hi - lo) : 0.0;
}

double CAudioParamConverter::convertAutomationToDisplay(const CAudioParamInfo& info, int component,
                                                        double automation) const
{
    // The call is virtual, so a converter that overrides only the mapping to real values gets a
    // matching display value.
    return convertAutomationToReal(info, component, automation);
}

} // namespace lumo
