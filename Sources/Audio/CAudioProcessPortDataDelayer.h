#pragma once
// The delay line that brings one channel entry of a port data object to its reader's latency.
// Owned by the port data object whose entry it delays. The line itself and its settings come
// with the latency alignment of node inputs; until then no node makes one.
#include "CCheckedObject.h"

namespace lumo {

struct CAudioBlock;

class CAudioProcessPortDataDelayer : public CCheckedObject {
public:
    // id and tag of the entry served.
    int channel = 0;
    int tag = 0;
    CAudioBlock* entry = nullptr;
};

} // namespace lumo
