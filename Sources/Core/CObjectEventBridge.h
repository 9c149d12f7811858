#pragma once
// Carries events to the thread of their receivers. bridgeEvent copies the parameters before it
// returns and arranges that the bridge's owner runs processBridgeEvent on the copy later, on
// the bridge's thread.
#include "CAttribute.h"
#include "CCheckedObject.h"
#include "CMap.h"
#include "CString.h"

namespace lumo {

class CObjectEventBridge : public CCheckedObject {
public:
    CObjectEventBridge() = default;
    virtual ~CObjectEventBridge();
    CObjectEventBridge(const CObjectEventBridge&) = delete;
    CObjectEventBridge& operator=(const CObjectEventBridge&) = delete;

    // Any thread; never waits for the delivery. Returns 0 or an error handle.
    virtual long bridgeEvent(const CMap<CString, CAttribute>& params) = 0;
};

} // namespace lumo
