/*
 * Reads the name of the parameter that selects a link state and refuses a definition without one.
 */
#include "CAudioProcessLinkStateDef.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioProcessLinkStateDef")

namespace lumo {

CObject* CAudioProcessLinkStateDef::create()
{
    return new CAudioProcessLinkStateDef;
}

long CAudioProcessLinkStateDef::init()
{
    // The base's init comes first; when it fails, its error is passed on and paramName is left
    // unread.
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    paramName = getStringAttribute("param");
    if (paramName.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioProcessLinkStateDef_init Invalid parameter name specified.");
    return 0;
}

} // namespace lumo
