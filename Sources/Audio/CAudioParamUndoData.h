#pragma once
// One undo step: per parameter full name and per channel group touched, the run the group held
// before the step's first change and the run it holds after its last one. The change road
// records into it while an edit runs (under the lock of the parameter being changed; the
// record has no lock of its own); the undo history owns it once submitted and loads either
// side back through the parameters' own change road, handing every event over at once.
//
// For string and raw parameters each item keeps its own copies of the items the keys of both
// runs name, so later edits of the parameter never reach what undo restores.
#include "CAudioParamStorage.h"
#include "CMap.h"
#include "CPtrKeeper.h"
#include "CStructArray.h"

namespace lumo {

class CAudioParam;
class CAudioParamCollector;
struct CAudioParamDist;

class CAudioParamUndoData : public CCheckedObject {
public:
    struct CAudioParamUndoDataItem {
        CAudioParamUndoDataItem() = default;
        // Deep: buffers and item table.
        CAudioParamUndoDataItem(const CAudioParamUndoDataItem& other);
        CAudioParamUndoDataItem& operator=(const CAudioParamUndoDataItem&) = delete;

        int32_t group = 0;
        CAudioParamStorageInfo storageInfo;
        int32_t originalCount = 0;
        int32_t newCount = 0;
        CBuffer<double, 64> originalValues;
        CBuffer<double, 64> newValues;
        CAudioParamData data;
        // A redefinition's item (group RedefinitionGroup) holds the whole storage instead, the
        // default elements and every group, before the step and after its latest redefinition.
        CPtrKeeper<CAudioParamStorage*> originalStorage;
        CPtrKeeper<CAudioParamStorage*> newStorage;
    };

    // Edit-item key: the group in the low 32 bits, the element index in the high 32, so that
    // every group and element the model allows has a key of its own; keys ascend by element,
    // then group.
    using CEditItems = CMap<int64_t, CAudioParam*>;

    struct CUndoData {
        CUndoData() = default;
        // Deep: every item and the edit items.
        CUndoData(const CUndoData& other) = default;
        CUndoData& operator=(const CUndoData&) = delete;

        CStructArray<CAudioParamUndoDataItem, 8> items;
        CEditItems editItems;
    };

    static int64_t editItemKey(int group, int element)
    {
        return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(element)) << 32 |
                                    static_cast<uint32_t>(group));
    }
    static int editItemGroup(int64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }
    static int editItemElement(int64_t key) { return static_cast<int32_t>(static_cast<uint64_t>(key) >> 32); }

    CAudioParamUndoData() = default;
    // Deep: name, flags and every parameter entry.
    CAudioParamUndoData(const CAudioParamUndoData& other) = default;
    CAudioParamUndoData& operator=(const CAudioParamUndoData&) = delete;

    // The group's values before the step, taken at its first change within this record only.
    // clear records the group as holding nothing.
    void storeOriginalData(const CString& paramName, int group, const CAudioParamStorage& storage, bool clear);
    // The group's values after the latest change; nothing when the group has no original here
    // or the storage's shape has changed since.
    void storeNewData(const CString& paramName, int group, const CAudioParamStorage& storage, bool clear);
    // For a redefinition: the whole storage before the step (at its first redefinition only),
    // and after the latest one, when the parameter's group runs recorded earlier in the step are
    // brought up to date as well. Undo replays the storage before, then the runs recorded before
    // the redefinition; redo the storage after, then every run.
    void storeOriginalStorage(const CString& paramName, const CAudioParamStorage& storage);
    void storeNewStorage(const CString& paramName, const CAudioParamStorage& storage);
    // Takes over the later record's new values when both touch the same parameters, groups,
    // new counts and shapes; false (and nothing changed) otherwise.
    bool performCombining(const CAudioParamUndoData* later);
    // Every recorded group back to its original run, or on to its new run; the events reach
    // the audio thread in one hand-over.
    void loadOriginalState(CAudioParamCollector* collector) { loadState(collector, false); }
    void loadNewState(CAudioParamCollector* collector) { loadState(collector, true); }
    // Entry i points at the edit items of the i-th parameter in name order.
    void getAllEditItems(CArray<CEditItems*, 32>& out);
    // The edit items of the parameter, its entry made on first use.
    CEditItems& getEditItems(const CString& paramName) { return paramRecords[paramName].editItems; }

    // The number of items over all parameters: 0 for a record in which nothing was stored.
    int getItemCount() const;
    const CMap<CString, CUndoData>& getParamRecords() const { return paramRecords; }
    CUndoData* findParamRecord(const CString& paramName) const;

    CString name;
    bool isCombinable = false;
    int32_t combineId = 0;

private:
    static CAudioParamUndoDataItem* findItem(CUndoData& record, int group);
    // Fills count and values (and, for item keys, data) from the group's current run.
    static void takeRun(const CAudioParamStorage& storage, int group, bool clear, int32_t& count,
                        CBuffer<double, 64>& values, CAudioParamData& data);
    // Replaces newCount and newValues by those of source (whose items live in sourceData).
    static void takeNewValues(CAudioParamUndoDataItem& item, const CAudioParamUndoDataItem& source);
    static void dropNewItems(CAudioParamUndoDataItem& item);
    // The item's index in the record; -1 when there is none.
    static int findItemIndex(const CUndoData& record, int group);
    // Puts the parameter's storage back to a snapshot through its change road.
    static void loadStorage(CAudioParam& param, const CAudioParamStorage& snapshot, const CAudioParamDist& dist,
                            const void* sender);
    void loadState(CAudioParamCollector* collector, bool newState);

    CMap<CString, CUndoData> paramRecords;
};

} // namespace lumo
