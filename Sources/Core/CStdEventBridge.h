#pragma once
// The "ui:ui-event-bridge" object: owns the editor's event bridge, whose thread is the thread
// that created the object. Every object below it receives events from other threads, and forced
// events, on that thread.
#include "CObjectEventBridgeHandler.h"
#include "CPtrKeeper.h"
#include "CUIEventBridge.h"

namespace lumo {

class CStdEventBridge : public CObjectEventBridgeHandler {
public:
    static constexpr const char* Tag = "ui:ui-event-bridge";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    ~CStdEventBridge() override;
    // Disables the bridge first: events still filed, and events arriving while the tree below
    // is torn down, are dropped.
    void releaseListeners() override;

    CUIEventBridge* getBridge() const { return bridge.get(); }

private:
    CPtrKeeper<CUIEventBridge*> bridge;
};

} // namespace lumo
