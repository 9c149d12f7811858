#include "CLocalSettings.h"

#include "CAppDataLocal.h"

namespace lumo {

double CLocalSettings::getScale() const
{
    return getScaleFrom(AppDataLocal);
}

double CLocalSettings::getScaleFrom(CAppData& store)
{
    return store.getString(CString("ui-scale"), CString("1.0")).getDouble(1.0);
}

} // namespace lumo
