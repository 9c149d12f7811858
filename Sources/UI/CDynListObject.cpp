/*
 * Clears the item records before announcing a change, so listeners that generate again start
 * without records of the old data.
 */
#include "CDynListObject.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/CDynListObject")

namespace lumo {

long CDynListObject::notifyDynListChange()
{
    clearListItems();
    if (const long error = sendEvent(CString("dynamic-list-updated"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
