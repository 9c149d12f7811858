/*
 * Records what one edit did to parameters, as before and after values, and plays either side back.
 * For each parameter name a record holds items: one per touched group with its two runs of values,
 * or one for a redefinition with two whole storages. The original side must be stored first, since
 * the new side is only written into an item that already exists. The first original and the last
 * new state count, so repeated stores and merged records still describe one step from start to
 * end. Loading sends everything through the parameters' setElements and collects the events in one
 * list.
 */
#include "CAudioParamUndoData.h"

#include "CAttribute.h"
#include "CAudioEventList.h"
#include "CAudioParamCollector.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lumo {

namespace {

// count is in doubles, not elements or bytes, so callers multiply by the element size first.
void copyDoubles(CBuffer<double, 64>& out, const CBuffer<double, 64>& in, int count)
{
    out.allocinit(count);
    if (count > 0)
        std::memcpy(out.getPtr(), in.getPtr(), sizeof(double) * static_cast<size_t>(count));
}

// Stands in an item's group field to mark the item that holds whole storages instead of runs, so
// it shares the lookup by group.
constexpr int Redefinition = CAudioParamChangeData::RedefinitionGroup;

// Where a parameter's elements are items, each value is the item's integer key kept as a double;
// this turns it back.
int keyOf(double value)
{
    int key = 0;
    CAttribute::roundToInt(value, key);
    return key;
}

} // namespace

CAudioParamUndoData::CAudioParamUndoDataItem::CAudioParamUndoDataItem(const CAudioParamUndoDataItem& other)
    : group(other.group), storageInfo(other.storageInfo), originalCount(other.originalCount), newCount(other.newCount)
{
    // The counts are in elements: 3 elements of size 2 take 6 doubles.
    const int size = storageInfo.elementSize;
    copyDoubles(originalValues, other.originalValues, originalCount * size);
    copyDoubles(newValues, other.newValues, newCount * size);
    // Keys stay valid: the copy holds every item under the same key.
    data.assign(other.data);
    // Storages are copied deeply, so the two records share none. One that was not taken stays
    // empty in the copy, which loadState reads as nothing to load.
    for (auto [to, from] : { std::pair(&originalStorage, &other.originalStorage), std::pair(&newStorage, &other.newStorage) })
        if (!from->isEmpty()) {
            *to = new CAudioParamStorage;
            (*to)->copyFrom(**from);
        }
}

int CAudioParamUndoData::findItemIndex(const CUndoData& record, int group)
{
    for (int i = 0; i < record.items.getCount(); ++i)
        if (record.items[i].group == group)
            return i;
    return -1;
}

void CAudioParamUndoData::storeOriginalStorage(const CString& paramName, const CAudioParamStorage& storage)
{
    CUndoData& record = paramRecords[paramName];
    // The first call wins: a second redefinition within the same step must not replace the state
    // from before the first.
    if (findItemIndex(record, Redefinition) >= 0)
        return;
    CAudioParamUndoDataItem& item = record.items.add();
    item.group = Redefinition;
    item.storageInfo = storage.getInfo();
    item.originalStorage = new CAudioParamStorage;
    item.originalStorage->copyFrom(storage);
}

void CAudioParamUndoData::storeNewStorage(const CString& paramName, const CAudioParamStorage& storage)
{
    CUndoData* record = findParamRecord(paramName);
    const int at = record != nullptr ? findItemIndex(*record, Redefinition) : -1;
    // Without a stored original there is nothing to complete, and no record is made for the name.
    if (at < 0)
        return;
    CAudioParamUndoDataItem& item = record->items[at];
    if (item.newStorage.isEmpty())
        item.newStorage = new CAudioParamStorage;
    item.newStorage->copyFrom(storage);
    // The redefinition may also have changed runs already recorded, so their new side is taken
    // again from the same storage. storeNewData passes over those whose shape no longer matches.
    for (int i = 0; i < record->items.getCount(); ++i)
        if (i != at)
            storeNewData(paramName, record->items[i].group, storage, false);
}

// Replays a whole storage: first the shape with its default values, then each group's run, which
// is expressed in that shape. One change object serves all calls, so shape, sender, data and the
// replacing flag set for the first also hold for the groups.
void CAudioParamUndoData::loadStorage(CAudioParam& param, const CAudioParamStorage& snapshot,
                                      const CAudioParamDist& dist, const void* sender)
{
    const CAudioParamStorageInfo& shape = snapshot.getInfo();
    CAudioParamChangeData change;
    change.group = Redefinition;
    change.elementOffset = 0;
    // The default count is in doubles: 6 of them at element size 2 make 3 elements. The lower
    // bound of 1 keeps a zero size from dividing by zero.
    change.elementCount = snapshot.getDefaultValueCount() / std::max(1, static_cast<int>(shape.elementSize));
    change.isReplacing = true;
    change.sender = sender;
    change.storageInfo = shape;
    change.values = snapshot.getDefaultValues();
    change.data = &snapshot.getData();
    param.setElements(change, nullptr, dist);
    for (int g = 0; g < snapshot.getGroupCount(); ++g) {
        change.group = g;
        change.elementCount = snapshot.getElementCount(g);
        change.values = snapshot.getGroupValues(g);
        param.setElements(change, nullptr, dist);
    }
}

// Gives null for an unknown name, where the map's index operator used by the storeOriginal methods
// would add a record.
CAudioParamUndoData::CUndoData* CAudioParamUndoData::findParamRecord(const CString& paramName) const
{
    const auto it = paramRecords.find(paramName);
    return it != paramRecords.end() ? &it.value() : nullptr;
}

CAudioParamUndoData::CAudioParamUndoDataItem* CAudioParamUndoData::findItem(CUndoData& record, int group)
{
    for (int i = 0; i < record.items.getCount(); ++i)
        if (record.items[i].group == group)
            return &record.items[i];
    return nullptr;
}

int CAudioParamUndoData::getItemCount() const
{
    int count = 0;
    for (auto it = paramRecords.begin(); it != paramRecords.end(); ++it)
        count += it.value().items.getCount();
    return count;
}

// Captures a group's run into values and sets count in elements. A clear request or an undefined
// storage gives an empty run. Plain values are copied as they are; items are copied into data and
// values receives their keys there, so the run no longer depends on the storage's own keys.
void CAudioParamUndoData::takeRun(const CAudioParamStorage& storage, int group, bool clear, int32_t& count,
                                  CBuffer<double, 64>& values, CAudioParamData& data)
{
    count = 0;
    if (!clear && storage.isDefined())
        count = storage.getElementCount(group);
    const CAudioParamStorageInfo& shape = storage.getInfo();
    const int doubles = count * shape.elementSize;
    values.allocinit(doubles);
    if (count == 0)
        return;
    const double* run = storage.getGroupValues(group);
    if (!shape.hasItems())
        std::memcpy(values.getPtr(), run, sizeof(double) * static_cast<size_t>(doubles));
    else
        for (int e = 0; e < count; ++e)
            values[e] = data.copyItemOrEmpty(keyOf(run[e]), &storage.getData(), shape.dataType);
}

void CAudioParamUndoData::storeOriginalData(const CString& paramName, int group, const CAudioParamStorage& storage,
                                            bool clear)
{
    CUndoData& record = paramRecords[paramName];
    // Later calls for the group keep the first run, the state before the whole step.
    if (findItem(record, group) != nullptr)
        return;
    CAudioParamUndoDataItem& item = record.items.add();
    item.group = group;
    item.storageInfo = storage.getInfo();
    // The new side starts as an empty run; if storeNewData never fills it, a redo replaces the
    // group with zero elements.
    item.newCount = 0;
    item.newValues.allocinit(0);
    takeRun(storage, group, clear, item.originalCount, item.originalValues, item.data);
}

// Removes the item copies of the present new run, which would otherwise pile up in data with each
// store. It reads newCount and newValues, so it must run before they are overwritten. The original
// run's copies share the same data and stay.
void CAudioParamUndoData::dropNewItems(CAudioParamUndoDataItem& item)
{
    if (!item.storageInfo.hasItems())
        return;
    for (int e = 0; e < item.newCount; ++e)
        item.data.removeItem(keyOf(item.newValues[e]));
}

void CAudioParamUndoData::storeNewData(const CString& paramName, int group, const CAudioParamStorage& storage,
                                       bool clear)
{
    CUndoData* record = findParamRecord(paramName);
    CAudioParamUndoDataItem* item = record != nullptr ? findItem(*record, group) : nullptr;
    // A run of another shape can't share the item, whose single storageInfo describes both of its
    // runs.
    if (item == nullptr || !(storage.getInfo() == item->storageInfo))
        return;
    dropNewItems(*item);
    takeRun(storage, group, clear, item->newCount, item->newValues, item->data);
}

// Replaces only the new side, so merging 0.2 to 0.5 with 0.5 to 0.7 leaves 0.2 to 0.7. Items are
// copied into this item's own data because the source's keys mean nothing outside the source's
// data.
void CAudioParamUndoData::takeNewValues(CAudioParamUndoDataItem& item, const CAudioParamUndoDataItem& source)
{
    dropNewItems(item);
    const int doubles = source.newCount * item.storageInfo.elementSize;
    item.newCount = source.newCount;
    if (!item.storageInfo.hasItems()) {
        copyDoubles(item.newValues, source.newValues, doubles);
        return;
    }
    item.newValues.allocinit(doubles);
    for (int e = 0; e < source.newCount; ++e)
        item.newValues[e] = item.data.copyItemOrEmpty(keyOf(source.newValues[e]), &source.data,
                                                      item.storageInfo.dataType);
}

// Checks everything before changing anything, so a false return leaves this record as it was. Both
// must hold the same parameters, with the same groups in the same order, equal shapes and equal
// new counts. Comparing ids is left to the caller.
bool CAudioParamUndoData::performCombining(const CAudioParamUndoData* later)
{
    // With equal counts, finding each of this record's names in the other proves that both sets of
    // names are the same.
    if (later == nullptr || later->paramRecords.getCount() != paramRecords.getCount())
        return false;
    // A redefinition's storage is not a run: such steps stay apart.
    for (const CAudioParamUndoData* record : { static_cast<const CAudioParamUndoData*>(this), later })
        for (auto it = record->paramRecords.begin(); it != record->paramRecords.end(); ++it)
            if (findItemIndex(it.value(), Redefinition) >= 0)
                return false;
    for (auto it = paramRecords.begin(); it != paramRecords.end(); ++it) {
        const CUndoData* other = later->findParamRecord(it.key());
        const CUndoData& mine = it.value();
        if (other == nullptr || other->items.getCount() != mine.items.getCount())
            return false;
        for (int i = 0; i < mine.items.getCount(); ++i) {
            const CAudioParamUndoDataItem& a = mine.items[i];
            const CAudioParamUndoDataItem& b = other->items[i];
            if (a.group != b.group || a.newCount != b.newCount || !(a.storageInfo == b.storageInfo))
                return false;
        }
    }
    for (auto it = paramRecords.begin(); it != paramRecords.end(); ++it) {
        const CUndoData* other = later->findParamRecord(it.key());
        for (int i = 0; i < it.value().items.getCount(); ++i)
            takeNewValues(it.value().items[i], other->items[i]);
    }
    return true;
}

void CAudioParamUndoData::loadState(CAudioParamCollector* collector, bool newState)
{
    if (collector == nullptr)
        return;
    CPtrKeeper<CAudioEventList*> events(new CAudioEventList);
    const CAudioParamDist dist(nullptr, events, false);
    for (auto it = paramRecords.begin(); it != paramRecords.end(); ++it) {
        CAudioParam* param = collector->getParam(it.key());
        const CUndoData& record = it.value();
        // The runs of groups first touched after a redefinition hold what it made, not what
        // was there before: the storage before it stands for them.
        const int redefinition = findItemIndex(record, Redefinition);
        int end = record.items.getCount();
        if (redefinition >= 0) {
            const CAudioParamUndoDataItem& item = record.items[redefinition];
            const CPtrKeeper<CAudioParamStorage*>& snapshot = newState ? item.newStorage : item.originalStorage;
            if (!snapshot.isEmpty())
                loadStorage(*param, *snapshot, dist, this);
            // With items for group 0, the redefinition and group 1, in that order, an undo loads
            // the old storage and then group 0 only, whose original predates that storage. A redo
            // loads the new storage and then both groups.
            if (!newState)
                end = redefinition;
        }
        for (int i = 0; i < end; ++i) {
            const CAudioParamUndoDataItem& item = record.items[i];
            if (item.group == Redefinition)
                continue;
            CAudioParamChangeData change;
            change.group = item.group;
            change.elementOffset = 0;
            change.elementCount = newState ? item.newCount : item.originalCount;
            change.isReplacing = true;
            change.sender = this;
            change.storageInfo = item.storageInfo;
            // Both runs keep their item keys in the one data, so the same pointer serves undo and
            // redo.
            change.values = (newState ? item.newValues : item.originalValues).getPtr();
            change.data = &item.data;
            param->setElements(change, nullptr, dist);
        }
    }
    // Attached after the last parameter is set, so the list already holds the events of the whole
    // step.
    collector->attachEventList(events);
}

// The pointers lead into this object's own records and must not outlive them; their order is the
// map's.
void CAudioParamUndoData::getAllEditItems(CArray<CEditItems*, 32>& out)
{
    out.setItemCount(paramRecords.getCount());
    int i = 0;
    for (auto it = paramRecords.begin(); it != paramRecords.end(); ++it)
        out[i++] = &it.value().editItems;
}

} // namespace lumo
