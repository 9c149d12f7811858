#pragma once
// The process-wide export slots through which instances in one process share visualisation
// data. Each of the 48 slots has at most one owner (a collector id, -1 = free), a list of
// exported records per source name, the listener changes editors made while listening to it,
// and the names under which collectors that chose it want it shown (the first is shown).
//
// Locks: the manager lock guards the change serial and every slot's names; per slot the data
// lock guards the owner and the data, the attachment lock the pending attachments. A collector
// holds its own collector lock while it takes the manager lock, its pending-export lock or one
// slot's data lock, one at a time; nothing else nests. The attachment counts are used only by
// the owner's audio thread.
#include "CArray.h"
#include "CAudioVizData.h"
#include "CMap.h"
#include "CPair.h"
#include "CPtrKeeper.h"
#include "CStructArray.h"
#include "CSyncObject.h"

namespace lumo {

class COutputStream;

// A map whose object comes from the pool allocator, as its entries do (a plain CMap made with
// new would come from the system allocator): the audio thread makes these.
template <class K, class V>
class CAudioVizPoolMap : public CCheckedObject, public CMap<K, V> { };

class CAudioVizSlot : public CCheckedObject {
public:
    // Exported entries older than this on the owner's clock (seconds) are dropped.
    static constexpr double SlotDataTimeout = 0.75;

    // One exported record, and the collectors that have read it.
    class CExportData : public CCheckedObject {
    public:
        double time = 0.0;
        CPtrKeeper<CAudioVizData*> record;
        CArray<int, 32> readers;
        // Export listeners of the record's group when it was exported: the entry goes once
        // that many collectors have read it.
        int32_t referenceCount = 0;
        CExportData* next = nullptr;
        CExportData* previous = nullptr;
    };

    // Oldest first; owns its entries.
    class CList : public CCheckedObject {
    public:
        CList() = default;
        ~CList() { clear(); }
        CList(const CList&) = delete;
        CList& operator=(const CList&) = delete;

        void append(CExportData* entry);
        void unlink(CExportData* entry);
        void clear();

        CExportData* first = nullptr;
        CExportData* last = nullptr;
    };

    using CNameMap = CAudioVizPoolMap<CString, int>;
    using CDataMap = CAudioVizPoolMap<CString, CList>;

    CAudioVizSlot() = default;
    CAudioVizSlot(const CAudioVizSlot&) = delete;
    CAudioVizSlot& operator=(const CAudioVizSlot&) = delete;

    // Appends an entry for name under the data lock; the slot owns record from now on.
    void submitVizData(const CString& name, CAudioVizData* record, double time, int referenceCount);
    // Drops, under the data lock, every entry older than now - SlotDataTimeout; emptied names
    // stay with no entries.
    void cleanup(double now);
    // Every exported entry goes (data lock).
    void clearData();
    // The list of one name goes (data lock).
    void removeData(const CString& name);
    // Entries held for name (data lock).
    int getEntryCount(const CString& name);

    CSyncObject dataLock;
    CSyncObject attachmentLock;
    CPtrKeeper<CNameMap*> pendingAttachments;
    CPtrKeeper<CNameMap*> attachmentCounts;
    CPtrKeeper<CDataMap*> data;
    int32_t owner = -1;
    CStructArray<CPair<int, CString>, 32> names;
};

class CAudioVizSlotManager : public CCheckedObject {
public:
    static constexpr int SlotCount = 48;

    CAudioVizSlotManager() = default;
    CAudioVizSlotManager(const CAudioVizSlotManager&) = delete;
    CAudioVizSlotManager& operator=(const CAudioVizSlotManager&) = delete;

    // The next collector id, from 1 (under the caller's GlobalVizSlotManagerSync).
    int takeCollectorId() { return ++lastCollectorId; }

    // The slot when it was free and now belongs to collectorId; null when another owns it or
    // the index names no slot.
    CAudioVizSlot* acquireExportSlot(int slot, int collectorId);
    // Frees a slot the collector owns, with its data, then removes the collector's name entry and
    // raises the serial. The data lock is released before the manager lock is taken.
    void releaseExportSlot(int slot, int collectorId);
    // A pending listener change of a slot's source (+1 / -1); an entry reaching 0 goes.
    void attachViz(int slot, const CString& name);
    void detachViz(int slot, const CString& name);
    // The collector's wanted names by slot index replace its entries; the serial moves when a
    // shown name may have changed.
    void updateSlotNames(const CMap<int, CString>& slotNames, int collectorId);
    // Every name entry of the collector goes (a collector being released).
    void removeSlotNames(int collectorId);
    // "export-slot-names" payload: count, then (slot index, shown name) by ascending index.
    long requestExportSlotNames(COutputStream& stream);

    int getChangeSerial();
    CSyncObject& getManagerLock() { return managerLock; }
    CAudioVizSlot* getSlot(int slot) { return slot >= 0 && slot < SlotCount ? &slots[slot] : nullptr; }
    // The name shown for a slot, empty when none.
    CString getShownName(int slot);

private:
    void changePending(int slot, const CString& name, int delta);
    // Removes the collector's entry of a slot; true when the shown name changed by it.
    bool removeEntry(CAudioVizSlot& slot, int collectorId);

    CSyncObject managerLock;
    int32_t changeSerial = 0;
    CAudioVizSlot slots[SlotCount];
    int32_t lastCollectorId = 0;
};

} // namespace lumo
