/*
 * Reads frequencies with an optional k suffix and writes them with a precision that falls as the
 * value grows. Each text is scaled, rounded to an integer and given its decimals by the base's
 * helper.
 */
#include "CAudioParamConverterFreq.h"

#include "NumericHelpers.h"

namespace lumo {

CObject* CAudioParamConverterFreq::create()
{
    return new CAudioParamConverterFreq;
}

double CAudioParamConverterFreq::readFrequency(const CString& text, double fallback, bool* ok)
{
    const int length = text.getLength();
    // The length test protects the look at the last character. "2.5k" is read as 2.5 and returned
    // as 2500.
    if (length > 0 && (text[length - 1] == 'k' || text[length - 1] == 'K'))
        return text.substr(0, length - 1).getDouble(fallback, ok) * 1000.0;
    return text.getDouble(fallback, ok);
}

double CAudioParamConverterFreq::convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                                                     bool* ok) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    // Clamped after the suffix is applied, as the range is in hertz.
    return clampToRange(readFrequency(text, lo, ok), lo, hi);
}

double CAudioParamConverterFreq::convertStringToRealInit(const CAudioParamInfo&, int, const CString& text,
                                                         bool* ok) const
{
    return readFrequency(text, 0.0, ok);
}

CString CAudioParamConverterFreq::convertRealToString(const CAudioParamInfo&, int, double value,
                                                      const CAudioParamData*, int format) const
{
    return convertRealToStringS(value, format);
}

CString CAudioParamConverterFreq::convertRealToStringS(double value, int format)
{
    if (format == 3)
        return roundedText(value * 100.0, 2);
    if (format == 1) {
        // The limits are tested on rounded tenths, so 999.96 counts as 10000 and is written
        // "1.0k", not "1000".
        const int n = roundToIntSaturated(value * 10.0);
        if (n < 10000)
            return roundedText(value, 0);
        if (n < 100000)
            return roundedText(value * 0.001 * 10.0, 1) + "k";
        return roundedText(value * 0.001, 0) + "k";
    }
    // Each limit is tested after the rounding its branch would apply, so no branch shows a digit
    // too many: 99.96 becomes "100", 999.6 becomes "1.00k" and 9996 becomes "10.0k".
    if (roundToIntSaturated(value * 10.0) < 1000)
        return roundedText(value * 10.0, 1);
    if (roundToIntSaturated(value) < 1000)
        return roundedText(value, 0);
    if (roundToIntSaturated(0.1 * value) < 1000)
        return roundedText(value * 0.001 * 100.0, 2) + "k";
    return roundedText(value * 0.001 * 10.0, 1) + "k";
}

} // namespace lumo
