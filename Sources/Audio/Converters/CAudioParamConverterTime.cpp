/*
 * Converts between a real value and a display unit that is scale times as large: writing divides
 * by scale and reading multiplies by it. Automation follows one of three curves: logarithmic with
 * isLog, otherwise linear with isExact, otherwise quadratic. isExact also fixes the base count of
 * decimals, which otherwise shrinks as the number grows. init has to succeed first, as it makes
 * sure that the divisor scale is above 0.
 */
#include "CAudioParamConverterTime.h"

#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/Converters/CAudioParamConverterTime")

namespace lumo {

CObject* CAudioParamConverterTime::create()
{
    return new CAudioParamConverterTime;
}

long CAudioParamConverterTime::init()
{
    if (long error = CAudioParamConverter::init())
        return LUMO_ERROR_PASS(error, getFullName());
    isLog = getBoolAttribute("is-log");
    scale = getDoubleAttribute("scale");
    isExact = getBoolAttribute("is-exact");
    // Kept as a number because convertRealToString adds it to the count of decimals.
    isPrecise = getBoolAttribute("is-precise") ? 1 : 0;
    // Written as a negation so that NaN fails too.
    if (!(scale > 0.0))
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioParamConverterTime_init_InvalidScale Invalid scale %1 specified.",
            CString::convertIntToStringDec(roundToIntSaturated(scale * 10000.0), 4));
    return 0;
}

double CAudioParamConverterTime::convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                                                     bool* ok) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    // The fallback is lo in display units, so that the multiplication restores lo. Clamping comes
    // last because the range is in real units: with a scale of 1000, '2.5' is compared as 2500.
    return clampToRange(text.getDouble(lo / scale, ok) * scale, lo, hi);
}

double CAudioParamConverterTime::convertStringToRealInit(const CAudioParamInfo&, int, const CString& text,
                                                         bool* ok) const
{
    return text.getDouble(0.0, ok) * scale;
}

CString CAudioParamConverterTime::convertRealToString(const CAudioParamInfo&, int, double value,
                                                      const CAudioParamData*, int format) const
{
    const double u = value / scale;
    // The bands below are chosen by the rounded magnitude, so 9.6 already counts as 10 while 9.4
    // still counts as 9.
    const int m = roundToIntSaturated(std::fabs(u));
    if (format == 1) {
        if (m < 10)
            return roundedText(u * 10.0, 1);
        if (m < 100)
            return roundedText(u, 0);
        // From 100 units on, the short format counts in thousands of units and appends an
        // asterisk: 1500 units are passed as 15 and show as '1.5*'.
        return roundedText(value * 0.001 / scale * 10.0, 1) + "*";
    }
    // Starts at 0 or 1, so a precise converter shows one decimal more in each band: 25 units get
    // one decimal, or two when precise.
    int decimals = isPrecise;
    if (isExact || m < 10)
        decimals += 2;
    else if (m < 100)
        decimals += 1;
    return fixedText(u, decimals);
}

double CAudioParamConverterTime::convertAutomationToReal(const CAudioParamInfo& info, int component,
                                                         double automation) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    // Equal steps multiply by equal factors: in a range of 1 ... 100, position 0.5 gives 10. A
    // range that cannot carry a logarithm stays at lo.
    if (isLog)
        return isLogRange(lo, hi) ? lo * std::pow(hi / lo, automation) : lo;
    if (isExact)
        return lo + (hi - lo) * automation;
    // Squaring gives finer steps near lo: in a range of 0 ... 1000, position 0.5 gives 250.
    return lo + (hi - lo) * automation * automation;
}

double CAudioParamConverterTime::convertRealToAutomation(const CAudioParamInfo& info, int component,
                                                         double value) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    if (isLog)
        return isLogRange(lo, hi) ? std::log(toPositiveReal(value, lo, hi) / lo) / std::log(hi / lo) : 0.0;
    const double linear = CAudioParamConverter::convertRealToAutomation(info, component, value);
    // The square root undoes the quadratic curve: 250 in 0 ... 1000 gives 0.25 and then 0.5. fabs
    // keeps the root from turning into NaN when the value lies below lo.
    return isExact ? linear : std::sqrt(std::fabs(linear));
}

double CAudioParamConverterTime::convertAutomationToDisplay(const CAudioParamInfo& info, int component,
                                                            double automation) const
{
    return convertAutomationToReal(info, component, automation) / scale;
}

} // namespace lumo
