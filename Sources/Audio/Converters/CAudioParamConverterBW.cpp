/*
 * Bends the linear mapping of the base into a square one and undoes it with a square root, while
 * reading and writing texts through the base's helpers.
 */
#include "CAudioParamConverterBW.h"

#include <cmath>

namespace lumo {

CObject* CAudioParamConverterBW::create()
{
    return new CAudioParamConverterBW;
}

double CAudioParamConverterBW::convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                                                   bool* ok) const
{
    return readClamped(info, component, text, ok);
}

double CAudioParamConverterBW::convertStringToRealInit(const CAudioParamInfo&, int, const CString& text,
                                                       bool* ok) const
{
    return text.getDouble(0.001, ok);
}

CString CAudioParamConverterBW::convertRealToString(const CAudioParamInfo&, int, double value,
                                                    const CAudioParamData*, int format) const
{
    return fixedText(value, format == 3 ? 3 : 2);
}

double CAudioParamConverterBW::convertAutomationToReal(const CAudioParamInfo& info, int component,
                                                       double automation) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    // In a range from 0 to 4, automation 0.5 gives 1, so half the travel covers the lowest quarter
    // of the range.
    return lo + (hi - lo) * automation * automation;
}

double CAudioParamConverterBW::convertRealToAutomation(const CAudioParamInfo& info, int component,
                                                       double value) const
{
    // The base is named explicitly, since an unqualified call would recurse. The absolute value
    // keeps the root from yielding NaN for a value outside the range on the side of lo.
    return std::sqrt(std::fabs(CAudioParamConverter::convertRealToAutomation(info, component, value)));
}

} // namespace lumo
