/*
 * Moves messages between the engine and its editors. A request runs straight through:
 * processClientData hands the reader to the base object, reads the event name and runs that event.
 * An update takes two steps: processBaseData queues it and sends the proxy event, which init has
 * tied to the event that makes onProcessBaseData drain the queue.
 */
#include "CParamInterface.h"

#include "CParamInterfaceBase.h"
#include "CParamInterfaceClient.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Other/CParamInterface")

namespace lumo {

namespace {
// Names built when used: handlers are registered while the bundle's globals are still being made.
CString proxyEvent()
{
    return CString("process-base-data-proxy");
}
CString processEvent()
{
    return CString("process-base-data");
}
} // namespace

// ---- The engine's end ----

void CParamInterfaceBaseConnector::setBaseObject(CParamInterfaceBase* base)
{
    CSyncKeeper keeper(connectorLock);
    baseObject = base;
}

long CParamInterfaceBaseConnector::processClientData(CMemoryReader& reader)
{
    CSyncKeeper keeper(connectorLock);
    if (baseObject == nullptr)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CParamInterfaceBaseConnector_processClientData_NoBaseObject No base object defined.");
    // connectorLock stays held for the whole request, so another thread calling setBaseObject
    // waits until the handler is done with the object.
    CSyncKeeper interfaceKeeper(baseObject->getInterfaceLock());
    CMemoryReader& request = baseObject->getRequestReader();
    // The handler reads its payload from this same reader, which stands just behind the name once
    // readString returns.
    request = reader;
    CString name;
    long error = request.readString(name);
    if (error == 0)
        error = baseObject->runEvent(name);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- The editor's end ----

void CParamInterfaceClientConnector::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(processEvent(), &_onProcessBaseData);
}

long CParamInterfaceClientConnector::_onProcessBaseData(CObject* object)
{
    if (const long error = static_cast<CParamInterfaceClientConnector*>(object)->onProcessBaseData())
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

long CParamInterfaceClientConnector::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    listenObject(getFullName(), proxyEvent(), processEvent());
    return 0;
}

int CParamInterfaceClientConnector::attachClientObject(CParamInterfaceClient* client)
{
    CSyncKeeper keeper(connectorLock);
    clientObject = client;
    return clientId;
}

void CParamInterfaceClientConnector::processBaseData(CParamInterfaceMessageBuffer& message)
{
    {
        // The scope frees pendingLock before the event is sent, because onProcessBaseData takes
        // that lock too. If sending fails, the message stays queued and goes out with the next
        // drain.
        CSyncKeeper keeper(pendingLock);
        if (pending.isEmpty())
            pending = new CParamInterfaceMessageQueue;
        pending->add().moveFrom(message);
    }
    if (const long error = sendEvent(proxyEvent(), false))
        echoErrorChain(error);
}

long CParamInterfaceClientConnector::onProcessBaseData()
{
    CPtrKeeper<CParamInterfaceMessageQueue*> taken;
    {
        CSyncKeeper keeper(pendingLock);
        // The whole queue is taken at once, so messages can arrive in a new one while this batch
        // runs. Three messages may send three events; the first drain can take all three, and the
        // later ones find nothing and succeed.
        taken = pending.detach();
    }
    if (taken.isEmpty())
        return 0;
    CSyncKeeper keeper(connectorLock);
    if (clientObject == nullptr)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CParamInterfaceClientConnector_onProcessBaseData_NoClientObject No client object "
                          "defined.");
    CSyncKeeper updateKeeper(clientObject->getUpdateLock());
    CMemoryReader& reader = clientObject->getUpdateReader();
    for (int i = 0; i < taken->getCount(); ++i) {
        reader = CMemoryReader((*taken)[i]);
        CString name;
        long error = reader.readString(name);
        if (error == 0)
            error = clientObject->runEvent(name);
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

} // namespace lumo
