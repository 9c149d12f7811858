#pragma once
// A dynamic list that lives in the description tree: sources built from the editor description
// derive from it. A source whose data changed calls notifyDynListChange, after which consumers
// generate again what they show. Abstract (generateList stays pure), no type tag.
#include "CDynList.h"
#include "CObject.h"

namespace lumo {

class CDynListObject : public CObject, public CDynList {
public:
    // Empties the records of every list, then sends "dynamic-list-updated" (no parameters); a
    // listener's failure is returned with a position line.
    long notifyDynListChange();
};

} // namespace lumo
