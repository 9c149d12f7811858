#pragma once
// The window opener ("ui:window-opener"), the window manager's child "window-opener": holds
// requests to open a popup (or any object) under an owner view until the object each request
// waits for is gone, then creates it and tells the owner's window ("popup-changed") and the owner
// ("popup-created"). A request whose object stays longer than "wait-timeout" seconds is dropped.
//
// At most one request per (owner, tag) is queued; a later one replaces its content and keeps its
// place. While requests wait, an interval timer made from "interval-timer-tag" (its child
// "update-timer", "interval" = "update-interval" read as an integer) polls them.
//
// A request counts as done once its object exists, even when telling the owner about it failed:
// polling it again would create the object a second time. Creating runs the owner's handlers,
// which may ask for more windows or poll again; a request being created is skipped by such a
// nested poll, and the queue is read afresh after each step. UI thread only.
#include "CObject.h"
#include "CStructArray.h"

namespace lumo {

class CIntervalTimer;

class CWindowOpener : public CObject {
public:
    static constexpr const char* Tag = "ui:window-opener";

    class CQueueItem {
    public:
        CQueueItem();
        ~CQueueItem();

        CString owner;
        CString windowTag;
        CString name;
        CAttributeMap attributes;
        bool showErrors = false;
        CString waitObject;
        // Seconds of the UI clock at the latest request for this owner and tag.
        double requestTime = 0.0;
        double timeOut = 0.0;
        // Set while its object is being created, so that a nested poll leaves it alone.
        bool isOpening = false;
        // Counts the fills: a request refilled while its object was being created is a new
        // request and stays queued.
        unsigned fillCount = 0;
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onUpdateTimer(CObject* object);

    ~CWindowOpener() override;

    // Queues or updates the request of (owner, windowTag) and polls at once.
    long openWindowDelayed(const CString& owner, const CString& windowTag, const CString& name,
                           const CAttributeMap& attributes, const CString& waitObject, bool showErrors);
    // One poll: opens what no longer waits, drops what waited too long.
    virtual long onUpdateTimer();
    // Makes the polling timer while requests wait, releases it when none do.
    long checkTimerObject();
    // Creates the object of one request; created tells whether it now exists, also when the
    // events that follow its creation failed.
    long doOpenWindow(const CQueueItem& item, bool& created);

    int getQueueCount() const { return queue.getCount(); }
    const CQueueItem& getQueueItem(int index) const { return queue[index]; }
    CIntervalTimer* getPollingTimer() const;

private:
    int indexOf(const CQueueItem* item) const;

    CStructArray<CQueueItem, 4> queue;
    // The polling timer's full name; empty while none exists.
    CString pollingTimer;
};

} // namespace lumo
