#pragma once
// The event router of one object tree, created with the tree's root and owned by it. Objects
// joining the tree take their serial from it. Listeners register per event name and sender full
// name; a send calls the listeners whose event bridge belongs to the sending thread inside the
// send, and posts the event through the bridge of every other listener (of every listener when
// forced). Listeners with no bridge at or above them are skipped.
//
// Locks: the server lock guards the event table and is held only for lookups; each event has a
// recursive lock held through every registration, unregistration and whole delivery of that
// event, handler calls included, so a handler may send, listen to or unlisten the same event
// again on its thread. IdSync guards the registry of servers by id and is held only to find a
// server; a spin lock guards the serial counter.
#include "CArray.h"
#include "CAttribute.h"
#include "CCheckedObject.h"
#include "CEventHandler.h"
#include "CMap.h"
#include "CString.h"
#include "CSyncKeeperSpin.h"
#include "CSyncObject.h"
#include "cptr.h"

#include <cstdint>
#include <pthread.h>

namespace lumo {

class CObject;

class CNotifyServer : public CCheckedObject {
public:
    using CParams = CMap<CString, CAttribute>;

    // One listening: the listener's handler and the name it is registered under in its class.
    class CListenerData {
    public:
        CEventHandler handler;
        CString handlerName;
    };

    // The listeners of one sender, by the listening object's address.
    class CNotifierData {
    public:
        CMap<cptr<CObject*>, CListenerData> listeners;
    };

    class CCallListItem {
    public:
        CObject* object;
        CEventHandler handler;
    };

    // The same-thread calls of one delivery; position is the next item to call.
    class CCallList : public CCheckedObject {
    public:
        CArray<CCallListItem, 512> items;
        int position = 0;
        // The sender entry the items were taken from; null once that entry is gone.
        const CNotifierData* notifier = nullptr;
    };

    // One event name: its lock, its senders and the deliveries in progress, innermost last.
    class CEventData {
    public:
        CEventData() = default;
        ~CEventData();
        CEventData(const CEventData&) = delete;
        CEventData& operator=(const CEventData&) = delete;

        CSyncObject sync;
        CMap<CString, CNotifierData> senders;
        CArray<CCallList*, 32> callLists;
    };

    // Guards LastId and NotifyServers.
    static CSyncObject IdSync;
    // The last id handed out; ids are never reused.
    static int LastId;
    // Every registered live server by id.
    static CMap<int, CNotifyServer*> NotifyServers;

    // An unregistered server (id 0): it serves its tree but cannot be found by id.
    CNotifyServer();
    // Leaves the registry and frees the event table without calling any listener. Nothing may
    // use the server once its destruction has begun.
    ~CNotifyServer();
    CNotifyServer(const CNotifyServer&) = delete;
    CNotifyServer& operator=(const CNotifyServer&) = delete;

    // Gives server the next id and enters it into NotifyServers.
    static void registerServer(CNotifyServer* server);
    // A new registered server, as the creator of a tree's root makes it.
    static CNotifyServer* createRegistered();
    // Sends from outside a tree: when the server of that id still exists, sends through it with
    // force set; otherwise sends nothing and returns 0. IdSync is held only to find the server,
    // which is pinned for the send: its destruction waits until the send is over (so a listener
    // must not destroy the tree it is sent to from inside such a send).
    static long sendEventToServer(int serverId, const CString& senderName, const CString& eventName,
                                  CParams& params);
    static bool isServerRegistered(int serverId);

    int getId() const { return id; }
    void setId(int value) { id = value; }

    // The serial of the next object joining the tree; the first object gets 0.
    int takeSerial()
    {
        CSyncKeeperSpin keeper(&serialLock);
        return nextSerial++;
    }
    int peekNextSerial()
    {
        CSyncKeeperSpin keeper(&serialLock);
        return nextSerial;
    }

    // Stores {handler, handlerName} for listener, replacing its earlier record for the same
    // event and sender. A delivery in progress is not affected.
    void registerListener(CObject* listener, CEventHandler handler, const CString& handlerName,
                          const CString& senderName, const CString& eventName);
    // Removes listener's record and its pending calls of the deliveries in progress.
    void unregisterListener(CObject* listener, const CString& senderName, const CString& eventName);
    // Delivers an event; sets "sender" and "event-name" in params (and the listener keys of the
    // last bridged listener). A failing handler ends the delivery with its error; a failing
    // bridge is logged once per send and skipped, and the other listeners still get the event.
    long sendEvent(const CString& senderName, const CString& eventName, CParams& params, bool force);

    // The number of listeners of that event and sender.
    int getListenerCount(const CString& eventName, const CString& senderName);
    bool hasEventEntry(const CString& eventName);

private:
    CEventData* findEvent(const CString& eventName);

    int32_t id = 0;
    // Cross-tree sends running through this server; under IdSync.
    int pins = 0;
    // Signalled under IdSync when pins comes back to 0.
    pthread_cond_t unpinned;
    SpinLock serialLock;
    int32_t nextSerial = 0;
    CSyncObject sync;
    CMap<CString, CEventData> events;
};

} // namespace lumo
