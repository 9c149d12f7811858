#include "PresetShownName.h"

#include <algorithm>

namespace lumo::presetname {

CString shown(const CString& text, int most)
{
    most = std::max(most, 4);
    if (text.getLength() <= most)
        return text;
    return text.substr(0, most - 3) + "...";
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
