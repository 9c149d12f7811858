#pragma once
// An object that owns an event bridge: it ends the bridge search of every object below it, and
// runs on its bridge's thread the events that the bridge carries.
#include "CObject.h"

namespace lumo {

class CObjectEventBridge;

class CObjectEventBridgeHandler : public CObject {
public:
    // On the bridge's thread: runs the handler named by "listener-proc" on the object named by
    // "listener", when that object still exists with the serial in "listener-id"; otherwise the
    // event is dropped and 0 returned.
    virtual long processBridgeEvent(CAttributeMap& params);

protected:
    // Makes this object the owner of bridge, whose thread is the calling thread.
    void ownEventBridge(CObjectEventBridge* bridge);
};

} // namespace lumo
