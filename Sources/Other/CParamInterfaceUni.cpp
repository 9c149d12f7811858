/*
 * Joins an engine and its editors by direct calls one way and queues the other. A request goes
 * straight into the base connector's processClientData on the caller's stack; updates wait in a
 * queue per client until a timer tick makes the client connector take and process them. The queue
 * lock covers the client map and the queues, and is let go before a taken message is processed.
 * Nothing is sent or drained before init has connected the two.
 */
#include "CParamInterfaceUni.h"

#include "CSyncKeeper.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Other/CParamInterfaceUni")

namespace lumo {

// ---- The engine's end ----

CObject* CParamInterfaceBaseConnectorUni::create()
{
    return new CParamInterfaceBaseConnectorUni;
}

CParamInterfaceBaseConnectorUni::~CParamInterfaceBaseConnectorUni()
{
    // A host may release the engine before an editor still open on it.
    CSyncKeeper keeper(queueLock);
    // With the back pointers cleared, a later send or release on a client connector finds null,
    // not a destroyed object.
    for (auto it = clients.begin(); it != clients.end(); ++it)
        static_cast<CParamInterfaceClientConnectorUni*>(it.value())->baseConnector = nullptr;
}

void CParamInterfaceBaseConnectorUni::sendDataToClient(int clientId, CParamInterfaceMessageBuffer& message)
{
    if (message.getCapacity() == 0)
        return;
    CSyncKeeper keeper(queueLock);
    if (clientId != -1) {
        // The lookup comes first because indexing queues would make a queue for a client that has
        // left.
        if (clients.findNode(clientId) != nullptr)
            queues[clientId].add().moveFrom(message);
        return;
    }
    for (auto it = clients.begin(); it != clients.end();) {
        // The iterator moves on before the test, so the last client is recognised: with clients 0,
        // 1 and 4, the first two get copies and 4 gets the original.
        CParamInterfaceMessageQueue& queue = queues[it.key()];
        if (++it == clients.end())
            queue.add().moveFrom(message);
        else
            queue.add().copy(message);
    }
}

int CParamInterfaceBaseConnectorUni::connectClient(CParamInterfaceClientConnectorUni* client)
{
    CSyncKeeper keeper(queueLock);
    // With ids 0, 1 and 3 taken, the walk stops at key 3 with id 2.
    int id = 0;
    // Ids in ascending order: the first gap, or the end.
    for (auto it = clients.begin(); it != clients.end() && it.key() == id; ++it)
        ++id;
    // 32767 x 65536 + 65535 is 2147483647, the largest int32; a higher client id would overflow
    // the ids built from it.
    if (id > MaxClientId)
        return -1;
    lastClientId = id;
    clients[id] = client;
    return id;
}

// The queue goes with the entry because ids are reused: the next client given this id would
// otherwise receive updates meant for the old one.
void CParamInterfaceBaseConnectorUni::disconnectClient(int clientId)
{
    CSyncKeeper keeper(queueLock);
    clients.erase(clientId);
    queues.erase(clientId);
}

bool CParamInterfaceBaseConnectorUni::takeMessage(int clientId, CParamInterfaceMessageBuffer& out)
{
    CSyncKeeper keeper(queueLock);
    CParamInterfaceMessageQueue& queue = queues[clientId];
    if (queue.getCount() == 0)
        return false;
    out.moveFrom(queue[0]);
    queue.erase(0);
    return true;
}

int CParamInterfaceBaseConnectorUni::getQueuedCount(int clientId)
{
    CSyncKeeper keeper(queueLock);
    const auto* node = queues.findNode(clientId);
    return node != nullptr ? node->value.getCount() : 0;
}

// ---- The editor's end ----

CObject* CParamInterfaceClientConnectorUni::create()
{
    return new CParamInterfaceClientConnectorUni;
}

void CParamInterfaceClientConnectorUni::registerHandlers(CObjectHandlers& handlers)
{
    CParamInterfaceClientConnector::registerHandlers(handlers);
    handlers.regAttribute("fps", &_attrFPS);
    handlers.regEvent("timer", &_onTimer);
}

long CParamInterfaceClientConnectorUni::_attrFPS(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CParamInterfaceClientConnectorUni*>(object)->attrFPS(attr))
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

long CParamInterfaceClientConnectorUni::_onTimer(CObject* object)
{
    if (const long error = static_cast<CParamInterfaceClientConnectorUni*>(object)->onTimer())
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

long CParamInterfaceClientConnectorUni::init()
{
    if (const long error = CParamInterfaceClientConnector::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // The editor root may name the engine's root through a variable it points to.
    CObject* engineRoot = getRoot();
    // The attribute holds the address of a pointer variable, hence the two null tests; if either
    // fails, the search starts at the editor's own root.
    if (const CAttribute* attr = engineRoot->findAttribute(CString(BaseConnectorRootPtr))) {
        auto* const* holder = static_cast<CObject* const*>(attr->getPointer());
        if (holder != nullptr && *holder != nullptr)
            engineRoot = *holder;
    }
    cptr<CParamInterfaceBaseConnectorUni*> found;
    if (const long error = engineRoot->findObjectChecked(found, getStringAttribute(CString("base-connector"))))
        return LUMO_ERROR_PASS(error, getFullName());
    clientId = found->connectClient(this);
    if (clientId < 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CParamInterfaceClientConnectorUni_init_NoClientId No client id is free: %1 "
                          "editors are connected.",
                          CString::itos(CParamInterfaceBaseConnectorUni::MaxClientId + 1));
    // Set only once an id was granted, so performRelease does not disconnect a client that was
    // refused.
    baseConnector = found.get();
    return 0;
}

void CParamInterfaceClientConnectorUni::performRelease()
{
    if (baseConnector != nullptr)
        baseConnector->disconnectClient(clientId);
    baseConnector = nullptr;
    CParamInterfaceClientConnector::performRelease();
}

bool CParamInterfaceClientConnectorUni::sendDataToBase(CParamInterfaceMessageBuffer& message)
{
    if (baseConnector == nullptr)
        return false;
    CMemoryReader reader(message);
    return !isError(baseConnector->processClientData(reader));
}

long CParamInterfaceClientConnectorUni::retrieveAndProcessBaseData()
{
    CParamInterfaceMessageBuffer message;
    // The pointer is tested on each pass in case processing a message ended the connection.
    // Updates queued meanwhile are taken in the same call.
    while (baseConnector != nullptr && baseConnector->takeMessage(clientId, message))
        processBaseData(message);
    return 0;
}

long CParamInterfaceClientConnectorUni::attrFPS(CAttribute& attr)
{
    static const CString Fps("fps");
    const double fps = attr.getDouble(0.0);
    if (timer != nullptr)
        return timer->setAttribute(Fps, fps, true);
    CAttributeMap createAttrs;
    createAttrs[Fps] = fps;
    CObject* child = nullptr;
    const long error = createChild(child, getStringAttribute(CString("timer-tag")), CString("timer"), false,
                                   &createAttrs, nullptr);
    timer = child;
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // Ties the child's "tick" to the "timer" event from registerHandlers, which leads through
    // _onTimer to the drain.
    listenObject(timer->getFullName(), CString("tick"), CString("timer"));
    return 0;
}

long CParamInterfaceClientConnectorUni::onTimer()
{
    return retrieveAndProcessBaseData();
}

} // namespace lumo
