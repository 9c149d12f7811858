#include "CLocalSettings.h"

#include "CAppDataLocal.h"

#include <cmath>
#include <iterator>

namespace lumo {

double CLocalSettings::getScale() const
{
    return getScaleFrom(AppDataLocal);
}

double CLocalSettings::getScaleFrom(CAppData& store)
{
    return getScaleTextFrom(store).getDouble(1.0);
}

CString CLocalSettings::getScaleTextFrom(CAppData& store)
{
    return store.getString(CString("ui-scale"), CString("1.0"));
}

double CLocalSettings::usableScale(const CString& text, bool* asStored)
{
    bool isNumber = false;
    // Another program may write the number with blanks around it, as a person would type it.
    const double stored = text.trim().getDouble(1.0, &isNumber);
    // Views divide and multiply by it: a scale that is no positive number would spread NaN or
    // infinities through every layout.
    const double scale = isNumber && std::isfinite(stored) && stored > 0.0 ? nearestOfferedScale(stored) : 1.0;
    if (asStored != nullptr)
        *asStored = isNumber && scale == stored;
    return scale;
}

double CLocalSettings::nearestOfferedScale(double scale)
{
    // Past the ends every offered scale may lie equally far in doubles (1e300 - 1.5 is 1e300).
    const double last = OfferedScales[std::size(OfferedScales) - 1];
    if (scale >= last)
        return last;
    double nearest = OfferedScales[0];
    for (const double offered : OfferedScales)
        if (std::fabs(offered - scale) < std::fabs(nearest - scale))
            nearest = offered;
    return nearest;
}

} // namespace lumo
