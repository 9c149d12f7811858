#include "CAudioEvent.h"

#include "CAudioParamStorage.h"

#include <algorithm>
#include <cstring>

namespace lumo {

namespace {

// Copies element `from` of source (its values, or a fresh copy of its item) to element `to` of
// the event's new values.
void copyElement(double* out, int to, const CAudioParamChangeData& source, int from, CAudioParamData& table)
{
    const int size = source.storageInfo.elementSize;
    if (source.storageInfo.hasItems())
        out[to] = table.copyItemOrEmpty(source.getKey(from), source.data, source.storageInfo.dataType);
    else if (source.values != nullptr)
        std::memcpy(out + static_cast<long>(to) * size, source.values + static_cast<long>(from) * size,
                    sizeof(double) * size);
    else
        std::fill_n(out + static_cast<long>(to) * size, size, 0.0);
}

} // namespace

CAudioEvent::CAudioEvent(CAudioParam* param, const CAudioParamChangeData& record) : param(param), change(record)
{
    change.values = nullptr;
    change.data = &itemTable;
    if (record.elementCount < 1)
        return;
    valueBuffer.allocinit(record.elementCount * record.storageInfo.elementSize);
    for (int i = 0; i < record.elementCount; ++i)
        copyElement(valueBuffer.getPtr(), i, record, i, itemTable);
    change.values = valueBuffer.getPtr();
}

bool CAudioEvent::combine(const CAudioParamChangeData& record)
{
    if (!(record.storageInfo == change.storageInfo) || !CAudioParamStorage::isRecordInRange(record))
        return false;
    const int eo = change.elementOffset, ee = eo + change.elementCount;
    const int ro = record.elementOffset, re = ro + record.elementCount;
    if (ro > ee || re < eo)
        return false;

    // The merged range [from, to): after this event's start the record only extends it (or cuts
    // it at its own end when replacing); from the start on, a replacing record is all that stays.
    int from, to;
    bool replacing;
    if (ro > eo) {
        from = eo;
        to = record.isReplacing ? re : std::max(ee, re);
        replacing = change.isReplacing || record.isReplacing;
    } else if (record.isReplacing) {
        from = ro;
        to = re;
        replacing = true;
    } else {
        from = ro;
        to = std::max(ee, re);
        replacing = change.isReplacing;
    }

    const bool items = change.storageInfo.hasItems();
    CBuffer<double, 32> merged;
    if (to > from)
        merged.allocinit((to - from) * change.storageInfo.elementSize);
    for (int k = from; k < to; ++k) {
        if (k >= ro && k < re)
            copyElement(merged.getPtr(), k - from, record, k - ro, itemTable);
        else if (items)
            merged.getPtr()[k - from] = change.values[k - eo]; // the kept item moves with its key
        else
            copyElement(merged.getPtr(), k - from, change, k - eo, itemTable);
    }
    // Items of this event's elements that the record overwrote or cut.
    if (items)
        for (int k = eo; k < ee; ++k)
            if (k < from || k >= to || (k >= ro && k < re))
                itemTable.removeItem(change.getKey(k - eo));

    change.elementOffset = from;
    change.elementCount = to - from;
    change.isReplacing = replacing;
    valueBuffer.moveFrom(merged);
    change.values = change.elementCount > 0 ? valueBuffer.getPtr() : nullptr;
    return true;
}

} // namespace lumo
