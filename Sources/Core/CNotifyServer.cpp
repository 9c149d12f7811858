#include "CNotifyServer.h"
#include "StaticInitOrder.h"

#include "CObject.h"
#include "CObjectEventBridge.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"

#include <pthread.h>

LUMO_SOURCE_FILE("Sources/Core/CNotifyServer")

namespace lumo {

// The registry outlives every tree: it is built before and destroyed after the objects that
// the default-priority statics hold.
LUMO_STATIC_ORDER(LUMO_ORDER_NOTIFY_SERVERS) CSyncObject CNotifyServer::IdSync;
int CNotifyServer::LastId = 0;
LUMO_STATIC_ORDER(LUMO_ORDER_NOTIFY_SERVERS) CMap<int, CNotifyServer*> CNotifyServer::NotifyServers;

namespace {

const CString& senderKey()
{
    static const CString key("sender");
    return key;
}
const CString& eventNameKey()
{
    static const CString key("event-name");
    return key;
}
const CString& listenerKey()
{
    static const CString key("listener");
    return key;
}
const CString& listenerIdKey()
{
    static const CString key("listener-id");
    return key;
}
const CString& listenerProcKey()
{
    static const CString key("listener-proc");
    return key;
}

// Pushes a call list on an event's stack and pops and frees it on every way out.
class CDeliveryScope {
public:
    explicit CDeliveryScope(CNotifyServer::CEventData& entry, const CNotifyServer::CNotifierData* notifier)
        : event(entry), list(new CNotifyServer::CCallList)
    {
        list->notifier = notifier;
        event.callLists.add(list);
    }
    ~CDeliveryScope()
    {
        // Nested deliveries have popped their own lists: this one is last.
        event.callLists.erase(event.callLists.getCount() - 1);
        delete list;
    }
    CDeliveryScope(const CDeliveryScope&) = delete;
    CDeliveryScope& operator=(const CDeliveryScope&) = delete;

    CNotifyServer::CEventData& event;
    CNotifyServer::CCallList* list;
};

} // namespace

CNotifyServer::CEventData::~CEventData()
{
    for (int i = 0; i < callLists.getCount(); ++i)
        delete callLists[i];
}

CNotifyServer::CNotifyServer()
{
    pthread_cond_init(&unpinned, nullptr);
}

CNotifyServer::~CNotifyServer()
{
    {
        CSyncKeeper keeper(IdSync);
        auto* entry = NotifyServers.findNode(id);
        if (entry != nullptr && entry->value == this)
            NotifyServers.erase(id);
        // No new send can find this server now; the ones running finish before it goes. The
        // wait gives IdSync up, so other trees come and go meanwhile.
        while (pins > 0)
            pthread_cond_wait(&unpinned, IdSync.getMutex());
    }
    pthread_cond_destroy(&unpinned);
    // events and sync go with the members.
}

void CNotifyServer::registerServer(CNotifyServer* server)
{
    CSyncKeeper keeper(IdSync);
    server->id = ++LastId;
    NotifyServers[server->id] = server;
}

CNotifyServer* CNotifyServer::createRegistered()
{
    auto* server = new CNotifyServer;
    registerServer(server);
    return server;
}

long CNotifyServer::sendEventToServer(int serverId, const CString& senderName, const CString& eventName,
                                      CParams& params)
{
    CNotifyServer* server = nullptr;
    {
        CSyncKeeper keeper(IdSync);
        auto* entry = NotifyServers.findNode(serverId);
        if (entry == nullptr)
            return 0;
        server = entry->value;
        ++server->pins;
    }
    const long error = server->sendEvent(senderName, eventName, params, true);
    {
        CSyncKeeper keeper(IdSync);
        if (--server->pins == 0)
            pthread_cond_broadcast(&server->unpinned);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CNotifyServer::isServerRegistered(int serverId)
{
    CSyncKeeper keeper(IdSync);
    return NotifyServers.findNode(serverId) != nullptr;
}

CNotifyServer::CEventData* CNotifyServer::findEvent(const CString& eventName)
{
    CSyncKeeper keeper(sync);
    auto* node = events.findNode(eventName);
    return node != nullptr ? &node->value : nullptr;
}

void CNotifyServer::registerListener(CObject* listener, CEventHandler handler, const CString& handlerName,
                                     const CString& senderName, const CString& eventName)
{
    CEventData* entry;
    {
        CSyncKeeper keeper(sync);
        entry = &events[eventName];
    }
    CSyncKeeper keeper(entry->sync);
    CListenerData& record = entry->senders[senderName].listeners[cptr<CObject*>(listener)];
    record.handler = handler;
    record.handlerName = handlerName;
}

void CNotifyServer::unregisterListener(CObject* listener, const CString& senderName, const CString& eventName)
{
    CEventData* entry = findEvent(eventName);
    if (entry == nullptr)
        return;
    CSyncKeeper keeper(entry->sync);
    auto* sender = entry->senders.findNode(senderName);
    if (sender == nullptr)
        return;
    CNotifierData& notifier = sender->value;
    auto* record = notifier.listeners.findNode(cptr<CObject*>(listener));
    if (record == nullptr)
        return;
    const CEventHandler handler = record->value.handler;

    // Pending calls of this listening in the deliveries in progress are dropped; calls already
    // made stay. Only the lists of this sender are touched: the same listener and handler may
    // be pending for another sender of the event.
    for (int l = 0; l < entry->callLists.getCount(); ++l) {
        CCallList* list = entry->callLists[l];
        if (list->notifier != &notifier)
            continue;
        int keep = list->position;
        for (int i = list->position; i < list->items.getCount(); ++i) {
            const CCallListItem& item = list->items[i];
            if (item.object == listener && item.handler == handler)
                continue;
            if (keep != i)
                list->items[keep] = item;
            ++keep;
        }
        list->items.setItemCount(keep);
    }

    notifier.listeners.erase(cptr<CObject*>(listener));
    if (notifier.listeners.isEmpty()) {
        for (int l = 0; l < entry->callLists.getCount(); ++l)
            if (entry->callLists[l]->notifier == &notifier)
                entry->callLists[l]->notifier = nullptr;
        entry->senders.erase(senderName);
    }
}

long CNotifyServer::sendEvent(const CString& senderName, const CString& eventName, CParams& params, bool force)
{
    CEventData* entry = findEvent(eventName);
    if (entry == nullptr)
        return 0;
    params[senderKey()].assignOptimal(senderName);
    params[eventNameKey()].assignOptimal(eventName);

    CSyncKeeper keeper(entry->sync);
    auto* sender = entry->senders.findNode(senderName);
    if (sender == nullptr)
        return 0;
    const pthread_t self = pthread_self();
    CDeliveryScope delivery(*entry, &sender->value);
    CCallList* list = delivery.list;
    // Bridges that failed in this send: each is logged once and not asked again.
    CArray<CObjectEventBridge*, 32> failedBridges;

    for (auto it = sender->value.listeners.begin(); it != sender->value.listeners.end(); ++it) {
        CObject* listener = it.key().get();
        pthread_t thread{};
        CObjectEventBridge* bridge = nullptr;
        if (listener->locateEventBridge(thread, bridge) == nullptr || bridge == nullptr)
            continue;
        if (failedBridges.find(bridge) >= 0)
            continue;
        const CListenerData& record = it.value();
        if (!force && pthread_equal(thread, self)) {
            CCallListItem& item = list->items.add();
            item.object = listener;
            item.handler = record.handler;
            continue;
        }
        params[listenerKey()].assignString(listener->getFullName());
        params[listenerIdKey()] = listener->getNotifyId();
        params[listenerProcKey()].assignString(record.handlerName);
        // A bridge that cannot deliver (no main loop on its thread) must not cost the other
        // listeners their event.
        if (const long error = bridge->bridgeEvent(params)) {
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
            failedBridges.add(bridge);
        }
    }

    // A handler may unregister pending items or nest a delivery: position and count are read
    // again after every call.
    while (list->position < list->items.getCount()) {
        const CCallListItem item = list->items[list->position];
        ++list->position;
        const long error = item.handler.takesParams ? item.handler.withParams(item.object, params)
                                                    : item.handler.plain(item.object);
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

int CNotifyServer::getListenerCount(const CString& eventName, const CString& senderName)
{
    CEventData* entry = findEvent(eventName);
    if (entry == nullptr)
        return 0;
    CSyncKeeper keeper(entry->sync);
    auto* sender = entry->senders.findNode(senderName);
    return sender != nullptr ? sender->value.listeners.getCount() : 0;
}

bool CNotifyServer::hasEventEntry(const CString& eventName)
{
    return findEvent(eventName) != nullptr;
}

} // namespace lumo
