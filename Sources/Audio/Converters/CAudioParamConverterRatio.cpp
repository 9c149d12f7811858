/*
 * Reads and writes ratios such as '4:1' as their reciprocal, and maps automation along the
 * arctangent of that reciprocal. Both text readers share convertRatio and differ only in clamping
 * and in the value they give for an unread text. Writing takes the reciprocal again and picks the
 * side of the colon by whether the ratio is above 1:1. init has to succeed before texts are
 * written, because the decimals start at 0, below the permitted minimum.
 */
#include "CAudioParamConverterRatio.h"

#include "CStructArray.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/Converters/CAudioParamConverterRatio")

namespace lumo {

CObject* CAudioParamConverterRatio::create()
{
    return new CAudioParamConverterRatio;
}

long CAudioParamConverterRatio::init()
{
    if (long error = CAudioParamConverter::init())
        return LUMO_ERROR_PASS(error, getFullName());
    decimals = getIntAttribute("decimals");
    // At least one decimal is required because convertRealToString drops one for long numbers, and
    // d - 1 must not go below 0. An absent attribute counts as 0 and therefore fails here.
    if (decimals < MinDecimals || decimals > MaxDecimals)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamConverterRatio_init_InvalidDecimals Invalid decimals %1 specified.",
            getStringAttribute("decimals"));
    return 0;
}

bool CAudioParamConverterRatio::convertRatio(const CString& text, double& result) const
{
    CStructArray<CString, 32> pieces;
    text.split(pieces, ':', true, true);
    if (pieces.getCount() < 1 || pieces.getCount() > 2)
        return false;
    bool read = true;
    const double b = pieces.getCount() == 2 ? pieces[1].trim().stof(&read) : 1.0;
    // Tested before the first piece is parsed, because that call reuses the same flag and the
    // outcome for the second piece would be lost.
    if (!read)
        return false;
    const double a = pieces[0].trim().stof(&read);
    if (!read || a == 0.0)
        return false;
    double r = b / a;
    // '1:1' gives exactly 1, which is not above 1 and becomes 0.999, while '1:1.0005' becomes
    // 1.001.
    if (std::fabs(r - 1.0) < 0.001)
        r = r > 1.0 ? 1.001 : 0.999;
    // Written only on success; after a failure the caller's variable keeps its old value.
    result = r;
    return true;
}

double CAudioParamConverterRatio::convertStringToReal(const CAudioParamInfo& info, int component,
                                                      const CString& text, bool* ok) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    double r = 0.0;
    const bool read = convertRatio(text, r);
    if (ok != nullptr)
        *ok = read;
    return read ? clampToRange(r, lo, hi) : lo;
}

double CAudioParamConverterRatio::convertStringToRealInit(const CAudioParamInfo&, int, const CString& text,
                                                          bool* ok) const
{
    double r = 0.0;
    const bool read = convertRatio(text, r);
    if (ok != nullptr)
        *ok = read;
    return read ? r : 0.5;
}

CString CAudioParamConverterRatio::convertRealToString(const CAudioParamInfo& info, int component, double value,
                                                       const CAudioParamData*, int format) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    const double v = toPositiveReal(value, lo, hi);
    const int d = format == 1 ? 1 : decimals;
    const double i = 1.0 / v;
    // Works in rounded thousandths of the ratio. A value of 0.999 gives 1001 and takes the 'x:1'
    // form, whereas a value of 1 gives 1000 and takes the '1:x' form.
    const int n = roundToIntSaturated(1000.0 * i);
    // 10000 thousandths are a ratio of 10: with two decimals, 0.25 shows as '4.00:1' and 0.1 as
    // '10.0:1'.
    if (n > 1000)
        return fixedText(i, n < 10000 ? d : d - 1) + ":1";
    // The same limit of 10, here in rounded tenths: 12.5 gives 125 and, with two decimals, shows
    // as '1:12.5'.
    return "1:" + fixedText(v, roundToIntSaturated(10.0 * v) < 100 ? d : d - 1);
}

double CAudioParamConverterRatio::convertAutomationToReal(const CAudioParamInfo& info, int component,
                                                          double automation) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    // Returning early gives exactly lo, without the rounding of a trip through atan and tan.
    if (lo == hi)
        return lo;
    const double start = std::atan(lo);
    // For a range of 0.25 ... 4 the two arctangents lie evenly about that of 1, so position 0.5
    // gives 1, the ratio 1:1.
    return std::tan(start + (std::atan(hi) - start) * automation);
}

double CAudioParamConverterRatio::convertRealToAutomation(const CAudioParamInfo& info, int component,
                                                          double value) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    const double start = std::atan(lo);
    const double span = std::atan(hi) - start;
    if (span == 0.0)
        return 0.0;
    // The value is not clamped, so one outside the range gives a position below 0 or above 1.
    return (std::atan(value) - start) / span;
}

} // namespace lumo
