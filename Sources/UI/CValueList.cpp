#include "CValueList.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/CValueList")

namespace lumo {

CObject* CValueList::create()
{
    return new CValueList;
}

void CValueList::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
}

CValueList::~CValueList() = default;

long CValueList::setValues(const Strings& values)
{
    displayValues = values;
    fullValues = values;
    if (const long error = sendEvent(CString("values-changed"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
