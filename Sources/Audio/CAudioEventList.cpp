/*
 * A singly linked queue of owned events that can merge a new change into a waiting one. tail is
 * meaningful only while head is set, so emptying a list just clears head. Merging looks at the
 * latest event of the same parameter and group, and does not reach back past a redefinition of
 * that parameter. The list takes no lock itself.
 */
#include "CAudioEventList.h"

#include "CMap.h"

namespace lumo {

void CAudioEventList::clear()
{
    while (head != nullptr) {
        CAudioEvent* event = head;
        head = event->next;
        delete event;
    }
}

void CAudioEventList::append(CAudioEvent* event)
{
    event->next = nullptr;
    if (head == nullptr)
        head = event;
    else
        tail->next = event;
    tail = event;
}

int CAudioEventList::getCount() const
{
    int count = 0;
    for (const CAudioEvent* event = head; event != nullptr; event = event->next)
        ++count;
    return count;
}

// False means nothing was merged and the record still has to be queued by the caller. With a group
// 1 event followed by a redefinition, a new group 1 record finds no candidate, because merging
// would move it ahead of the redefinition.
bool CAudioEventList::combineEvent(CAudioParam* param, const CAudioParamChangeData& record)
{
    if (record.group == CAudioParamChangeData::RedefinitionGroup)
        return false;
    CAudioEvent* candidate = nullptr;
    for (CAudioEvent* event = head; event != nullptr; event = event->next) {
        if (event->param != param)
            continue;
        if (event->change.group == CAudioParamChangeData::RedefinitionGroup)
            candidate = nullptr;
        else if (event->change.group == record.group)
            candidate = event;
    }
    return candidate != nullptr && candidate->combine(record);
}

void CAudioEventList::combineAndMoveToTailFrom(CAudioEventList& other)
{
    if (other.head == nullptr)
        return;
    // With nothing here to merge into, the whole chain is taken over as it stands.
    if (head == nullptr) {
        appendAndMoveToTailFrom(other);
        return;
    }
    // Per parameter and group, the event a later change may merge into.
    CMap<CAudioParam*, CMap<int32_t, CAudioEvent*>> index;
    auto enter = [&index](CAudioEvent* event) {
        CMap<int32_t, CAudioEvent*>& groups = index[event->param];
        if (event->change.group == CAudioParamChangeData::RedefinitionGroup)
            groups.clear();
        else
            groups[event->change.group] = event;
    };
    for (CAudioEvent* event = head; event != nullptr; event = event->next)
        enter(event);

    CAudioEvent* taken = other.head;
    other.head = nullptr;
    while (taken != nullptr) {
        CAudioEvent* event = taken;
        // The successor is read first, because the event may be deleted or have its next pointer
        // reset by append.
        taken = event->next;
        if (event->change.group != CAudioParamChangeData::RedefinitionGroup) {
            auto* groups = index.findNode(event->param);
            auto* target = groups != nullptr ? groups->value.findNode(event->change.group) : nullptr;
            // combine copies what it needs, so the merged event can be deleted. A refused event is
            // appended and becomes the target for later ones of its group.
            if (target != nullptr && target->value->combine(event->change)) {
                delete event;
                continue;
            }
        }
        append(event);
        enter(event);
    }
}

// Joins the chains in constant time and without merging; ownership passes by clearing other's
// head.
void CAudioEventList::appendAndMoveToTailFrom(CAudioEventList& other)
{
    if (other.head == nullptr)
        return;
    if (head == nullptr)
        head = other.head;
    else
        tail->next = other.head;
    tail = other.tail;
    other.head = nullptr;
}

} // namespace lumo
