#include "CAudioParamConverterReal.h"

#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/Converters/CAudioParamConverterReal")

namespace lumo {

CObject* CAudioParamConverterReal::create()
{
    return new CAudioParamConverterReal;
}

long CAudioParamConverterReal::init()
{
    if (long error = CAudioParamConverter::init())
        return LUMO_ERROR_PASS(error, getFullName());
    decimals = getIntAttribute("decimals");
    if (decimals < 0 || decimals > MaxDecimals)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamConverterReal_init_InvalidDecimals Invalid decimals %1 specified.",
            getStringAttribute("decimals"));
    return 0;
}

double CAudioParamConverterReal::convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                                                     bool* ok) const
{
    return readClamped(info, component, text, ok);
}

double CAudioParamConverterReal::convertStringToRealInit(const CAudioParamInfo&, int, const CString& text,
                                                         bool* ok) const
{
    return text.getDouble(0.0, ok);
}

CString CAudioParamConverterReal::convertRealToString(const CAudioParamInfo&, int, double value,
                                                      const CAudioParamData*, int format) const
{
    int d = decimals;
    if (format == 1)
        d = roundToIntSaturated(std::fabs(value) * 10.0) < 100 ? 1 : 0;
    return fixedText(value, d);
}

} // namespace lumo
