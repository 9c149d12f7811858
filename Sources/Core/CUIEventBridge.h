#pragma once
// The editor's event bridge: carries events from any thread to the thread that created it,
// whose main loop delivers them in the order they were bridged.
//
// Each bridged event's parameters are copied and filed under a number in BridgeParams; the
// bridge's loop task is posted to the main loop of the bridge's thread (without waiting and
// without allocating), and when the loop runs it, the task takes the filed events back one by
// one and hands them to the owner's processBridgeEvent. A disabled bridge files nothing, and
// its filed events are dropped. The loop task outlives the bridge while it is queued, so a
// bridge may go while its task waits in the loop; the loop itself must outlive the bridge.
#include "CAttribute.h"
#include "CMap.h"
#include "CObjectEventBridge.h"
#include "CPtrKeeper.h"
#include "CString.h"
#include "CSyncObject.h"

namespace lumo {

class CObjectEventBridgeHandler;
class MainLoop;

class CUIEventBridge : public CObjectEventBridge {
public:
    using CParams = CMap<CString, CAttribute>;
    // Keyed by a 64-bit sequence, which never wraps, so the smallest key is the oldest event.
    using CPendingEvents = CMap<long long, CPtrKeeper<CParams*>>;

    // Guards BridgeParams and NextParamsIndex.
    static CSyncObject ParamsSync;
    // Per live bridge, its filed events by number.
    static CMap<CUIEventBridge*, CPendingEvents> BridgeParams;
    // The number of the next filed event, shared by all bridges.
    static long long NextParamsIndex;

    // On the thread that is to receive the events; its bound main loop (MainLoop::current())
    // delivers them.
    explicit CUIEventBridge(CObjectEventBridgeHandler* handler);
    ~CUIEventBridge() override;

    // Any thread. Files a copy of params and posts the delivery; returns 0. Without a main loop
    // on the bridge's thread nothing could deliver the event: that is an error.
    long bridgeEvent(const CParams& params) override;

    // Bridge thread. Delivers the event filed under number for bridge, when both still exist.
    static long handleEvent(CUIEventBridge* bridge, long long number);

    // Drops the bridge's entry and every event still filed for it.
    void disableBridge();
    bool isLive() const;
    // The number of events filed and not yet delivered.
    int getPendingCount() const;
    CObjectEventBridgeHandler* getHandler() const { return handler; }

private:
    class CLoopTask;

    static long deliver(CObjectEventBridgeHandler* handler, CParams* params);

    CObjectEventBridgeHandler* handler;
    CLoopTask* task;
};

} // namespace lumo
