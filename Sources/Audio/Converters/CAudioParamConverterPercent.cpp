/*
 * Converts between a fraction and its percent text, and maps automation positions to fractions
 * either linearly or along a power curve bent about the middle of the range. With a unit power
 * both automation directions defer to the base class; otherwise they apply signedPower with
 * reciprocal exponents, so that one undoes the other. init has to accept the power first, since
 * the forward direction divides by it.
 */
#include "CAudioParamConverterPercent.h"

#include "ConverterPowerCurve.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/Converters/CAudioParamConverterPercent")

namespace lumo {

CObject* CAudioParamConverterPercent::create()
{
    return new CAudioParamConverterPercent;
}

long CAudioParamConverterPercent::init()
{
    if (long error = CAudioParamConverter::init())
        return LUMO_ERROR_PASS(error, getFullName());
    if (!readCurvePower(*this, "centre-power", centrePower))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamConverterPercent_init_InvalidCentrePower Invalid 'centre-power' attribute value %1 "
            "specified.",
            getStringAttribute("centre-power"));
    return 0;
}

double CAudioParamConverterPercent::convertAutomationToReal(const CAudioParamInfo& info, int component,
                                                            double automation) const
{
    if (isUnitPower(centrePower))
        return CAudioParamConverter::convertAutomationToReal(info, component, automation);
    double lo, hi;
    getRange(info, component, lo, hi);
    const double mid = 0.5 * (lo + hi), half = 0.5 * (hi - lo);
    // The position is first spread to -1 ... 1 about the middle. With a range of 0 ... 1 and a
    // power of 2, position 0.75 gives 0.5, its square root is 0.7071, and the value is about
    // 0.854.
    return mid + half * signedPower(2.0 * automation - 1.0, 1.0 / centrePower);
}

double CAudioParamConverterPercent::convertRealToAutomation(const CAudioParamInfo& info, int component,
                                                            double value) const
{
    if (isUnitPower(centrePower))
        return CAudioParamConverter::convertRealToAutomation(info, component, value);
    double lo, hi;
    getRange(info, component, lo, hi);
    // Without width, half would be 0 and the division below undefined, so such a range reports
    // position 0 for any value.
    if (hi == lo)
        return 0.0;
    const double mid = 0.5 * (lo + hi), half = 0.5 * (hi - lo);
    // Runs the forward steps backwards: 0.8536 in 0 ... 1 gives 0.7071, squared 0.5, and so
    // position 0.75 again.
    return 0.5 * (signedPower((value - mid) / half, centrePower) + 1.0);
}

double CAudioParamConverterPercent::convertStringToReal(const CAudioParamInfo& info, int component,
                                                        const CString& text, bool* ok) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    // The fallback is lo in percent so that the factor 0.01 brings it back to lo. Clamping follows
    // the scaling, because the range is in fractions: '150' becomes 1.5 before it meets hi.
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
    // The factor 100 makes percent and the factor 10 makes room for the one decimal: 0.5 is passed
    // as 500 and shows as '50.0'.
    return roundedText(value * 100.0 * 10.0, 1);
}

double CAudioParamConverterPercent::convertAutomationToDisplay(const CAudioParamInfo& info, int component,
                                                               double automation) const
{
    // Goes through this class's own mapping, so the displayed number follows the curve too.
    return convertAutomationToReal(info, component, automation) * 100.0;
}

} // namespace lumo
