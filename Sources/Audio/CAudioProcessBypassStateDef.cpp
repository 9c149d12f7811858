/*
 * Turns the text of a bypass condition into numbers and tests values against them. init reads the
 * attributes and passes "range" and "and-range" to parseRangeStr, which stores each end as a whole
 * number of steps; isInRange later rounds its value to the same grid, so the comparison is between
 * integers. A range that was not given keeps isValid false, which tells CAudioProcessBypassState
 * to compare with the plain value instead.
 */
#include "CAudioProcessBypassStateDef.h"

#include "CStructArray.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioProcessBypassStateDef")

namespace lumo {

bool CAudioProcessBypassStateDef::CRange::parseRangeStr(const CString& text)
{
    isValid = false;
    const int n = text.getLength();
    // The shortest text that can pass is "[*;*]", five characters.
    if (n < 5)
        return false;
    const int first = text[0];
    const int last = text[n - 1];
    if ((first != '[' && first != '(') || (last != ']' && last != ')'))
        return false;
    isLowInclusive = first == '[';
    isHighInclusive = last == ']';

    CStructArray<CString, 32> pieces;
    text.substr(1, n - 2).split(pieces, ';', true, true);
    // The step is settled before the ends are read, because both are divided by it.
    if (pieces.getCount() == 3) {
        bool ok = false;
        step = pieces[2].trim().getDouble(0.0, &ok);
        // Written as a negation so that a NaN step is refused too.
        if (!ok || !(step > 0.0))
            return false;
    } else if (pieces.getCount() == 2)
        step = DefaultStep;
    else
        return false;

    const CString lowText = pieces[0].trim();
    if (lowText == "*")
        isLowOpen = true;
    else {
        bool ok = false;
        const double v = lowText.getDouble(0.0, &ok);
        if (!ok)
            return false;
        // With the default step 0.01 an end of 0.5 is kept as 50; with a step of 0.5 an end of 1
        // is kept as 2.
        low = roundToIntSaturated(v / step);
    }
    const CString highText = pieces[1].trim();
    if (highText == "*") {
        isHighOpen = true;
        isValid = true;
        return true;
    }
    bool ok = false;
    const double v = highText.getDouble(0.0, &ok);
    if (!ok)
        return false;
    high = roundToIntSaturated(v / step);
    // The ends are compared after rounding, so "[1.004;1.001]" is accepted: both become 100.
    isValid = isLowOpen || high >= low;
    return isValid;
}

bool CAudioProcessBypassStateDef::CRange::isInRange(double x) const
{
    // "(1;3;0.5]" holds low 2 and high 6: 1.2 rounds to 2 and fails the exclusive end, 1.3 rounds
    // to 3 and passes.
    const int n = roundToIntSaturated(x / step);
    const bool lowPasses = isLowOpen || (isLowInclusive ? n >= low : n > low);
    const bool highPasses = isHighOpen || (isHighInclusive ? n <= high : n < high);
    return lowPasses && highPasses;
}

CObject* CAudioProcessBypassStateDef::create()
{
    return new CAudioProcessBypassStateDef;
}

long CAudioProcessBypassStateDef::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    id = getIntAttribute("id");
    paramName = getStringAttribute("param");
    if (paramName.isEmpty())
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioProcessBypassStateDef_init_InvalidParam Invalid parameter name specified.");
    const CString& rangeText = getStringAttribute("range");
    if (rangeText.isEmpty())
        value = getDoubleAttribute("value");
    else if (!range.parseRangeStr(rangeText))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioProcessBypassStateDef_init_InvalidRange Invalid 'range' attribute value '%1' specified.",
            rangeText);
    // Parsed even without "and-param", so a malformed text fails init although isEnabled would not
    // consult the range.
    const CString& andRangeText = getStringAttribute("and-range");
    if (andRangeText.isEmpty())
        andValue = getDoubleAttribute("and-value");
    else if (!andRange.parseRangeStr(andRangeText))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioProcessBypassStateDef_init_InvalidAndRange Invalid 'and-range' attribute value '%1' specified.",
            andRangeText);
    andParamName = getStringAttribute("and-param");
    isInverted = getBoolAttribute("is-inverted");
    return 0;
}

} // namespace lumo
