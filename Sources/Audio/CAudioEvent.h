#pragma once
// One change waiting for the audio thread: a self-contained copy of a change record, its values
// in the event's own buffer and, for string and raw data, its items in the event's own table,
// so the event outlives the record and everything it pointed to. Events are linked oldest first
// in a CAudioEventList, which owns them.
#include "CAudioParamChangeData.h"

namespace lumo {

class CAudioParam;

class CAudioEvent : public CCheckedObject {
public:
    CAudioEvent(CAudioParam* param, const CAudioParamChangeData& record);
    ~CAudioEvent() = default;
    CAudioEvent(const CAudioEvent&) = delete;
    CAudioEvent& operator=(const CAudioEvent&) = delete;

    // Merges a later record of the same parameter and group (the caller matched both) so that
    // the event does what applying itself and then the record would do. False, with nothing
    // changed, when the shapes differ or a gap lies between the two ranges; ranges that touch
    // end to end merge.
    bool combine(const CAudioParamChangeData& record);

    CAudioParam* param;
    // Points into valueBuffer and itemTable.
    CAudioParamChangeData change;
    CBuffer<double, 32> valueBuffer;
    CAudioParamData itemTable;
    CAudioEvent* next = nullptr;
};

} // namespace lumo
