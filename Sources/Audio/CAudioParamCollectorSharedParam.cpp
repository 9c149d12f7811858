/*
 * Keeps one parameter and one store key in step. A change of the key reaches updateParam() through
 * the data listener and is set on the parameter with this binding as sender; a change of the
 * parameter reaches onUpdate(), which files a store write with the change's sync. The sender
 * checks on both sides break the circle. attach() must run before either path, since both use the
 * parameter, store and key it sets.
 */
#include "CAudioParamCollectorSharedParam.h"

#include "CAppData.h"
#include "CAttribute.h"
#include "CAudioParamConverter.h"
#include "CAudioParamInfo.h"
#include "CAudioParamSync.h"
#include "CAudioParamUpdateData.h"

namespace lumo {

namespace {

// A stored 3.0 becomes key 3. The result starts at 0, a key the item table does not hand out for
// new items.
int keyOf(double value)
{
    int key = 0;
    CAttribute::roundToInt(value, key);
    return key;
}

} // namespace

void CAudioParamCollector::CSharedParam::CDataListener::onUpdate(const CUpdateData* data)
{
    if (data->sender != owner && owner != nullptr)
        owner->updateParam();
}

CAudioParamCollector::CSharedParam::~CSharedParam()
{
    // Both connections end before the members are destroyed, because the callbacks use key,
    // defaultText and the parameter pointer.
    dataListener.setUpdateNotifier(nullptr, nullptr);
    setUpdateNotifier(nullptr, nullptr);
}

void CAudioParamCollector::CSharedParam::attach(CAudioParamCollector* collector, const CString& paramName,
                                                CAppData* appData, const CString& dataName)
{
    store = appData;
    key = dataName;
    param = collector->getParam(paramName);
    // Held to the end of attach(), so the default is read and the listener connected under one
    // hold of the parameter's lock; updateParam() nests its own sync inside.
    CAudioParamSync sync(param, nullptr);
    const CAudioParamStorage& storage = param->getStorage();
    const CAudioParamInfo* info = param->getInfo();
    // The default text has to be ready before updateParam(), which falls back on it when the key
    // is empty. Raw data gets no default text.
    if (storage.isDefined() && info != nullptr && storage.getDefaultValueCount() > 0) {
        const double first = storage.getDefaultValues()[0];
        const int dataType = storage.getInfo().dataType;
        if (dataType == CAudioParamStorageInfo::DataTypeReal) {
            if (const CAudioParamConverter* converter = info->getConverter(0))
                defaultText = converter->convertRealToString(*info, 0, first, &storage.getData(), 0);
        } else if (dataType == CAudioParamStorageInfo::DataTypeString)
            defaultText = storage.getData().getString(keyOf(first));
    }
    setUpdateNotifier(collector, param);
    updateParam();
    // The owner is set before the listener joins the store, since an update arriving without an
    // owner is dropped.
    dataListener.setOwner(this);
    dataListener.setUpdateNotifier(store, &key);
}

void CAudioParamCollector::CSharedParam::updateParam()
{
    CAudioParamSync sync(param, nullptr);
    const CAudioParamInfo* info = param->getInfo();
    if (!param->getStorage().isDefined() || info == nullptr)
        return;
    switch (param->getStorage().getInfo().dataType) {
    case CAudioParamStorageInfo::DataTypeReal: {
        const CAudioParamConverter* converter = info->getConverter(0);
        if (converter == nullptr)
            return;
        bool ok = false;
        const double value = converter->convertStringToReal(*info, 0, store->getString(key, defaultText), &ok);
        // Text the converter cannot read leaves the parameter at its current value.
        if (ok)
            param->setSingleElement(value, this, &sync);
        return;
    }
    case CAudioParamStorageInfo::DataTypeString:
        param->setStringElement(0, 0, store->getString(key, defaultText), this, &sync, CAudioParamDist());
        return;
    case CAudioParamStorageInfo::DataTypeRaw: {
        CAppData::CByteBuffer bytes;
        store->getData(key, bytes, RawDataTag, false);
        // With no bytes stored there is nothing to fall back on, so the parameter keeps its
        // current block.
        if (bytes.getCapacity() > 0)
            param->moveRawDataElement(0, 0, bytes, this, &sync, CAudioParamDist());
        return;
    }
    default:
        return;
    }
}

void CAudioParamCollector::CSharedParam::onUpdate(const CUpdateData* data)
{
    const auto* update = static_cast<const CAudioParamUpdateData*>(data);
    if (update->sender == this)
        return;
    const CAudioParamStorage& storage = param->getStorage();
    const CAudioParamInfo* info = param->getInfo();
    // Guards the read of element 0 below: an empty group 0 has no first value.
    if (!storage.isDefined() || info == nullptr || storage.getElementCount(0) < 1)
        return;
    const double first = storage.getGroupValues(0)[0];
    switch (storage.getInfo().dataType) {
    case CAudioParamStorageInfo::DataTypeReal:
        // The text is made now, while the change is being announced, so the later write does not
        // have to read the parameter again.
        if (const CAudioParamConverter* converter = info->getConverter(0))
            update->sync->addStoreWrite(this, store, key,
                                        converter->convertRealToString(*info, 0, first, &storage.getData(), 0));
        return;
    case CAudioParamStorageInfo::DataTypeString:
        update->sync->addStoreWrite(this, store, key, storage.getData().getString(keyOf(first)));
        return;
    case CAudioParamStorageInfo::DataTypeRaw:
        update->sync->addStoreWrite(this, store, key, storage.getData().getRawData(keyOf(first)), RawDataTag);
        return;
    default:
        return;
    }
}

void CAudioParamCollector::CSharedParam::onStoreWriteFailed()
{
    store->noteUntoldWriteFailure();
    // The stored value is set with this binding as sender, so onUpdate() skips it and the refused
    // value is not filed again.
    updateParam();
}

} // namespace lumo
