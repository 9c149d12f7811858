/*
 * Converts plain numbers to and from text and maps automation positions to them, linearly or along
 * a power curve that starts at lo. With a unit power both automation directions defer to the base
 * class; otherwise they use signedPower with reciprocal exponents, so that one undoes the other.
 * init loads the decimals and the power and has to succeed first, since writing relies on the one
 * and the curve divides by the other.
 */
#include "CAudioParamConverterReal.h"

#include "ConverterPowerCurve.h"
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
    if (!readCurvePower(*this, "scale-power", scalePower))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamConverterReal_init_InvalidScalePower Invalid 'scale-power' attribute value %1 "
            "specified.",
            getStringAttribute("scale-power"));
    return 0;
}

double CAudioParamConverterReal::convertAutomationToReal(const CAudioParamInfo& info, int component,
                                                         double automation) const
{
    if (isUnitPower(scalePower))
        return CAudioParamConverter::convertAutomationToReal(info, component, automation);
    double lo, hi;
    getRange(info, component, lo, hi);
    // With a range of 0 ... 10 and a power of 2, position 0.25 gives the square root 0.5 and so
    // the value 5.
    return lo + (hi - lo) * signedPower(automation, 1.0 / scalePower);
}

double CAudioParamConverterReal::convertRealToAutomation(const CAudioParamInfo& info, int component,
                                                         double value) const
{
    if (isUnitPower(scalePower))
        return CAudioParamConverter::convertRealToAutomation(info, component, value);
    double lo, hi;
    getRange(info, component, lo, hi);
    // The way back for the same range: 5 gives 0.5, squared 0.25. A range without width would
    // divide by zero, so it yields position 0.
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
    // The range is not consulted here, so a number outside it is returned as typed;
    // convertStringToReal is the reading that clamps.
    return text.getDouble(0.0, ok);
}

CString CAudioParamConverterReal::convertRealToString(const CAudioParamInfo&, int, double value,
                                                      const CAudioParamData*, int format) const
{
    int d = decimals;
    // Compares rounded tenths of the magnitude, so the decimal goes exactly when the text would
    // reach '10.0': 9.94 gives 99 and shows as '9.9', 9.96 gives 100 and shows as '10'. Negative
    // numbers switch at the same size.
    if (format == 1)
        d = roundToIntSaturated(std::fabs(value) * 10.0) < 100 ? 1 : 0;
    return fixedText(value, d);
}

} // namespace lumo
