#include "CLocalSettings.h"

#include "CAppDataLocal.h"

#include <algorithm>
#include <cmath>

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
    const double stored = text.getDouble(1.0, &isNumber);
    // Views divide and multiply by it: a scale that is no positive number would spread NaN or
    // infinities through every layout.
    const double scale = isNumber && std::isfinite(stored) && stored > 0.0 ? std::clamp(stored, MinScale, MaxScale) : 1.0;
    if (asStored != nullptr)
        *asStored = isNumber && scale == stored;
    return scale;
}

} // namespace lumo
