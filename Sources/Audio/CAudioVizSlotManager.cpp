/*
 * Holds the exported records of each slot by source name, and the names under which collectors
 * want a slot shown. submitVizData appends records at the tail of a name's list and cleanup drops
 * them from the head, so ageing relies on entries arriving in time order. The manager claims and
 * frees a slot through its owner field under the slot's data lock, while name entries and the
 * change serial are handled under the manager lock. Listener changes are summed per name under the
 * attachment lock.
 */
#include "CAudioVizSlotManager.h"

#include "COutputStream.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioVizSlotManager")

namespace lumo {

// ---- Lists ----

void CAudioVizSlot::CList::append(CExportData* entry)
{
    // The list owns the entry from here on; it must not be in another list, because both of its
    // links are overwritten.
    entry->previous = last;
    entry->next = nullptr;
    if (last != nullptr)
        last->next = entry;
    else
        first = entry;
    last = entry;
}

// Takes the entry out without deleting it, so the caller has to delete it or append it elsewhere.
// A missing neighbour means the entry was at that end, and first or last moves instead.
void CAudioVizSlot::CList::unlink(CExportData* entry)
{
    if (entry->previous != nullptr)
        entry->previous->next = entry->next;
    else
        first = entry->next;
    if (entry->next != nullptr)
        entry->next->previous = entry->previous;
    else
        last = entry->previous;
    entry->next = entry->previous = nullptr;
}

void CAudioVizSlot::CList::clear()
{
    for (CExportData* entry = first; entry != nullptr;) {
        // The link is read before the delete, as it lies inside the entry.
        CExportData* next = entry->next;
        delete entry;
        entry = next;
    }
    first = last = nullptr;
}

// ---- Slot ----

void CAudioVizSlot::submitVizData(const CString& name, CAudioVizData* record, double time, int referenceCount)
{
    // Built before the lock is taken, so that only the map lookup and the linking happen under it.
    auto* entry = new CExportData;
    entry->time = time;
    entry->record = record;
    entry->referenceCount = referenceCount;
    CSyncKeeper keeper(dataLock);
    // The map is made on first use, and again after clearData or a release has dropped it.
    if (data.isEmpty())
        data = new CDataMap;
    (*data)[name].append(entry);
}

void CAudioVizSlot::cleanup(double now)
{
    // At now = 10.0 the limit is 9.25: an entry of 9.2 goes, one of exactly 9.25 stays.
    const double oldest = now - SlotDataTimeout;
    CSyncKeeper keeper(dataLock);
    if (data.isEmpty())
        return;
    for (auto it = data->begin(); it != data->end(); ++it) {
        CList& list = it.value();
        // Stops at the first entry that is young enough, so an older one queued behind it waits
        // until that one has expired.
        while (list.first != nullptr && list.first->time < oldest) {
            CExportData* entry = list.first;
            list.unlink(entry);
            delete entry;
        }
    }
}

void CAudioVizSlot::clearData()
{
    CSyncKeeper keeper(dataLock);
    // Dropping the map destroys its lists, and each list deletes its entries.
    data.reset();
}

void CAudioVizSlot::removeData(const CString& name)
{
    CSyncKeeper keeper(dataLock);
    if (!data.isEmpty())
        data->erase(name);
}

int CAudioVizSlot::getEntryCount(const CString& name)
{
    CSyncKeeper keeper(dataLock);
    if (data.isEmpty())
        return 0;
    // findNode is used instead of the index operator so that a mere question does not add the name
    // to the map.
    const auto* node = data->findNode(name);
    int count = 0;
    for (CExportData* entry = node != nullptr ? node->value.first : nullptr; entry != nullptr; entry = entry->next)
        ++count;
    return count;
}

// ---- Manager ----

CAudioVizSlot* CAudioVizSlotManager::acquireExportSlot(int slot, int collectorId)
{
    CAudioVizSlot* found = getSlot(slot);
    if (found == nullptr)
        return nullptr;
    // The test and the claim share one lock, so two collectors cannot both find the slot free. A
    // repeated claim by the present owner fails as well.
    CSyncKeeper keeper(found->dataLock);
    if (found->owner != -1)
        return nullptr;
    found->owner = collectorId;
    return found;
}

void CAudioVizSlotManager::releaseExportSlot(int slot, int collectorId)
{
    CAudioVizSlot* found = getSlot(slot);
    if (found == nullptr)
        return;
    {
        CSyncKeeper keeper(found->dataLock);
        // A collector that does not own the slot changes nothing, neither the name entries nor the
        // serial.
        if (found->owner != collectorId)
            return;
        found->owner = -1;
        found->data.reset();
    }
    // The serial moves on every release, also when the owner's name was not the one shown: a
    // collector whose claim failed retries only when the serial moves.
    CSyncKeeper keeper(managerLock);
    removeEntry(*found, collectorId);
    ++changeSerial;
}

// The caller must hold the manager lock. True means that entry 0, the shown one, went, whether
// another name moves up or none is left. Stopping at the first match is enough because
// updateSlotNames keeps one entry per collector and slot.
bool CAudioVizSlotManager::removeEntry(CAudioVizSlot& slot, int collectorId)
{
    for (int i = 0; i < slot.names.getCount(); ++i) {
        if (slot.names[i].first != collectorId)
            continue;
        slot.names.erase(i);
        return i == 0;
    }
    return false;
}

void CAudioVizSlotManager::changePending(int slot, const CString& name, int delta)
{
    CAudioVizSlot* found = getSlot(slot);
    if (found == nullptr)
        return;
    CSyncKeeper keeper(found->attachmentLock);
    if (found->pendingAttachments.isEmpty())
        found->pendingAttachments = new CAudioVizSlot::CNameMap;
    auto* node = found->pendingAttachments->insertNode(name);
    // Only the net change is kept: an attach and a detach of the same name cancel out and the
    // entry goes. A detach on its own stays as -1.
    node->value += delta;
    if (node->value == 0)
        found->pendingAttachments->erase(name);
}

void CAudioVizSlotManager::attachViz(int slot, const CString& name)
{
    changePending(slot, name, 1);
}

void CAudioVizSlotManager::detachViz(int slot, const CString& name)
{
    changePending(slot, name, -1);
}

void CAudioVizSlotManager::updateSlotNames(const CMap<int, CString>& slotNames, int collectorId)
{
    CSyncKeeper keeper(managerLock);
    bool changed = false;
    // First pass: slots the collector no longer lists lose its entry.
    for (int s = 0; s < SlotCount; ++s)
        if (slotNames.findNode(s) == nullptr && removeEntry(slots[s], collectorId))
            changed = true;
    for (auto it = slotNames.begin(); it != slotNames.end(); ++it) {
        CAudioVizSlot* slot = getSlot(it.key());
        if (slot == nullptr)
            continue;
        int found = -1;
        for (int i = 0; i < slot->names.getCount() && found < 0; ++i)
            if (slot->names[i].first == collectorId)
                found = i;
        if (found >= 0) {
            if (slot->names[found].second != it.value()) {
                slot->names[found].second = it.value();
                // Only entry 0 is shown, so renaming a later entry does not move the serial.
                changed = changed || found == 0;
            }
        } else {
            // Tested before the add: a new entry is shown only if the slot had none. If collector
            // 1 already names slot 3, collector 2 joining it leaves the serial alone.
            changed = changed || slot->names.getCount() == 0;
            slot->names.add(CPair<int, CString>(collectorId, it.value()));
        }
    }
    if (changed)
        ++changeSerial;
}

void CAudioVizSlotManager::removeSlotNames(int collectorId)
{
    CSyncKeeper keeper(managerLock);
    bool changed = false;
    for (int s = 0; s < SlotCount; ++s)
        if (removeEntry(slots[s], collectorId))
            changed = true;
    if (changed)
        ++changeSerial;
}

long CAudioVizSlotManager::requestExportSlotNames(COutputStream& stream)
{
    CSyncKeeper keeper(managerLock);
    // Counting and writing happen under one lock, so the count matches the pairs behind it. With
    // names on slots 2 and 7 the stream holds 2, then slot 2 and its name, then slot 7 and its
    // name.
    int count = 0;
    for (int s = 0; s < SlotCount; ++s)
        if (slots[s].names.getCount() > 0)
            ++count;
    long error = stream.writeInt32(count);
    for (int s = 0; error == 0 && s < SlotCount; ++s) {
        if (slots[s].names.getCount() == 0)
            continue;
        error = stream.writeInt32(s);
        if (error == 0)
            error = stream.writeString(slots[s].names[0].second);
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

int CAudioVizSlotManager::getChangeSerial()
{
    CSyncKeeper keeper(managerLock);
    return changeSerial;
}

CString CAudioVizSlotManager::getShownName(int slot)
{
    CSyncKeeper keeper(managerLock);
    CAudioVizSlot* found = getSlot(slot);
    // Returned by value, so the caller does not refer to the name list after the lock is released.
    return found != nullptr && found->names.getCount() > 0 ? found->names[0].second : CString();
}

} // namespace lumo
