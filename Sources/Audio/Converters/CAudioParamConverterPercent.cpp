#include "CAudioParamConverterPercent.h"

namespace lumo {

CObject* CAudioParamConverterPercent::create()
{
    return new CAudioParamConverterPercent;
}

double CAudioParamConverterPercent::convertStringToReal(const CAudioParamInfo& info, int component,
                                                        const CString& text, bool* ok) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    return clampToRange(text.getDouble(lo * 100.0, ok) * 0.01, lo, hi);
}

double CAudioParamConverterPercent::convertStringToRealInit(const CAudioParamInfo&, int, const CString& text,
                                                            bool* ok) const
{
    return text.getDouble(0.0, ok) * 0.01;
}

CString CAudioParamConverterPercent::convertRealToString(const CAudioParamInfo&, int, double value,
                                                         const CAudioParamData*, int format) const
{
    if (format == 1)
        return roundedText(value * 100.0, 0);
    return roundedText(value * 100.0 * 10.0, 1);
}

double CAudioParamConverterPercent::convertAutomationToDisplay(const CAudioParamInfo& info, int component,
                                                               double automation) const
{
    return convertAutomationToReal(info, component, automation) * 100.0;
}

} // namespace lumo
