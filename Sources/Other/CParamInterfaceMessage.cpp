/*
 * Writes the event name and then the int32 and string fields into one buffer, each write's result
 * going through check so that chained calls carry on.
 */
#include "CParamInterfaceMessage.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Other/CParamInterfaceMessage")

namespace lumo {

// Only a reference to ownerName is kept, so that string must outlive the message.
CParamInterfaceMessage::CParamInterfaceMessage(const CString& eventName, const CString& ownerName)
    : ownerName(ownerName)
{
    text(eventName);
}

CParamInterfaceMessage& CParamInterfaceMessage::int32(int value)
{
    check(writer.writeInt32(value));
    return *this;
}

CParamInterfaceMessage& CParamInterfaceMessage::text(const CString& value)
{
    check(writer.writeString(value));
    return *this;
}

void CParamInterfaceMessage::check(long error)
{
    if (error != 0)
        echoErrorChain(LUMO_ERROR_PASS(error, ownerName));
}

} // namespace lumo
