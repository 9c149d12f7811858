#pragma once
// One entry of a class's event table: the handler to call and whether it takes the event's
// parameter map.
#include "CMap.h"
#include "CString.h"

namespace lumo {

class CObject;
class CAttribute;

class CEventHandler {
public:
    using PlainProc = long (*)(CObject*);
    using ParamsProc = long (*)(CObject*, CMap<CString, CAttribute>&);

    CEventHandler() = default;
    explicit CEventHandler(PlainProc proc) : plain(proc) {}
    explicit CEventHandler(ParamsProc proc) : withParams(proc), takesParams(true) {}

    bool operator==(const CEventHandler& other) const
    {
        return plain == other.plain && withParams == other.withParams && takesParams == other.takesParams;
    }

    PlainProc plain = nullptr;
    ParamsProc withParams = nullptr;
    bool takesParams = false;
};

} // namespace lumo
