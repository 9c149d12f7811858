#pragma once
// The events waiting for the audio thread, oldest first; the list owns them. While nothing
// drains the list (the host not processing) a change folds into the latest waiting event of the
// same parameter and group, as long as no redefinition of the parameter came in between; while
// the host processes, lists are only appended, which moves pointers and frees nothing.
#include "CAudioEvent.h"

namespace lumo {

class CAudioEventList : public CCheckedObject {
public:
    CAudioEventList() = default;
    ~CAudioEventList() { clear(); }
    CAudioEventList(const CAudioEventList&) = delete;
    CAudioEventList& operator=(const CAudioEventList&) = delete;

    // Destroys every event.
    void clear();
    // Takes the event over as the new tail.
    void append(CAudioEvent* event);

    // Merges the record into the last waiting event of the parameter and group after the
    // parameter's last redefinition. A redefinition is never merged.
    bool combineEvent(CAudioParam* param, const CAudioParamChangeData& record);
    // Takes every event of other, in order, merging each into this list where combineEvent's rule
    // allows (a merged event is destroyed) and appending the others; other is left empty.
    void combineAndMoveToTailFrom(CAudioEventList& other);
    // Splices other's chain after this list's tail; other is left empty.
    void appendAndMoveToTailFrom(CAudioEventList& other);

    bool isEmpty() const { return head == nullptr; }
    int getCount() const;

    CAudioEvent* head = nullptr;
    // Not read while head is null.
    CAudioEvent* tail = nullptr;
};

} // namespace lumo
