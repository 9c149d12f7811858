/*
 * Turns linear gain factors into decibel texts and back, on top of the logarithmic automation
 * mapping inherited from CAudioParamConverterLog. Reading applies exp(dB / K) and writing applies
 * K x ln(gain), so the two directions undo each other through the one constant. init has to
 * succeed before texts are written, because it loads and checks the decimals that the default
 * format uses.
 */
#include "CAudioParamConverterGain.h"

#include "CAudioParamInfo.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/Converters/CAudioParamConverterGain")

namespace lumo {

CObject* CAudioParamConverterGain::create()
{
    return new CAudioParamConverterGain;
}

long CAudioParamConverterGain::init()
{
    if (long error = CAudioParamConverterLog::init())
        return LUMO_ERROR_PASS(error, getFullName());
    decimals = getIntAttribute("decimals");
    if (decimals < 0 || decimals > MaxDecimals)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamConverterGain_init_InvalidDecimals Invalid 'decimals' attribute value %1 specified.",
            getStringAttribute("decimals"));
    return 0;
}

double CAudioParamConverterGain::convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                                                     bool* ok) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    bool read = false;
    const double decibels = text.getDouble(0.0, &read);
    if (ok != nullptr)
        *ok = read;
    if (!read)
        return lo;
    // The clamp acts on the linear gain, not on the decibels: with a range of 0.001 ... 1, '6'
    // becomes about 1.995 and is then cut to 1.
    return clampToRange(std::exp(decibels / K), lo, hi);
}

double CAudioParamConverterGain::convertStringToRealInit(const CAudioParamInfo&, int, const CString& text,
                                                         bool* ok) const
{
    return std::exp(text.getDouble(0.0, ok) / K);
}

CString CAudioParamConverterGain::convertRealToString(const CAudioParamInfo& info, int component, double value,
                                                      const CAudioParamData*, int format) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    // The logarithm needs an argument above 0, so the value passes through toPositiveReal first. A
    // gain of 0.5 gives about -6.02.
    const double g = K * std::log(toPositiveReal(value, lo, hi));
    // roundedText is handed the value already scaled by the power of ten that matches its
    // decimals: -6.0206 goes in as -602.06 with 2.
    if (format == 3)
        return roundedText(g * 100.0, 2);
    if (format == 1) {
        // The threshold compares rounded tenths, so 9.96 dB counts as 100 and shows as '10', not
        // as '10.0'.
        if (roundToIntSaturated(std::fabs(g) * 10.0) < 100)
            return roundedText(g * 10.0, 1);
        return roundedText(g, 0);
    }
    return fixedText(g, decimals);
}

double CAudioParamConverterGain::convertAutomationToDisplay(const CAudioParamInfo& info, int component,
                                                            double automation) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    return K * std::log(toPositiveReal(convertAutomationToReal(info, component, automation), lo, hi));
}

} // namespace lumo
