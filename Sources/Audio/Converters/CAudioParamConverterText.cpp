/*
 * Shows a parameter value as the string item it selects, and answers every attempt to read a text
 * with 0 and success.
 */
#include "CAudioParamConverterText.h"

#include "NumericHelpers.h"

namespace lumo {

CObject* CAudioParamConverterText::create()
{
    return new CAudioParamConverterText;
}

double CAudioParamConverterText::convertStringToReal(const CAudioParamInfo&, int, const CString&, bool* ok) const
{
    if (ok != nullptr)
        *ok = true;
    return 0.0;
}

double CAudioParamConverterText::convertStringToRealInit(const CAudioParamInfo& info, int component,
                                                         const CString& text, bool* ok) const
{
    // Forwards so that both readings keep giving the same answer.
    return convertStringToReal(info, component, text, ok);
}

CString CAudioParamConverterText::convertRealToString(const CAudioParamInfo&, int, double value,
                                                      const CAudioParamData* data, int) const
{
    if (data == nullptr)
        return CString();
    // The key travels as a double, so it is rounded, not truncated: 2.9999 still finds item 3.
    return data->getString(roundToIntSaturated(value));
}

} // namespace lumo
