#pragma once
// The definition of a container node ("audio:process-def"): besides what every node definition
// carries, its child node definitions, its links grouped by state id, its link-state and its
// bypass-state definitions, all in child order. Built once with the shared tree.
#include "CAudioProcessDefBase.h"

namespace lumo {

class CAudioProcessBypassStateDef;
class CAudioProcessLinkDef;
class CAudioProcessLinkStateDef;

class CAudioProcessDef : public CAudioProcessDefBase {
public:
    static CObject* create();

    // The parameter-related walk of the base first, then "is-auto-links" and this walk.
    long initChilds() override;

    // A container node (CAudioProcess).
    CAudioProcessBase* createProcessObject() const override;

    bool isAutoLinks = false;
    CArray<const CAudioProcessDefBase*, 16> childDefs;
    // By state id; each group in child order.
    CMap<int, CArray<const CAudioProcessLinkDef*, 16>> linkDefs;
    CArray<const CAudioProcessLinkStateDef*, 4> linkStateDefs;
    CArray<const CAudioProcessBypassStateDef*, 8> bypassStateDefs;
};

} // namespace lumo
