/*
 * On pointer entry the base frame handles the event first; only if that succeeds is the current
 * placement read and the opposite one written back, and an error from either step goes to the
 * caller.
 */
#include "CStatusLineController.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CStatusLineController")

namespace lumo {

CObject* CStatusLineController::create()
{
    return new CStatusLineController;
}

long CStatusLineController::onMouseEnter()
{
    if (const long error = CFrame::onMouseEnter())
        return LUMO_ERROR_PASS(error, getFullName());
    const CString placement = getStringAttribute(CString("placement"));
    const CString next(placement == "bottom" ? "top" : "bottom");
    if (const long error = setAttribute(CString("placement"), next, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
