// CObject's events: listening through the tree's notify server, sending, running handlers by
// name, and running them or releasing objects through the event bridge.
#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CObjectEventBridge.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Core/CObject")

namespace lumo {

namespace {

// The handler that releaseBridged asks the parent to run. The parent's class must have it
// registered, or runEvent on the parent ends in the unknown-event error.
const CString& releaseChildBridgedName()
{
    static const CString name("release-child-bridged");
    return name;
}

} // namespace

int CObject::getNotifyServerId() const
{
    return notifyServer != nullptr ? notifyServer->getId() : 0;
}

void CObject::listenObject(const CString& senderName, const CString& eventName, const CString& handlerName)
{
    const CEventHandler* handler = eventHandlers != nullptr ? valueOf(*eventHandlers, handlerName) : nullptr;
    if (handler == nullptr) {
        CConsole::log(getFullName(), "Event handler '%s' not found in listenObject().",
                      handlerName.convertToASCII().getASCIIPtr());
        return;
    }
    // One listening per event of a sender: the first handler stays.
    CMap<CString, CEventHandler>& senderEvents = listens[senderName];
    if (senderEvents.findNode(eventName) != nullptr)
        return;
    // Recorded even without a notify server; only the registration below is then skipped.
    senderEvents[eventName] = *handler;
    if (notifyServer != nullptr)
        notifyServer->registerListener(this, *handler, handlerName, senderName, eventName);
}

void CObject::unlistenObject(const CString& senderName, const CString& eventName)
{
    auto* sender = listens.findNode(senderName);
    if (sender == nullptr || sender->value.findNode(eventName) == nullptr)
        return;
    sender->value.erase(eventName);
    // No empty map stays behind, so a sender is listed only while at least one of its events is
    // listened to.
    if (sender->value.isEmpty())
        listens.erase(senderName);
    if (notifyServer != nullptr)
        notifyServer->unregisterListener(this, senderName, eventName);
}

long CObject::sendEvent(const CString& eventName, bool force)
{
    CAttributeMap params;
    return sendEvent(eventName, params, force);
}

long CObject::sendEvent(const CString& eventName, CAttributeMap& params, bool force)
{
    // Without a notify server the event reaches no one, which counts as success.
    if (notifyServer == nullptr)
        return 0;
    const long error = notifyServer->sendEvent(getFullName(), eventName, params, force);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CObject::runEvent(const CString& eventName)
{
    CAttributeMap params;
    return runEvent(eventName, params);
}

long CObject::runEvent(const CString& eventName, CAttributeMap& params)
{
    const CEventHandler* handler = eventHandlers != nullptr ? valueOf(*eventHandlers, eventName) : nullptr;
    if (handler == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CObject_runEvent_UnknownEvent Unknown event '%1'.", eventName);
    // A plain handler never sees params; one that takes them works on the caller's map, so its
    // changes can show there after the call.
    if (handler->takesParams) {
        const long error = handler->withParams(this, params);
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    const long error = handler->plain(this);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Walks from this object up through its parents and stops at the first whose inheritBridge is
// false, as ownEventBridge leaves it. That object's bridge may still be null, so callers check
// both results. When null is returned, thread and bridge are left unset.
CObject* CObject::locateEventBridge(pthread_t& thread, CObjectEventBridge*& bridge) const
{
    for (const CObject* object = this; object != nullptr; object = object->parent) {
        if (!object->inheritBridge) {
            thread = object->bridgeThread;
            bridge = object->eventBridge;
            return const_cast<CObject*>(object);
        }
    }
    return nullptr;
}

void CObject::runEventBridged(const CString& senderName, const CString& handlerName, CAttributeMap& params)
{
    pthread_t thread{};
    CObjectEventBridge* bridge = nullptr;
    // With no bridge to carry it, the event is dropped silently.
    if (locateEventBridge(thread, bridge) == nullptr || bridge == nullptr)
        return;
    params[CString("sender")].assignOptimal(senderName);
    params[CString("listener")].assignString(getFullName());
    // Lets processBridgeEvent recognise this very object. If it is queued with serial 7 and an
    // object of the same name with serial 8 has taken its place by delivery, the event is dropped.
    params[CString("listener-id")] = notifyId;
    params[CString("listener-proc")].assignString(handlerName);
    // The bridge copies params before returning, so the caller's map may be a local one, as in
    // releaseBridged.
    const long error = bridge->bridgeEvent(params);
    if (error != 0)
        echoErrorChain(error);
}

void CObject::releaseBridged()
{
    // The root of a tree has no parent to release it, so nothing happens.
    if (parent == nullptr)
        return;
    CAttributeMap params;
    // The parent is the listener and this object travels only by name, as "sender". The handler
    // runs later on the bridge's thread, not within this call.
    parent->runEventBridged(getFullName(), releaseChildBridgedName(), params);
}

} // namespace lumo
