/*
 * Converts between whole numbers and state names, using two pairs of tables: the converter's own,
 * filled from its attribute, and those of the parameter description. In each lookup the own table
 * is asked before the description's. Typed text is tried as an integer first and as a name second,
 * and a name's position is counted from a base that the caller chooses. Showing a value reverses
 * this by subtracting the rounded minimum.
 */
#include "CAudioParamConverterEnum.h"

#include "CAudioParamInfo.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

LUMO_SOURCE_FILE("Sources/Audio/Converters/CAudioParamConverterEnum")

namespace lumo {

namespace {

// The position of the first entry whose lower-case form equals text, or -1.
int findLowered(const CStructArray<CString, 32>& entries, const CString& text)
{
    // Only the entries are lowered here, so the text must already be in lower case to match.
    for (int k = 0; k < entries.getCount(); ++k)
        if (entries[k].tolower() == text)
            return k;
    return -1;
}

} // namespace

CObject* CAudioParamConverterEnum::create()
{
    return new CAudioParamConverterEnum;
}

void CAudioParamConverterEnum::registerHandlers(CObjectHandlers& handlers)
{
    CAudioParamConverterRound::registerHandlers(handlers);
    handlers.regAttribute("state-names", &_attrStateNames);
}

long CAudioParamConverterEnum::_attrStateNames(CObject* object, CAttribute& attr)
{
    // Handlers are plain static functions, so this one passes the call on to the object, which
    // must be of this class. The target is virtual, so a derived converter can parse the attribute
    // its own way.
    if (const long error = static_cast<CAudioParamConverterEnum*>(object)->attrStateNames(attr))
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

long CAudioParamConverterEnum::attrStateNames(CAttribute& attr)
{
    CString text;
    attr.getStringConst(text, CString::EmptyString);
    text.split(names, ';', true, true);
    // Emptied first, so that setting the attribute again does not shift the short names against
    // the names.
    shortNames.clear();
    CStructArray<CString, 32> pieces;
    for (int i = 0; i < names.getCount(); ++i) {
        names[i].split(pieces, '|', true, true);
        // Both branches add exactly one short name, which keeps the two tables aligned by index.
        // "Low Pass|LP;Bypassed" gives the short names "LP" and "Bypasse"; pieces after the second
        // are ignored.
        if (pieces.getCount() >= 2) {
            names[i] = pieces[0];
            shortNames.add(pieces[1].substr(0, ShortNameLength));
        } else {
            shortNames.add(names[i].substr(0, ShortNameLength));
        }
    }
    return 0;
}

bool CAudioParamConverterEnum::convertStateNameToIndex(const CString& text, const CAudioParamInfo& info, int base,
                                                       int& index) const
{
    const CString t = text.trim().tolower();
    int k = findLowered(names, t);
    if (k < 0)
        k = findLowered(info.stateNames, t);
    if (k < 0) {
        // Short names are tried only after both tables of full names have failed. The text is cut
        // to the length of the stored short names, so "bypasses" finds "Bypasse".
        const CString s = t.substr(0, ShortNameLength);
        k = findLowered(shortNames, s);
        if (k < 0)
            k = findLowered(info.stateShortNames, s);
    }
    if (k < 0)
        return false;
    index = base + k;
    return true;
}

double CAudioParamConverterEnum::convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                                                     bool* ok) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    bool read = false;
    int n = text.stoi(&read);
    if (!read) {
        n = roundToIntSaturated(lo);
        // The base is passed by value and the index by reference, so n can serve as both. With a
        // minimum of 2 the second name gives 3, and without a match n stays at the rounded
        // minimum.
        read = convertStateNameToIndex(text, info, n, n);
    }
    if (ok != nullptr)
        *ok = read;
    return clampToRange(n, lo, hi);
}

double CAudioParamConverterEnum::convertStringToRealInit(const CAudioParamInfo& info, int, const CString& text,
                                                         bool* ok) const
{
    bool read = false;
    int n = text.stoi(&read);
    if (!read) {
        // Set again so that a text that is neither a number nor a name returns 0.
        n = 0;
        read = convertStateNameToIndex(text, info, 0, n);
    }
    if (ok != nullptr)
        *ok = read;
    return n;
}

CString CAudioParamConverterEnum::stateText(const CStructArray<CString, 32>& names,
                                            const CStructArray<CString, 32>& shortNames, int index, int format)
{
    // The index must lie within names, which the callers check. The short names are checked here,
    // and an empty text stands in for a missing one.
    const CString& shortName = index < shortNames.getCount() ? shortNames[index] : CString::EmptyString;
    if (format == 1)
        return shortName.substr(0, ListNameLength);
    if (format == 2)
        return shortName;
    return names[index];
}

CString CAudioParamConverterEnum::convertRealToString(const CAudioParamInfo& info, int component, double value,
                                                      const CAudioParamData*, int format) const
{
    if (names.isEmpty() && info.stateNames.isEmpty())
        return CString::itos(roundToIntSaturated(value));
    double lo, hi;
    getRange(info, component, lo, hi);
    // In 64 bits: two saturated ints may lie further apart than an int reaches.
    const long long k = static_cast<long long>(roundToIntSaturated(value)) - roundToIntSaturated(lo);
    // The description's table is indexed by the same k, not by what remains after the own names:
    // with two own names, state 3 shows the description's fourth.
    if (k >= 0 && k < names.getCount())
        return stateText(names, shortNames, static_cast<int>(k), format);
    if (k >= 0 && k < info.stateNames.getCount())
        return stateText(info.stateNames, info.stateShortNames, static_cast<int>(k), format);
    return CString(format == 1 ? "Rsv" : "Reserve");
}

} // namespace lumo
