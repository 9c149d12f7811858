#include "CObjectEventBridgeHandler.h"

#include "ErrorCodes.h"

#include <pthread.h>

LUMO_SOURCE_FILE("Sources/Core/CObjectEventBridgeHandler")

namespace lumo {

long CObjectEventBridgeHandler::processBridgeEvent(CAttributeMap& params)
{
    static const CString listenerKey("listener");
    static const CString listenerIdKey("listener-id");
    static const CString listenerProcKey("listener-proc");

    CAttribute* name = valueOf(params, listenerKey);
    CAttribute* serial = valueOf(params, listenerIdKey);
    CAttribute* proc = valueOf(params, listenerProcKey);
    if (name == nullptr || serial == nullptr || proc == nullptr)
        return 0;
    CObject* listener = findObjectInternal(name->getString());
    // A listener released meanwhile, or replaced by another object of the same name, is not
    // the one the event was meant for.
    if (listener == nullptr || listener->getNotifyId() != serial->getInt(-1))
        return 0;
    // A copy: the handler may change the map.
    const CString handlerName(proc->getString());
    const long error = listener->runEvent(handlerName, params);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CObjectEventBridgeHandler::ownEventBridge(CObjectEventBridge* bridge)
{
    bridgeThread = pthread_self();
    eventBridge = bridge;
    inheritBridge = false;
}

} // namespace lumo
