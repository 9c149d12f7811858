#pragma once
// The attribute and event handlers of one class, by name. Each creatable class fills one table
// through its static registerHandlers, which first calls its base class's, so a class inherits
// its bases' handlers and replaces those it registers again. Filled at start-up, read-only after.
#include "CAttribute.h"
#include "CEventHandler.h"
#include "CMap.h"
#include "CString.h"

namespace lumo {

class CObjectHandlers {
public:
    using AttrHandler = CAttribute::AttrHandler;
    using AttrHandlerMap = CMap<CString, AttrHandler>;
    using EventHandlerMap = CMap<CString, CEventHandler>;

    CObjectHandlers() = default;
    ~CObjectHandlers();
    CObjectHandlers(const CObjectHandlers&) = delete;
    CObjectHandlers& operator=(const CObjectHandlers&) = delete;

    // Each replaces an earlier entry of the same name.
    void regAttribute(const CString& name, AttrHandler handler);
    void regEvent(const CString& name, CEventHandler::PlainProc handler);
    void regEvent(const CString& name, CEventHandler::ParamsProc handler);

    AttrHandlerMap attrHandlers;
    EventHandlerMap eventHandlers;
};

} // namespace lumo
