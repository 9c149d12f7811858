#include "CObjectHandlers.h"

namespace lumo {

CObjectHandlers::~CObjectHandlers()
{
    // The event table goes first, then the attribute table.
    eventHandlers.clear();
    attrHandlers.clear();
}

void CObjectHandlers::regAttribute(const CString& name, AttrHandler handler)
{
    attrHandlers[name] = handler;
}

void CObjectHandlers::regEvent(const CString& name, CEventHandler::PlainProc handler)
{
    eventHandlers[name] = CEventHandler(handler);
}

void CObjectHandlers::regEvent(const CString& name, CEventHandler::ParamsProc handler)
{
    eventHandlers[name] = CEventHandler(handler);
}

} // namespace lumo
