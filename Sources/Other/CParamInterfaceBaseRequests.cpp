// The parameter and undo requests of the interface base. Each reads its whole payload from the
// request reader before it acts, so a short or damaged request changes nothing.
#include "CParamInterfaceBase.h"

#include "CAudioParam.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamSync.h"
#include "CParamInterfaceMessage.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/Other/CParamInterfaceBase")

namespace lumo {

// Opens a record that collects the edits of later change and reset requests carrying the same undo
// id, until it is submitted or removed.
long CParamInterfaceBase::onCreateUndoData()
{
    int undoId = 0, combinable = 0, combineId = 0;
    CString name;
    if (const long error = readFields(requestReader, undoId, name, combinable, combineId))
        return LUMO_ERROR_PASS(error, getFullName());
    CSyncKeeper keeper(sync);
    // An id reused while open: the edits the old record began are ended before it goes, so
    // that no host gesture stays open.
    if (CAudioParamUndoData* old = findUndoRecord(undoId))
        finishParamEdits(old);
    auto* record = new CAudioParamUndoData;
    record->name = name;
    record->isCombinable = combinable != 0;
    record->combineId = combineId;
    // From here the keeper in the map holds the record, until onSubmitUndoData detaches it or the
    // entry is erased.
    undoRecords[undoId] = record;
    return 0;
}

// Drops a record without adding it to the history. Its open edits are ended, but the values
// changed under it are not put back here.
long CParamInterfaceBase::onRemoveUndoData()
{
    int undoId = 0;
    if (const long error = requestReader.readInt32(undoId))
        return LUMO_ERROR_PASS(error, getFullName());
    CSyncKeeper keeper(sync);
    if (CAudioParamUndoData* record = findUndoRecord(undoId)) {
        finishParamEdits(record);
        undoRecords.erase(undoId);
    }
    return 0;
}

long CParamInterfaceBase::onSubmitUndoData()
{
    int undoId = 0;
    CString name;
    if (const long error = readFields(requestReader, undoId, name))
        return LUMO_ERROR_PASS(error, getFullName());
    CSyncKeeper keeper(sync);
    auto* node = undoRecords.findNode(undoId);
    // An id without an open record is ignored, so submitting twice adds one history entry.
    if (node == nullptr)
        return 0;
    // The record is detached before the entry is erased, since erasing would otherwise destroy
    // what addUndoData is about to receive.
    CAudioParamUndoData* record = node->value.detach();
    undoRecords.erase(undoId);
    finishParamEdits(record);
    // An empty name keeps the one given when the record was created.
    if (!name.isEmpty())
        record->name = name;
    addUndoData(record);
    return 0;
}

long CParamInterfaceBase::onRequestUndoHistory()
{
    int clientId = 0;
    if (const long error = requestReader.readInt32(clientId))
        return LUMO_ERROR_PASS(error, getFullName());
    // The client id comes from the payload. With -1 the history would go to every client.
    updateUndoHistory(clientId);
    return 0;
}

long CParamInterfaceBase::onSetUndoHistoryPos()
{
    int position = 0;
    if (const long error = requestReader.readInt32(position))
        return LUMO_ERROR_PASS(error, getFullName());
    setUndoHistoryPos(position, true);
    return 0;
}

// Answers with one "update-param-info", followed by one "update-param" per group when the
// parameter has a description. The client can so build its copy from nothing.
long CParamInterfaceBase::onListenParam()
{
    CString name;
    int listenerId = 0;
    if (const long error = readFields(requestReader, name, listenerId))
        return LUMO_ERROR_PASS(error, getFullName());
    CSyncKeeper keeper(sync);
    // A repeated id keeps its first parameter and gets no second set of values.
    if (paramListeners.findNode(listenerId) != nullptr)
        return 0;
    CAudioParam* param = collector->getParam(name);
    CParamListener& listener = paramListeners[listenerId];
    listener.owner = this;
    listener.param = param;
    listener.id = listenerId;
    // The parameter's lock is taken before the listener is attached and held until the last group
    // is sent. A change from another thread therefore cannot slip in between the values sent here
    // and the first notification.
    CAudioParamSync paramSync(param, nullptr);
    listener.setUpdateNotifier(collector, param);
    const CAudioParamInfo* info = param->getInfo();
    if (info == nullptr) {
        // Without a description there are no values to send. The listener stays attached, so a
        // later change of the parameter still reaches it.
        sendParamInfoChange(listenerId, nullptr, nullptr);
        return 0;
    }
    const CAudioParamStorage& storage = paramSync.getStorage();
    const CAudioParamStorageInfo& shape = storage.getInfo();
    CAudioParamChangeData record;
    record.group = CAudioParamChangeData::RedefinitionGroup;
    // Counts whole elements, not values: 12 default values with an element size of 3 give 4
    // elements. A size of 0 is treated as 1 to avoid dividing by zero.
    record.elementCount = storage.getDefaultValueCount() / (shape.elementSize > 0 ? shape.elementSize : 1);
    record.isReplacing = true;
    record.sender = this;
    record.storageInfo = shape;
    record.values = storage.getDefaultValues();
    // This points into the parameter's storage, so the record must not be used once paramSync is
    // gone.
    record.data = &storage.getData();
    sendParamInfoChange(listenerId, info, &record);
    // The same record is used again for each group. isReplacing stays true, so a group's values
    // arrive as a replacement and not as a partial change.
    for (int group = 0; group < storage.getGroupCount(); ++group) {
        record.group = group;
        record.elementCount = storage.getElementCount(group);
        record.values = storage.getGroupValues(group);
        sendParamChange(listenerId, record);
    }
    return 0;
}

long CParamInterfaceBase::onUnlistenParam()
{
    int listenerId = 0;
    if (const long error = requestReader.readInt32(listenerId))
        return LUMO_ERROR_PASS(error, getFullName());
    CSyncKeeper keeper(sync);
    if (auto* node = paramListeners.findNode(listenerId)) {
        node->value.setUpdateNotifier(nullptr, nullptr);
        paramListeners.erase(listenerId);
    }
    return 0;
}

// Checks the change first, then begins host edits for elements the undo record has not touched
// yet, and sets the values last. A change that is turned away has therefore begun no edit.
long CParamInterfaceBase::onChangeParam()
{
    int listenerId = 0, undoId = 0;
    long error = readFields(requestReader, listenerId, undoId);
    CAudioParamChangeData::CLoader loader;
    CAudioParamChangeData record;
    if (error == 0)
        error = loader.load(requestReader, record, this);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    CSyncKeeper keeper(sync);
    const auto* node = paramListeners.findNode(listenerId);
    if (node == nullptr)
        return 0;
    CAudioParam* param = node->value.param;
    // The undo lock is already held here. Taking the two locks in the opposite order elsewhere
    // could deadlock.
    CAudioParamSync paramSync(param, nullptr);
    const CAudioParamInfo* info = param->getInfo();
    // A record built for another storage layout than the parameter's present one is dropped
    // without an error, since its values would not fit.
    if (info == nullptr || !(record.storageInfo == info->storageInfo))
        return 0;
    // An editor changes values, never the description, and only inside the parameter's groups
    // and elements: a record far past them would fill its gap from the defaults.
    if (record.group == CAudioParamChangeData::RedefinitionGroup || !param->isRecordWithinLimits(record))
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CParamInterfaceBase_onChangeParam_LimitError A change of group %1 at element %2 "
                          "lies beyond the parameter's %3 groups of %4 elements.",
                          CString::itos(record.group), CString::itos(record.elementOffset),
                          CString::itos(param->getGroupLimit()), CString::itos(param->getElementLimit()));
    // An undo id without an open record gives null. The change is still made, but no edit is begun
    // for it.
    CAudioParamUndoData* undoRecord = findUndoRecord(undoId);
    if (undoRecord != nullptr) {
        CAudioParamUndoData::CEditItems& edits = undoRecord->getEditItems(param->getName());
        const int group = record.group;
        // Offset 4 with count 3 covers elements 4, 5 and 6. An element already in the record is
        // skipped, so a long drag sending many changes begins one edit per element, which
        // finishParamEdits later ends once.
        for (int element = record.elementOffset; element < record.elementOffset + record.elementCount; ++element) {
            const int64_t key = CAudioParamUndoData::editItemKey(group, element);
            if (edits.findNode(key) != nullptr)
                continue;
            // The edit is begun before setElements runs, so that the host sees the start of the
            // gesture ahead of the new value.
            beginParamEdit(param, group, element);
            edits[key] = param;
        }
    }
    // The preset name and the values are handled under one hold of the parameter's lock and with
    // the same undo record.
    param->touchPresetName(paramSync, record.group, undoRecord);
    param->setElements(record, &paramSync, CAudioParamDist(undoRecord, nullptr, false));
    return 0;
}

long CParamInterfaceBase::onResetParam()
{
    int listenerId = 0, group = 0, element = 0, undoId = 0, firstDefault = 0;
    if (const long error = readFields(requestReader, listenerId, group, element, undoId, firstDefault))
        return LUMO_ERROR_PASS(error, getFullName());
    CSyncKeeper keeper(sync);
    const auto* node = paramListeners.findNode(listenerId);
    if (node == nullptr)
        return 0;
    CAudioParam* param = node->value.param;
    CAudioParamSync paramSync(param, nullptr);
    if (param->getInfo() == nullptr)
        return 0;
    // With a group limit of 2, groups -1, 0 and 1 pass and 2 is an error. Group -1 also skips the
    // element check below.
    if (group < -1 || group >= param->getGroupLimit())
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CParamInterfaceBase_onResetParam_GroupError Invalid channel group %1 specified.",
                          CString::itos(group));
    // An element past both the group's run and the default elements names nothing a reset can
    // restore; the reset would grow the group one element at a time up to the storage's limit.
    const CAudioParamStorage& storage = paramSync.getStorage();
    const int elementSize = storage.getInfo().elementSize > 0 ? storage.getInfo().elementSize : 1;
    // With 2 elements in the group and 12 default values of size 3, the bound is max(2, 4) = 4:
    // element 3 is reset, while element 4 is ignored without an error.
    if (group >= 0 && element >= std::max(storage.getElementCount(group), storage.getDefaultValueCount() / elementSize))
        return 0;
    // An undo id without an open record resets without one. Unlike onChangeParam, this begins no
    // host edit here.
    param->resetElement(group, element, &paramSync, CAudioParamDist(findUndoRecord(undoId), nullptr, false),
                        firstDefault != 0);
    return 0;
}

} // namespace lumo
