/*
 * Creates the bridge together with the object that owns it, registers it there as the object's
 * event bridge, and shuts it down ahead of the listeners.
 */
#include "CStdEventBridge.h"

namespace lumo {

CObject* CStdEventBridge::create()
{
    auto* object = new CStdEventBridge;
    object->bridge = new CUIEventBridge(object);
    object->ownEventBridge(object->bridge.get());
    return object;
}

void CStdEventBridge::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
}

CStdEventBridge::~CStdEventBridge()
{
    bridge.reset();
}

void CStdEventBridge::releaseListeners()
{
    bridge->disableBridge();
    CObject::releaseListeners();
}

} // namespace lumo
