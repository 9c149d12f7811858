#include "CAudioParam.h"

#include "CAttribute.h"
#include "CAudioEventList.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamSubscriber.h"
#include "CAudioParamSync.h"
#include "CAudioParamUpdateData.h"
#include "CSyncKeeper.h"

#include <algorithm>
#include <cstring>

namespace lumo {

namespace {

constexpr uint32_t AllGroups = ~0u;

// The update-flag bit of a group. Groups from 32 on have no bit of their own: all are set.
uint32_t groupBit(int group)
{
    return group >= 0 && group < 32 ? 1u << group : AllGroups;
}

// The bits of groups 0 ... count - 1.
uint32_t lowGroups(int count)
{
    return count >= 32 ? AllGroups : (1u << count) - 1u;
}

// ORed in unsigned arithmetic, so that two groups changed in one block both reach the module.
void markGroups(int32_t* flag, uint32_t bits)
{
    *flag = static_cast<int32_t>(static_cast<uint32_t>(*flag) | bits);
}

bool concerns(const CAudioParamSubscriber& s, const CAudioParamChangeData& record)
{
    if (record.group == CAudioParamChangeData::RedefinitionGroup)
        return true;
    const bool groupMatches = s.group == record.group || s.group == -1 ||
        (record.storageInfo.isSingleGroup && record.group == 0);
    if (!groupMatches)
        return false;
    return s.element == -1 || (record.storageInfo.isSingleElement && record.elementOffset == 0) ||
        (s.element >= record.elementOffset &&
         (record.isReplacing || s.element < record.elementOffset + record.elementCount));
}

} // namespace

void CAudioParam::setElements(const CAudioParamChangeData& record, CAudioParamSync* parentSync,
                              const CAudioParamDist& dist)
{
    if (!CAudioParamStorage::isRecordInRange(record))
        return;
    CAudioParamSync sync(this, parentSync);
    if (setElementsWithGap(record, sync, dist))
        return;

    storage.setElements(record);

    if (dist.eventList != nullptr)
        dist.eventList->append(new CAudioEvent(this, record));
    else if (collector != nullptr)
        collector->addEvent(this, record, dist.applyDirect);

    if (collector != nullptr) {
        CAudioParamUpdateData update;
        update.sender = record.sender;
        update.filter = collector->getFilter(this);
        update.param = this;
        update.record = &record;
        update.sync = &sync;
        update.dist = &dist;
        collector->sendUpdate(&update);
    }
}

bool CAudioParam::setElementsWithGap(const CAudioParamChangeData& record, CAudioParamSync& sync,
                                     const CAudioParamDist& dist)
{
    // The defaults only fill a record of the storage's own shape; another shape goes on as it is
    // (the values ignore it), rather than read defaults of another element size.
    if (record.group == CAudioParamChangeData::RedefinitionGroup || !storage.isDefined() ||
        !(record.storageInfo == storage.getInfo()))
        return false;
    const int have = storage.getElementCount(record.group);
    if (record.elementOffset <= have)
        return false;

    const CAudioParamStorageInfo& shape = record.storageInfo;
    const int size = shape.elementSize;
    const int gap = record.elementOffset - have;
    CAudioParamChangeData extended = record;
    extended.elementOffset = have;
    extended.elementCount = gap + record.elementCount;
    CBuffer<double, 64> values;
    values.allocinit(extended.elementCount * size);
    double* out = values.getPtr();
    CAudioParamData items;
    if (shape.hasItems() && record.data != nullptr)
        items.assign(*record.data);
    for (int i = 0; i < gap; ++i) {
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
    if (record.elementCount > 0)
        std::memcpy(out + static_cast<long>(gap) * size, record.values,
                    sizeof(double) * static_cast<size_t>(record.elementCount) * size);
    extended.values = out;
    if (shape.hasItems())
        extended.data = &items;
    setElements(extended, &sync, dist);
    return true;
}

void CAudioParam::setSingleElement(double value, const void* sender, CAudioParamSync* parentSync)
{
    CAudioParamSync sync(this, parentSync);
    const CAudioParamStorageInfo& shape = storage.getInfo();
    // One double is all the record carries: a larger element would be read past it.
    if (!storage.isDefined() || shape.dataType != CAudioParamStorageInfo::DataTypeReal || shape.elementSize != 1)
        return;
    CAudioParamChangeData record;
    record.group = 0;
    record.elementOffset = 0;
    record.elementCount = 1;
    record.isReplacing = true;
    record.sender = sender != nullptr ? sender : this;
    record.storageInfo = shape;
    record.values = &value;
    record.data = &storage.getData();
    setElements(record, &sync, CAudioParamDist());
}

void CAudioParam::setStringElement(int group, int element, const CString& text, const void* sender,
                                   CAudioParamSync* sync, const CAudioParamDist& dist)
{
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

void CAudioParam::setItemElement(int group, int element, int dataType, const double& key, const CAudioParamData& items,
                                 const void* sender, CAudioParamSync* parentSync, const CAudioParamDist& dist)
{
    CAudioParamSync sync(this, parentSync);
    if (info == nullptr || info->storageInfo.dataType != dataType)
        return;
    CAudioParamChangeData record;
    record.group = group;
    record.elementOffset = element;
    record.elementCount = 1;
    record.isReplacing = false;
    record.sender = sender != nullptr ? sender : this;
    record.storageInfo = info->storageInfo;
    record.values = &key;
    record.data = &items;
    setElements(record, &sync, dist);
}

CString CAudioParam::getStringElement(int group, int element, CAudioParamSync&) const
{
    if (!storage.isDefined() || storage.getInfo().dataType != CAudioParamStorageInfo::DataTypeString)
        return CString();
    int key = 0;
    CAttribute::roundToInt(storage.getElementValue(group, element, 0.0), key);
    return storage.getData().getString(key);
}

void CAudioParam::assignParamInfo(const CAudioParamInfo& description, CAudioParamSync* parentSync,
                                  const CAudioParamDist& dist)
{
    CAudioParamSync sync(this, parentSync);
    if (info != nullptr && info->fullName == description.fullName && info->storageInfo == description.storageInfo)
        return;
    info = &description;
    const CAudioParamStorage& defaults = description.defaultValues;
    const CAudioParamDist noUndo(nullptr, dist.eventList, dist.applyDirect);
    for (int g = 0; g < defaults.getGroupCount(); ++g) {
        CAudioParamChangeData record;
        record.group = g == 0 ? CAudioParamChangeData::RedefinitionGroup : g;
        record.elementOffset = 0;
        record.elementCount = defaults.getElementCount(g);
        record.isReplacing = true;
        record.sender = this;
        record.storageInfo = description.storageInfo;
        record.values = defaults.getGroupValues(g);
        record.data = &defaults.getData();
        setElements(record, &sync, noUndo);
        defaultStorage.setElements(record);
    }
}

CAudioParamSubscriber* CAudioParam::registerSubscriber(const CAudioParamStorage*& storageRef, bool* changedFlag,
                                                       int32_t* updateFlag, int group, int element)
{
    if (collector == nullptr)
        return nullptr;
    CSyncKeeper keeper(collector->getSubscriberSync());
    CAudioParamSubscriber* subscriber = collector->takeSubscriber();
    if (subscriber == nullptr)
        return nullptr;
    *subscriber = CAudioParamSubscriber{ this, changedFlag, updateFlag, group, element, lastSubscriber, nullptr, nullptr };
    if (lastSubscriber != nullptr)
        lastSubscriber->next = subscriber;
    else
        firstSubscriber = subscriber;
    lastSubscriber = subscriber;

    const int groups = audioStorage.getGroupCount();
    uint32_t bits = 0;
    if (audioStorage.isDefined())
        bits = group == -1 ? lowGroups(groups) : (group >= 0 && group < groups ? groupBit(group) : 0);
    *updateFlag = static_cast<int32_t>(bits);
    storageRef = &audioStorage;
    return subscriber;
}

void CAudioParam::unregisterSubscriber(CAudioParamSubscriber* subscriber)
{
    if (subscriber == nullptr || collector == nullptr)
        return;
    CSyncKeeper keeper(collector->getSubscriberSync());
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
    const uint32_t bits = record.group == CAudioParamChangeData::RedefinitionGroup ? AllGroups : groupBit(record.group);
    for (const CAudioParamSubscriber* s = firstSubscriber; s != nullptr; s = s->next)
        if (concerns(*s, record)) {
            *s->changedFlag = true;
            markGroups(s->updateFlag, bits);
        }
}

void CAudioParam::applyAudioChange(const CAudioParamChangeData& record)
{
    audioStorage.setElements(record);
    setSubsUpdateFlags(record);
}

void CAudioParam::bindCollector(CAudioParamCollector* owner, const CString* fullName)
{
    collector = owner;
    name = fullName;
}

} // namespace lumo
