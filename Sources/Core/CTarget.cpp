/*
 * Writes the log lines and builds the error that the CTarget template needs when a reference finds
 * no object, and runs events whose failure must not reach the caller. The holder's name is logged
 * only when there is a holder, so an unbound reference can be reported too.
 */
#include "CTarget.h"

#include "CConsole.h"
#include "CErrorCodeInfo.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Core/CTarget")

namespace lumo::target {

void logNotFound(const CString& name, const CString& attrName, const CObject* holder)
{
    CConsole::log(CString::EmptyString, "Target object not found: %s (attr: %s)",
                  name.convertToASCII().getASCIIPtr(), attrName.convertToASCII().getASCIIPtr());
    if (holder != nullptr)
        CConsole::log(CString::EmptyString, "Owner: %s", holder->getFullName().convertToASCII().getASCIIPtr());
}

void logNullUse(const CString& name, const CObject* holder)
{
    CConsole::log(CString::EmptyString, "NULL pointer usage detected!");
    if (holder != nullptr)
        CConsole::log(CString::EmptyString, "Owner: %s", holder->getFullName().convertToASCII().getASCIIPtr());
    CConsole::log(CString::EmptyString, "ObjectName: %s", name.convertToASCII().getASCIIPtr());
}

// The error chain ends here: a failing handler is echoed and the reference carries on. The object
// is used unchecked, so callers test it for null first.
void runLogged(CObject* object, const CString& eventName)
{
    const long error = object->runEvent(eventName);
    if (error != 0)
        echoErrorChain(error);
}

long missingTargetError(const CString& name, const CObject* holder)
{
    return LUMO_ERROR(0, holder != nullptr ? holder->getFullName() : getFullName(),
                      "@lumostr_CTarget_use_NotFound Target object '%1' not found.", name);
}

} // namespace lumo::target
