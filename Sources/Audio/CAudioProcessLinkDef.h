#pragma once
// One wire of a container definition ("audio:process-link"): from an output port of a child, or
// the container's own input ("*"), to an input port of a child, or the container's own output
// ("*"). A link belongs to a state group (-1: always in force) and is cut while any bypass
// state it lists is enabled. Names are matched against the children only when the container
// links; a link whose init failed keeps what was parsed before the failure.
#include "CArray.h"
#include "CObject.h"

namespace lumo {

class CAudioProcessLinkDef : public CObject {
public:
    static CObject* create();

    // Parses "src", "dst", "state-id" and "bypass-state-id"; the first failure ends it.
    long init() override;

    int stateId = -1;
    CArray<int, 4> bypassStateIds;
    CString srcName;
    int srcPort = 0;
    CString dstName;
    int dstPort = 0;

private:
    // "name" or "name/port" (port 0 without "/"; -1 when the port text is not a number).
    static void splitEnd(const CString& text, CString& name, int& port);
};

} // namespace lumo
