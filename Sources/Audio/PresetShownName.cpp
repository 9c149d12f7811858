#include "PresetShownName.h"

namespace lumo::presetname {

namespace {

constexpr int Kept = MostShown - 3;

} // namespace

CString shown(const CString& text)
{
    if (text.getLength() <= MostShown)
        return text;
    return text.substr(0, Kept) + "...";
}

CString heldForShowing(const CString& fullName)
{
    const int colon = fullName.findChar(':');
    if (colon < 0)
        return shown(fullName);
    if (fullName.getLength() <= MostShown)
        return fullName;
    // The cut id keeps no ":" (it is the first one's prefix): the part after the first ":" stays
    // the shown part.
    return shown(fullName.substr(0, colon)) + ":" + shown(fullName.substr(colon + 1));
}

} // namespace lumo::presetname
