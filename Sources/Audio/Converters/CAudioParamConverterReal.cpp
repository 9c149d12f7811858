#include "CAudioParamConverterReal.h"

#include "DoubleEpsilon.h"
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
    scalePower = 1.0;
    if (CAttribute* attr = findAttribute("scale-power"); attr != nullptr && !attr->isUndef()) {
        scalePower = attr->getType() == CAttribute::Double ? attr->getDouble(1.0)
                                                           : getStringAttribute("scale-power").getDouble(1.0);
        // Written as a negation so that NaN fails too.
        if (!(scalePower > 0.0) || !std::isfinite(scalePower))
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CAudioParamConverterReal_init_InvalidScalePower Invalid 'scale-power' attribute value %1 "
                "specified.",
                getStringAttribute("scale-power"));
    }
    return 0;
}

namespace {

// x^e with the sign of x: the curve continued through 0 as an odd function.
double signedPower(double x, double e)
{
    return x < 0.0 ? -std::pow(-x, e) : std::pow(x, e);
}

// A power of 1 keeps the base class's straight mapping, and its arithmetic.
bool isUnitPower(double power)
{
    return std::fabs(power - 1.0) <= DoubleEpsilon;
}

} // namespace

double CAudioParamConverterReal::convertAutomationToReal(const CAudioParamInfo& info, int component,
                                                         double automation) const
{
    if (isUnitPower(scalePower))
        return CAudioParamConverter::convertAutomationToReal(info, component, automation);
    double lo, hi;
    getRange(info, component, lo, hi);
    return lo + (hi - lo) * signedPower(automation, 1.0 / scalePower);
}

double CAudioParamConverterReal::convertRealToAutomation(const CAudioParamInfo& info, int component,
                                                         double value) const
{
    if (isUnitPower(scalePower))
        return CAudioParamConverter::convertRealToAutomation(info, component, value);
    double lo, hi;
    getRange(info, component, lo, hi);
    return hi != lo ? signedPower((value - lo) / (hi - lo), scalePower) : 0.0;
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
