/*
 * Holds one parameter's values and sends each change to whoever depends on them. Setters, imports
 * and resets describe a change as a CAudioParamChangeData. setElements then closes gaps, records
 * undo data and updates storage, and distribute passes the record to the event list or collector,
 * the enumerated registry and the filters. audioStorage is a separate copy that follows through
 * applyAudioChange, which also raises the subscribers' flags. defaultStorage holds the values
 * resets return to. Methods take a CAudioParamSync and hand it on as parent to nested calls.
 */
#include "CAudioParam.h"

#include "CAttribute.h"
#include "CAudioEventList.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamSubscriber.h"
#include "CAudioParamSync.h"
#include "CAudioParamDef.h"
#include "CAudioParamFilter.h"
#include "CAudioParamUndoData.h"
#include "CAudioParamUpdateData.h"
#include "CConsole.h"
#include "CMemoryReader.h"
#include "CSyncKeeper.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cstring>

LUMO_SOURCE_FILE("Sources/Audio/CAudioParam")

namespace lumo {

namespace {

// A record with this group defines the storage's shape and default elements anew instead of
// changing the run of one group.
constexpr int Redefinition = CAudioParamChangeData::RedefinitionGroup;

constexpr uint32_t AllGroups = ~0u;

// The update-flag bit of a group. Groups from 32 on have no bit of their own: all are set.
uint32_t groupBit(int group)
{
    // The range test also keeps the shift below 32, beyond which it is undefined. Group 3 gives 8;
    // group 40 and any negative group give all bits.
    return group >= 0 && group < 32 ? 1u << group : AllGroups;
}

// The bits of groups 0 ... count - 1.
uint32_t lowGroups(int count)
{
    // A count of 4 gives 15 and a count of 0 gives 0. From 32 on the shift would be undefined, so
    // all bits are returned directly.
    return count >= 32 ? AllGroups : (1u << count) - 1u;
}

// ORed in unsigned arithmetic, so that two groups changed in one block both reach the module.
void markGroups(int32_t* flag, uint32_t bits)
{
    *flag = static_cast<int32_t>(static_cast<uint32_t>(*flag) | bits);
}

// Tells whether a record touches what a subscriber reads. A subscriber's group or element of -1
// stands for all of them.
bool concerns(const CAudioParamSubscriber& s, const CAudioParamChangeData& record)
{
    // New defaults can show through in any group that lacks an element of its own, so every
    // subscriber is concerned.
    if (record.group == CAudioParamChangeData::RedefinitionGroup)
        return true;
    // In a single-group shape the values of group 0 serve all groups, so a change there concerns a
    // subscriber of any group.
    const bool groupMatches = s.group == record.group || s.group == -1 ||
        (record.storageInfo.isSingleGroup && record.group == 0);
    if (!groupMatches)
        return false;
    // A replacing record can shorten the run, so it concerns everything from its offset on. For a
    // subscriber of element 5, a record with offset 2 and count 2 matters if it replaces, and does
    // not if it merely overwrites elements 2 and 3.
    return s.element == -1 || (record.storageInfo.isSingleElement && record.elementOffset == 0) ||
        (s.element >= record.elementOffset &&
         (record.isReplacing || s.element < record.elementOffset + record.elementCount));
}

} // namespace

// The common path of a change: range test, lock, gap filling, undo, storage, distribution.
// importAllGroups is the exception; it swaps the groups itself and calls distribute directly. A
// record out of range is dropped without a message.
void CAudioParam::setElements(const CAudioParamChangeData& record, CAudioParamSync* parentSync,
                              const CAudioParamDist& dist)
{
    if (!CAudioParamStorage::isRecordInRange(record))
        return;
    CAudioParamSync sync(this, parentSync);
    // A true result means that a longer record without the gap has already gone through this
    // method, so storing this one as well would apply the change twice.
    if (setElementsWithGap(record, sync, dist))
        return;

    // A redefinition can affect every group, so the whole storage is saved before and after. For
    // other records the one group is enough. The original must be taken before
    // storage.setElements, as the old values are gone afterwards.
    if (dist.undoData != nullptr && isStorableOrPersistent() && record.group == Redefinition) {
        dist.undoData->storeOriginalStorage(getName(), storage);
        storage.setElements(record);
        dist.undoData->storeNewStorage(getName(), storage);
    } else if (dist.undoData != nullptr && isStorableOrPersistent()) {
        dist.undoData->storeOriginalData(getName(), record.group, storage, false);
        storage.setElements(record);
        dist.undoData->storeNewData(getName(), record.group, storage, false);
    } else
        storage.setElements(record);
    // Distributed after storing, so a receiver that reads the parameter back finds the new values.
    distribute(record, sync, dist);
}

void CAudioParam::distribute(const CAudioParamChangeData& record, CAudioParamSync& sync, const CAudioParamDist& dist)
{
    // With an event list the change goes there and not to the collector's queue, so it is not
    // delivered twice.
    if (dist.eventList != nullptr)
        dist.eventList->append(new CAudioEvent(this, record));
    else if (collector != nullptr)
        collector->addEvent(this, record, dist.applyDirect);
    if (enumRegistry != nullptr)
        enumRegistry->updateEnumPresets(record, dist);

    if (collector != nullptr) {
        // The update lies on the stack and points to the caller's record, sync and dist. Its
        // pointers hold only until sendUpdate returns.
        CAudioParamUpdateData update;
        update.sender = record.sender;
        update.filter = collector->getFilter(this);
        update.param = this;
        update.record = &record;
        update.sync = &sync;
        update.dist = &dist;
        collector->sendUpdate(&update);
    }
    // Derived parameters follow inside this change, under this parameter's lock.
    for (int i = 0; i < filters.getCount(); ++i)
        filters[i]->filterChange(sync, record, dist);
}

// Brings a new filter level with the current state by replaying it as changes: the defaults first,
// as a redefinition, then the groups in ascending order.
void CAudioParam::attachParamFilter(CAudioParamFilter* filter, CAudioParamSync& sync)
{
    filters.add(filter);
    // There is nothing to replay yet. The filter is already in the list, so a later definition
    // reaches it through distribute.
    if (info == nullptr)
        return;
    // No undo data and no event list: the parameter itself does not change here.
    const CAudioParamDist direct(nullptr, nullptr, true);
    const CAudioParamStorageInfo& shape = info->storageInfo;
    CAudioParamChangeData record;
    record.group = CAudioParamChangeData::RedefinitionGroup;
    // Counts elements, not values: 12 values of element size 3 make 4 elements. The lower bound of
    // 1 prevents a division by zero.
    record.elementCount = storage.getDefaultValueCount() / std::max(1, static_cast<int>(shape.elementSize));
    record.isReplacing = true;
    record.sender = this;
    record.storageInfo = shape;
    record.values = storage.getDefaultValues();
    record.data = &info->defaultValues.getData();
    filter->filterChange(sync, record, direct);
    for (int group = 0; group < storage.getGroupCount(); ++group) {
        record.group = group;
        record.elementCount = storage.getElementCount(group);
        record.values = storage.getGroupValues(group);
        record.data = &storage.getData();
        filter->filterChange(sync, record, direct);
    }
}

void CAudioParam::detachParamFilter(CAudioParamFilter* filter, CAudioParamSync&)
{
    filters.remove(filter);
}

// Handles a write that begins beyond the end of the group's run. It builds a longer record that
// starts at the end and puts default elements in front of the new ones. False means that there is
// no gap to fill and the caller should store the record as it is.
bool CAudioParam::setElementsWithGap(const CAudioParamChangeData& record, CAudioParamSync& sync,
                                     const CAudioParamDist& dist)
{
    // The defaults only fill a record of the storage's own shape; another shape goes on as it is
    // (the values ignore it), rather than read defaults of another element size.
    if (record.group == CAudioParamChangeData::RedefinitionGroup || !storage.isDefined() ||
        !(record.storageInfo == storage.getInfo()))
        return false;
    const int have = storage.getElementCount(record.group);
    // An offset equal to the run's length simply appends, which leaves no gap.
    if (record.elementOffset <= have)
        return false;

    const CAudioParamStorageInfo& shape = record.storageInfo;
    const int size = shape.elementSize;
    // With 2 elements present and one written at offset 5, the gap is 3. The extended record
    // starts at offset 2 and carries 4 elements: the defaults of 2, 3 and 4, then the new one.
    const int gap = record.elementOffset - have;
    CAudioParamChangeData extended = record;
    extended.elementOffset = have;
    extended.elementCount = gap + record.elementCount;
    CBuffer<double, 64> values;
    values.allocinit(extended.elementCount * size);
    double* out = values.getPtr();
    // A record can refer to one item table, but the gap's items lie in storage's table and the new
    // ones in the record's. Both are gathered here: the record's table is copied whole, so its
    // keys go on unchanged, and the default items are added under new keys.
    CAudioParamData items;
    if (shape.hasItems() && record.data != nullptr)
        items.assign(*record.data);
    for (int i = 0; i < gap; ++i) {
        // The default is looked up by its position in the run, have + i, not by its position in
        // the gap. Where there is none, numbers become 0 and items are copied for key 0.
        const double* def = storage.getDefElement(have + i);
        if (shape.hasItems()) {
            int key = 0;
            if (def != nullptr)
                CAttribute::roundToInt(def[0], key);
            out[i] = items.copyItemOrEmpty(key, &storage.getData(), shape.dataType);
        } else if (def != nullptr)
            std::memcpy(out + static_cast<long>(i) * size, def, sizeof(double) * size);
        else
            std::fill_n(out + static_cast<long>(i) * size, size, 0.0);
    }
    // The new elements follow directly after the gap, hence the offset of gap times size.
    if (record.elementCount > 0)
        std::memcpy(out + static_cast<long>(gap) * size, record.values,
                    sizeof(double) * static_cast<size_t>(record.elementCount) * size);
    extended.values = out;
    if (shape.hasItems())
        extended.data = &items;
    // The extended record begins exactly at the run's end, so the nested call finds no gap and the
    // recursion stops after one step. The buffer and table it points to live until that call
    // returns.
    setElements(extended, &sync, dist);
    return true;
}

// Sets group 0 to exactly one value: the record replaces the run from element 0, so longer runs
// shrink to one element. Without a sender the parameter itself counts as the sender.
void CAudioParam::setSingleElement(double value, const void* sender, CAudioParamSync* parentSync)
{
    CAudioParamSync sync(this, parentSync);
    const CAudioParamStorageInfo& shape = storage.getInfo();
    // One double is all the record carries: a larger element would be read past it.
    if (!storage.isDefined() || shape.dataType != CAudioParamStorageInfo::DataTypeReal || shape.elementSize != 1)
        return;
    CAudioParamChangeData record = makeRecord(0, 0, 1, true, shape, &value, &storage.getData());
    if (sender != nullptr)
        record.sender = sender;
    setElements(record, &sync, CAudioParamDist());
}

void CAudioParam::setStringElement(int group, int element, const CString& text, const void* sender,
                                   CAudioParamSync* sync, const CAudioParamDist& dist)
{
    // The element stored is a key into this table, so the table must live until the change has
    // been stored and distributed. Both happen inside the call below.
    CAudioParamData items;
    const double key = items.addString(text);
    setItemElement(group, element, CAudioParamStorageInfo::DataTypeString, key, items, sender, sync, dist);
}

void CAudioParam::moveRawDataElement(int group, int element, CBuffer<unsigned char, 48>& bytes, const void* sender,
                                     CAudioParamSync* sync, const CAudioParamDist& dist)
{
    CAudioParamData items;
    const double key = items.moveRawData(bytes);
    setItemElement(group, element, CAudioParamStorageInfo::DataTypeRaw, key, items, sender, sync, dist);
}

// The shared part of the text and raw data setters. The record points at the caller's key and
// items and copies neither. It does not replace, so the other elements of the group stay, and an
// element beyond the run's end gets the gap before it filled.
void CAudioParam::setItemElement(int group, int element, int dataType, const double& key, const CAudioParamData& items,
                                 const void* sender, CAudioParamSync* parentSync, const CAudioParamDist& dist)
{
    CAudioParamSync sync(this, parentSync);
    // A key stored under another data type would be read as a number or as an item of the wrong
    // kind, so the call does nothing in that case.
    if (info == nullptr || info->storageInfo.dataType != dataType)
        return;
    CAudioParamChangeData record = makeRecord(group, element, 1, false, info->storageInfo, &key, &items);
    if (sender != nullptr)
        record.sender = sender;
    setElements(record, &sync, dist);
}

CString CAudioParam::getStringElement(int group, int element, CAudioParamSync&) const
{
    // For any other type the stored value is not a text key, so the answer is an empty string.
    if (!storage.isDefined() || storage.getInfo().dataType != CAudioParamStorageInfo::DataTypeString)
        return CString();
    int key = 0;
    // Keys are stored as doubles like all other values and must be rounded back to an integer. A
    // missing element reads as key 0.
    CAttribute::roundToInt(storage.getElementValue(group, element, 0.0), key);
    return storage.getData().getString(key);
}

void CAudioParam::assignParamInfo(const CAudioParamInfo& description, CAudioParamSync* parentSync,
                                  const CAudioParamDist& dist)
{
    CAudioParamSync sync(this, parentSync);
    // A description with the same name and shape changes nothing, so defining a parameter again
    // keeps its current values.
    if (info != nullptr && info->fullName == description.fullName && info->storageInfo == description.storageInfo)
        return;
    // Only the address is kept: the description must outlive its use by this parameter.
    info = &description;
    // Only a single real value can select a preset of an enumerated registry.
    enumRegistry = nullptr;
    if (!description.registryName.isEmpty() && description.storageInfo.elementSize == 1 &&
        description.storageInfo.dataType == CAudioParamStorageInfo::DataTypeReal && collector != nullptr)
        enumRegistry = dynamic_cast<CAudioParamRegistry*>(collector->findObject(description.registryName));
    const CAudioParamStorage& defaults = description.defaultValues;
    // Event list and direct flag are taken over, but the undo data is left out: setting up the
    // defaults is not an undo step.
    const CAudioParamDist noUndo(nullptr, dist.eventList, dist.applyDirect);
    for (int g = 0; g < defaults.getGroupCount(); ++g) {
        // Group 0 goes in as the redefinition that gives the storage its shape and defaults. It
        // has to come first, because the later groups are ordinary changes to a storage of that
        // shape.
        const CAudioParamChangeData record = makeRecord(g == 0 ? Redefinition : g, 0, defaults.getElementCount(g), true,
                                                        description.storageInfo, defaults.getGroupValues(g),
                                                        &defaults.getData());
        setElements(record, &sync, noUndo);
        // The second copy is the reference that resetElement returns to after storage has been
        // changed.
        defaultStorage.setElements(record);
    }
}

// Connects a reader to audioStorage. On success storageRef points at it and updateFlag says which
// groups hold values to read. A null result leaves both untouched, so the caller must test it
// first.
CAudioParamSubscriber* CAudioParam::registerSubscriber(const CAudioParamStorage*& storageRef, bool* changedFlag,
                                                       int32_t* updateFlag, int group, int element)
{
    if (collector == nullptr)
        return nullptr;
    // Registering and unregistering both change the linked list under this one lock of the
    // collector.
    CSyncKeeper keeper(collector->getSubscriberSync());
    CAudioParamSubscriber* subscriber = collector->takeSubscriber();
    if (subscriber == nullptr)
        return nullptr;
    *subscriber = CAudioParamSubscriber{ this, changedFlag, updateFlag, group, element, lastSubscriber, nullptr, nullptr };
    // New subscribers are appended at the tail. The assignment above has already set the link back
    // to the former last one.
    if (lastSubscriber != nullptr)
        lastSubscriber->next = subscriber;
    else
        firstSubscriber = subscriber;
    lastSubscriber = subscriber;

    const int groups = audioStorage.getGroupCount();
    uint32_t bits = 0;
    // Marks what is there already, so the first update reads it. With 3 groups, a subscriber of
    // all groups starts with 7, one of group 1 with 2 and one of group 5 with 0.
    if (audioStorage.isDefined())
        bits = group == -1 ? lowGroups(groups) : (group >= 0 && group < groups ? groupBit(group) : 0);
    *updateFlag = static_cast<int32_t>(bits);
    // The reference leads to the storage itself, so later changes show up without registering
    // again.
    storageRef = &audioStorage;
    return subscriber;
}

void CAudioParam::unregisterSubscriber(CAudioParamSubscriber* subscriber)
{
    if (subscriber == nullptr || collector == nullptr)
        return;
    CSyncKeeper keeper(collector->getSubscriberSync());
    // A missing neighbour means the subscriber stood at that end of the list, so the list's own
    // pointer moves instead. It must be unlinked before it is given back, or the list would lead
    // to a recycled entry.
    if (subscriber->prev != nullptr)
        subscriber->prev->next = subscriber->next;
    else
        firstSubscriber = subscriber->next;
    if (subscriber->next != nullptr)
        subscriber->next->prev = subscriber->prev;
    else
        lastSubscriber = subscriber->prev;
    collector->giveBackSubscriber(subscriber);
}

void CAudioParam::setSubsUpdateFlags(const CAudioParamChangeData& record) const
{
    // A redefinition marks all groups, because its defaults can show in each of them.
    const uint32_t bits = record.group == CAudioParamChangeData::RedefinitionGroup ? AllGroups : groupBit(record.group);
    for (const CAudioParamSubscriber* s = firstSubscriber; s != nullptr; s = s->next)
        if (concerns(*s, record)) {
            *s->changedFlag = true;
            markGroups(s->updateFlag, bits);
        }
}

void CAudioParam::applyAudioChange(const CAudioParamChangeData& record)
{
    // The values are stored before the flags go up, so a subscriber that follows a flag finds the
    // new values. The edit side has changed storage separately; this copy changes through the
    // records passed in here.
    audioStorage.setElements(record);
    setSubsUpdateFlags(record);
}

// Keeps both pointers without copying the name, so the string must stay in place as long as the
// parameter uses it.
void CAudioParam::bindCollector(CAudioParamCollector* owner, const CString* fullName)
{
    collector = owner;
    name = fullName;
}

bool CAudioParam::isStorableOrPersistent() const
{
    return info != nullptr && (info->isStorable || info->isPersistent);
}

// Builds a record that points at run and items without copying them, so both must live until the
// change has been passed on. An empty run gets null values whatever run is. The parameter is the
// sender unless the caller sets another.
CAudioParamChangeData CAudioParam::makeRecord(int group, int offset, int count, bool replacing,
                                              const CAudioParamStorageInfo& shape, const double* run,
                                              const CAudioParamData* items) const
{
    CAudioParamChangeData record;
    record.group = group;
    record.elementOffset = offset;
    record.elementCount = count;
    record.isReplacing = replacing;
    record.sender = this;
    record.storageInfo = shape;
    record.values = count > 0 ? run : nullptr;
    record.data = items;
    return record;
}

void CAudioParam::exportStorage(CBuffer<unsigned char, 48>& blob, CAudioParamSync* parentSync, int group)
{
    CAudioParamSync sync(this, parentSync);
    // Emptied before the test, so a parameter without a description yields an empty blob and not
    // the buffer's former content.
    blob.freeData();
    if (info == nullptr)
        return;
    CWriteSeqBuffer writer(256);
    // The full name stands before the values; loadStorage reads it first to get past it.
    long error = writer.writeString(info->fullName);
    if (error == 0)
        error = storage.store(writer, group);
    if (error != 0)
        echoErrorChain(LUMO_ERROR_PASS(error, getName()));
    writer.moveToBuffer(blob);
}

long CAudioParam::importStorage(const CBuffer<unsigned char, 48>& blob, CAudioParamSync* parentSync,
                                bool intoDefaults, const CAudioParamDist& dist, int group, int element, bool replacing)
{
    CAudioParamSync sync(this, parentSync);
    // Without a description there is no shape to read the values by. The call does nothing and
    // reports success.
    if (info == nullptr)
        return 0;
    // Read whole before anything changes: a data set load empties runs before it reads them.
    CAudioParamStorage loaded;
    bool finite = true;
    if (long error = loadStorage(blob, loaded, finite))
        return error;
    // Refused before the import begins, so the parameter keeps its values.
    if (!finite)
        return LUMO_ERROR(0, getName(),
                          "@lumostr_CAudioParam_importStorage_NotFinite The stored values hold a number that is not finite.");
    return importLoaded(loaded, &sync, intoDefaults, dist, group, element, replacing);
}

// Reads a blob into a storage of its own and tests it there, leaving the parameter unchanged.
// Numbers that are not finite are reported through the flag and not as an error, so the caller
// decides what to do. A description must be set.
long CAudioParam::loadStorage(const CBuffer<unsigned char, 48>& blob, CAudioParamStorage& loaded, bool& finite) const
{
    finite = true;
    CMemoryReader reader(blob);
    // Read to move past it; the name is not compared with this parameter's.
    CString skippedName;
    if (long error = reader.readString(skippedName))
        return LUMO_ERROR_PASS(error, getName());
    loaded.setInfo(info->storageInfo);
    if (long error = loaded.load(reader))
        return LUMO_ERROR_PASS(error, getName());
    const int groupLimit = getGroupLimit();
    const int elementLimit = getElementLimit();
    // The loop stops at the first run that is too long. With limits of 2 groups and 8 elements,
    // one run of 9 elements refuses the whole blob.
    bool within = loaded.getGroupCount() <= groupLimit;
    for (int g = 0; within && g < loaded.getGroupCount(); ++g)
        within = loaded.getElementCount(g) <= elementLimit;
    if (!within)
        return LUMO_ERROR(0, getName(),
                          "@lumostr_CAudioParam_importStorage_LimitError The stored values exceed the parameter's %1 "
                          "groups of %2 elements.",
                          CString::itos(groupLimit), CString::itos(elementLimit));
    finite = loaded.isFinite();
    // Clamping is kept to finite values: a NaN compares false with both bounds.
    if (finite)
        loaded.clampValues(*info);
    return 0;
}

// Applies values that have been read and tested. With intoDefaults set, group and element play no
// part. Otherwise group -1 takes all groups, Redefinition the default elements, and any other
// number that one group.
long CAudioParam::importLoaded(const CAudioParamStorage& loaded, CAudioParamSync* parentSync, bool intoDefaults,
                               const CAudioParamDist& dist, int group, int element, bool replacing)
{
    CAudioParamSync sync(this, parentSync);
    const bool oneGroup = !intoDefaults && group != -1;
    if (info == nullptr || (oneGroup && group != Redefinition && element < -1))
        return 0;
    // With a group limit of 8, groups 0 to 7 pass and 8 is an error. A redefinition has no group
    // number to test, but its element must still lie below the limit. Element -1, the whole run,
    // passes.
    if (oneGroup && ((group != Redefinition && (group < 0 || group >= getGroupLimit())) || element >= getElementLimit()))
        return LUMO_ERROR(0, getName(),
                          "@lumostr_CAudioParam_importStorage_TargetError Group %1, element %2 lies beyond the "
                          "parameter's limits.",
                          CString::itos(group), CString::itos(element));
    // This changes what later resets return to. The current values stay, and nothing is
    // distributed or recorded for undo.
    if (intoDefaults)
        defaultStorage.takeGroupsFrom(loaded);
    else if (group == -1)
        importAllGroups(loaded, sync, dist);
    else
        importOneGroup(loaded, sync, dist, group, element, replacing);
    return 0;
}

int CAudioParam::getGroupLimit() const
{
    // A limit of 0 means that an undefined parameter has room for no group.
    if (info == nullptr)
        return 0;
    // The number of channel groups is known to the collector; without one the storage's own
    // maximum is used.
    return info->getGroupLimit(collector != nullptr ? collector->getChannelGroupCount()
                                                    : CAudioParamStorage::MaxGroupCount);
}

int CAudioParam::getElementLimit() const
{
    return info != nullptr ? info->getElementLimit() : 0;
}

bool CAudioParam::isRecordWithinLimits(const CAudioParamChangeData& record) const
{
    if (!CAudioParamStorage::isRecordInRange(record))
        return false;
    // A redefinition's group is a marker and not an index, so it is exempt from the group limit.
    if (record.group != Redefinition && record.group >= getGroupLimit())
        return false;
    // The count is subtracted from the limit because offset plus count could overflow. With a
    // limit of 16 and 4 elements, the highest offset allowed is 12.
    return record.elementOffset <= getElementLimit() - record.elementCount;
}

// Swaps all groups at once and then reports them one by one. Since setElements is bypassed, undo
// and distribution are done here.
void CAudioParam::importAllGroups(const CAudioParamStorage& loaded, CAudioParamSync& sync, const CAudioParamDist& dist)
{
    CAudioParamUndoData* undo = dist.undoData;
    const int oldCount = storage.getGroupCount();
    // The old runs must be saved before takeGroupsFrom overwrites them.
    if (undo != nullptr)
        for (int g = 0; g < oldCount; ++g)
            undo->storeOriginalData(getName(), g, storage, false);
    storage.takeGroupsFrom(loaded);
    const int newCount = storage.getGroupCount();
    if (undo != nullptr) {
        // The last argument, true, marks a group that does not exist on that side of the change.
        // Going from 2 groups to 4, groups 2 and 3 have no original; going from 3 to 2, group 2
        // has no new data.
        for (int g = oldCount; g < newCount; ++g)
            undo->storeOriginalData(getName(), g, storage, true);
        for (int g = 0; g < newCount; ++g)
            undo->storeNewData(getName(), g, storage, false);
        for (int g = newCount; g < oldCount; ++g)
            undo->storeNewData(getName(), g, storage, true);
    }
    const CAudioParamStorageInfo& shape = storage.getInfo();
    // Runs to the larger count so that removed groups are reported too, as a replacing record
    // without elements.
    for (int g = 0; g < std::max(oldCount, newCount); ++g) {
        const int count = g < newCount ? storage.getElementCount(g) : 0;
        distribute(makeRecord(g, 0, count, true, shape, storage.getGroupValues(g), &storage.getData()), sync, dist);
    }
}

void CAudioParam::importOneGroup(const CAudioParamStorage& loaded, CAudioParamSync& sync, const CAudioParamDist& dist,
                                 int group, int element, bool replacing)
{
    // Data without a first element asks for a reset, so the target goes back to its defaults
    // instead of being emptied.
    if (!loaded.isElementExists(0, 0)) {
        resetToDefaults(group, element, replacing, &sync, dist);
        return;
    }
    const CAudioParamStorageInfo& shape = loaded.getInfo();
    // The source is the loaded storage's group 0, whichever group is the target.
    const double* run = loaded.getGroupValues(0);
    const CAudioParamData* items = &loaded.getData();
    if (element == -1)
        setElements(makeRecord(group, 0, loaded.getElementCount(0), true, shape, run, items), &sync, dist);
    else if (group != Redefinition)
        setElements(makeRecord(group, element, 1, replacing, shape, run, items), &sync, dist);
    else if (element < 1)
        setElements(makeRecord(Redefinition, 0, 1, true, shape, run, items), &sync, dist);
    else {
        // Default elements are loaded one at a time and in order. Element 0 starts a new list of
        // one; any later one must follow directly. With 2 defaults present only element 2 is
        // accepted, and any other index is logged and ignored.
        const int expected = storage.getDefaultValueCount() / storage.getInfo().elementSize;
        if (element != expected) {
            CConsole::log(getName(), "Unexpected LoadElement %i (expected %i).", element, expected);
            return;
        }
        appendDefaultElement(run, items, sync, dist);
    }
}

// Adds one default element by sending a redefinition that repeats the present defaults and puts
// the new one last. A null element appends zeros, or for items what copyItemOrEmpty gives for key
// 0.
void CAudioParam::appendDefaultElement(const double* element, const CAudioParamData* items, CAudioParamSync& sync,
                                       const CAudioParamDist& dist)
{
    const CAudioParamStorageInfo& shape = storage.getInfo();
    const int size = shape.elementSize;
    const int have = storage.getDefaultValueCount() / size;
    CBuffer<double, 64> values;
    // With 3 defaults of size 2 the buffer holds 8 values: 6 copied and 2 for the new element.
    values.allocinit((have + 1) * size);
    // The redefinition drops storage's items before it takes the defaults: they travel in a
    // table of the record's own.
    CAudioParamData table;
    const double* defaults = storage.getDefaultValues();
    if (shape.hasItems()) {
        // Each default item is copied into the new table and gets a new key there; the old keys
        // mean nothing outside storage's table.
        for (int i = 0; i < have; ++i) {
            int key = 0;
            CAttribute::roundToInt(defaults[i], key);
            values[i] = table.copyItemOrEmpty(key, &storage.getData(), shape.dataType);
        }
        int key = 0;
        if (element != nullptr)
            CAttribute::roundToInt(element[0], key);
        // The new element's key belongs to the table passed in by the caller, not to storage's,
        // hence the different source.
        values[have] = table.copyItemOrEmpty(key, items, shape.dataType);
    } else {
        if (have > 0)
            std::memcpy(values.getPtr(), defaults, sizeof(double) * static_cast<size_t>(have) * size);
        double* last = values.getPtr() + static_cast<long>(have) * size;
        if (element != nullptr)
            std::memcpy(last, element, sizeof(double) * size);
        else
            std::fill_n(last, size, 0.0);
    }
    setElements(makeRecord(Redefinition, 0, have + 1, true, shape, values.getPtr(), &table), &sync, dist);
}

// Resets to defaultStorage, the values given at definition or imported as defaults. A negative
// group resets all groups, whatever element says; element -1 resets the whole group. With
// firstDefault the value comes from group 0, element 0.
void CAudioParam::resetElement(int group, int element, CAudioParamSync* parentSync, const CAudioParamDist& dist,
                               bool firstDefault)
{
    CAudioParamSync sync(this, parentSync);
    if (info == nullptr || group >= storage.getGroupCount() || (group >= 0 && element < -1))
        return;
    const CAudioParamStorageInfo& defShape = defaultStorage.getInfo();
    if (group < 0 || element == -1) {
        const int first = group < 0 ? 0 : group;
        // Covers the groups of both storages. A group that exists only in storage gets an empty
        // replacing run and falls back to the default elements.
        const int end = group < 0 ? std::max(defaultStorage.getGroupCount(), storage.getGroupCount()) : group + 1;
        for (int g = first; g < end; ++g)
            setElements(makeRecord(g, 0, defaultStorage.getElementCount(g), true, defShape,
                                   defaultStorage.getGroupValues(g), &defaultStorage.getData()),
                        &sync, dist);
        return;
    }
    const CAudioParamStorageInfo& shape = storage.getInfo();
    // The elements up to the one reset take their default elements first, as one change: one
    // change per element would copy the run, its event and its undo record once per element.
    const int have = storage.getElementCount(group);
    const int size = std::max(1, static_cast<int>(shape.elementSize));
    // The fill stops at the element to reset or at the storage's limits, whichever comes first.
    // With 2 elements present and element 6 to reset, elements 2 to 5 are filled in one record.
    const int fillEnd = static_cast<int>(std::min<long long>(
        { element, CAudioParamStorage::MaxElementCount, CAudioParamStorage::MaxRunValues / size }));
    if (fillEnd > have && storage.getDefElement(have) != nullptr) {
        CBuffer<double, 64> gap;
        gap.allocinit((fillEnd - have) * size);
        for (int i = have; i < fillEnd; ++i)
            std::memcpy(gap.getPtr() + static_cast<long>(i - have) * size, storage.getDefElement(i),
                        sizeof(double) * static_cast<size_t>(size));
        // Default items are keys into storage's own table, so that table goes with the record.
        setElements(makeRecord(group, have, fillEnd - have, false, shape, gap.getPtr(), &storage.getData()), &sync,
                    dist);
    }

    const int fromGroup = firstDefault ? 0 : group;
    const int fromElement = firstDefault ? 0 : element;
    // defaultStorage comes first. If it lacks the element, storage's default element is taken, and
    // if that is missing too, nothing changes.
    if (defaultStorage.isElementExists(fromGroup, fromElement)) {
        const double* value = defaultStorage.getGroupValues(fromGroup) + static_cast<long>(fromElement) * defShape.elementSize;
        setElements(makeRecord(group, element, 1, false, defShape, value, &defaultStorage.getData()), &sync, dist);
    } else if (const double* def = storage.getDefElement(fromElement))
        setElements(makeRecord(group, element, 1, false, shape, def, &storage.getData()), &sync, dist);
}

// Unlike resetElement, this returns a group to storage's current default elements. With
// Redefinition it returns those defaults themselves to the ones in the description.
void CAudioParam::resetToDefaults(int group, int element, bool replacing, CAudioParamSync* parentSync,
                                  const CAudioParamDist& dist)
{
    CAudioParamSync sync(this, parentSync);
    if (info == nullptr)
        return;
    const CAudioParamStorageInfo& shape = storage.getInfo();
    const int defCount = storage.getDefaultValueCount() / shape.elementSize;
    // Group 0 takes the default elements; any other group is emptied and so falls back to them.
    const auto resetGroup = [&](int g) {
        setElements(makeRecord(g, 0, g == 0 ? defCount : 0, true, shape, storage.getDefaultValues(), &storage.getData()),
                    &sync, dist);
    };
    if (group < 0) {
        // Runs at least once, so that group 0 gets the defaults even when the storage holds no
        // group yet.
        for (int g = 0; g < std::max(1, storage.getGroupCount()); ++g)
            resetGroup(g);
        return;
    }
    if (group == Redefinition) {
        const CAudioParamStorage& described = info->defaultValues;
        const int runCount = described.getElementCount(0);
        const double* run = described.getGroupValues(0);
        // Element -1 restores the whole described list, element 0 cuts the defaults down to the
        // first one, and a higher element is appended if it is next in line. Restoring 0, 1, 2 in
        // turn thus rebuilds the list.
        if (element == -1)
            setElements(makeRecord(Redefinition, 0, runCount, true, info->storageInfo, run, &described.getData()),
                        &sync, dist);
        else if (element < 1)
            setElements(makeRecord(Redefinition, 0, std::min(1, runCount), true, info->storageInfo, run,
                                   &described.getData()),
                        &sync, dist);
        else if (element != defCount) {
            const CString& n = getName();
            CConsole::log(n, "Unexpected Element %i (expected %i), param '%s'.", element, defCount,
                          n.convertToASCII().getASCIIPtr());
        } else {
            // An element beyond the description's run takes its first element: with 3 described,
            // element 5 repeats element 0. An empty run gives null, which appendDefaultElement
            // turns into zeros or an empty item.
            const double* value = runCount == 0 ? nullptr
                : run + static_cast<long>(element < runCount ? element : 0) * shape.elementSize;
            appendDefaultElement(value, &described.getData(), sync, dist);
        }
        return;
    }
    // Element -1 resets the whole group. A single element takes the first default, whatever its
    // own index.
    if (element == -1)
        resetGroup(group);
    else if (element >= 0)
        if (const double* def = storage.getDefElement(0))
            setElements(makeRecord(group, element, 1, replacing, shape, def, &storage.getData()), &sync, dist);
}

// Makes sure the parameter has a description and returns whether it now does. One that is already
// defined is left alone; otherwise a definition is sought under the renamed paths.
bool CAudioParam::forceDefined(const CNameRemapPairs& pairs, CAudioParamSync& parentSync, const CAudioParamDist& dist)
{
    CAudioParamSync sync(this, &parentSync);
    if (info != nullptr)
        return true;
    if (const CAudioParamDef* def = findRemappedDef(pairs, getName())) {
        assignParamInfo(def->info, &sync, dist);
        return true;
    }
    return false;
}

// Tries the pairs in order and returns the first definition found, so their order matters. A pair
// whose prefix fits but whose new path has no definition does not end the search.
const CAudioParamDef* CAudioParam::findRemappedDef(const CNameRemapPairs& pairs, const CString& fullName)
{
    if (CObject::SharedObject == nullptr)
        return nullptr;
    for (int i = 0; i < pairs.getCount(); ++i) {
        const CString& prefix = pairs[i].first;
        // The length is compared first, so that the prefix is cut only from a name long enough to
        // hold it.
        if (fullName.getLength() < prefix.getLength() || !(fullName.substr(0, prefix.getLength()) == prefix))
            continue;
        // With the pair "old/" and "new/", the name "old/gain" is looked up as "new/gain".
        const CString path = pairs[i].second + fullName.substr(prefix.getLength());
        if (const auto* def = dynamic_cast<const CAudioParamDef*>(CObject::SharedObject->findObject(path)))
            return def;
    }
    return nullptr;
}

void CAudioParam::markUserPresetName(int group, const void* sender, CAudioParamUndoData* undoData)
{
    CAudioParamSync sync(this, nullptr);
    static const CString User("User");
    // A name that already reads "User" is left alone, so repeated edits add no further changes or
    // undo records.
    if (info == nullptr || info->storageInfo.dataType != CAudioParamStorageInfo::DataTypeString ||
        getStringElement(group, 0, sync) == User)
        return;
    setStringElement(group, 0, User, sender, &sync, CAudioParamDist(undoData, nullptr, false));
}

// Sets the preset names that depend on this parameter to "User" once it has been edited. The
// edit's undo data is passed along, so the change of name is recorded together with the edit.
void CAudioParam::touchPresetName(CAudioParamSync& sync, int group, CAudioParamUndoData* undoData)
{
    // Held for the whole loop, so the list of registries cannot change under the iteration by code
    // that takes the same lock.
    CSyncKeeper keeper(registryLock);
    for (CAudioParamRegistry* registry : registries) {
        CAudioParam* presetName = registry->getPresetNameParam();
        // Registries for which this parameter is not storable keep their preset name. The
        // parameter passes itself as sender, so the change is not attributed to the name
        // parameter.
        if (presetName != nullptr && registry->isParamStorable(sync, false))
            presetName->markUserPresetName(group, this, undoData);
    }
}

} // namespace lumo
