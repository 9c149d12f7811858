#include "CAudioParamSync.h"

#include "CAppData.h"
#include "CAudioExtParamHostBridge.h"
#include "CAudioParam.h"
#include "CAudioParamRegistry.h"

#include <utility>
#include <vector>

namespace lumo {

struct CAudioParamSync::CStoreWrite {
    CStoreWriter* writer = nullptr;
    CAppData* store = nullptr;
    CString key;
    CString text;
    CAppData::CByteBuffer bytes;
    int tag = 0;
    bool isRaw = false;
};

CAudioParamSync::~CAudioParamSync()
{
    if (parent != nullptr)
        return;
    if (param != nullptr)
        param->getLock().release();
    // After the unlock: a host that answers by changing a parameter finds it free.
    if (!automationItems.isEmpty())
        for (const CAutomationItem& item : *automationItems)
            item.bridge->setAutomationValue(item.index, item.value);
    writeStores();
    renamePrograms();
}

void CAudioParamSync::renamePrograms()
{
    if (programRenames.isEmpty())
        return;
    for (CAudioParamRegistry* registry : *programRenames)
        registry->renameCurrentProgram();
    programRenames->clear();
}

void CAudioParamSync::addProgramRename(CAudioParamRegistry* registry)
{
    CAudioParamSync& outer = parent != nullptr ? *parent : *this;
    if (outer.programRenames.isEmpty())
        outer.programRenames = new CProgramRenameArray;
    if (outer.programRenames->find(registry) < 0)
        outer.programRenames->add(registry);
}

thread_local CAudioParamSync::CStoreWriteArray* CAudioParamSync::batchedWrites = nullptr;

CAudioParamSync::CStoreWriteBatch::CStoreWriteBatch()
{
    if (batchedWrites != nullptr)
        return;
    isOutermost = true;
    batchedWrites = new CStoreWriteArray;
}

CAudioParamSync::CStoreWriteBatch::~CStoreWriteBatch()
{
    if (!isOutermost)
        return;
    // Taken out first: a writer told of a failure changes its parameter again, outside the batch.
    CPtrKeeper<CStoreWriteArray*> writes(batchedWrites);
    batchedWrites = nullptr;
    writeAsOneChange(*writes);
}

void CAudioParamSync::writeStores()
{
    if (storeWrites.isEmpty())
        return;
    // Taken out first: a writer told of a failure changes its parameter again, in a nest of its own.
    CStoreWriteArray writes = *storeWrites;
    storeWrites->clear();
    if (batchedWrites == nullptr) {
        writeAsOneChange(writes);
        return;
    }
    // Held for the batch's end; a later write of the same writer replaces an earlier one.
    for (CStoreWrite* write : writes) {
        bool isReplacing = false;
        for (CStoreWrite*& held : *batchedWrites)
            if (held->writer == write->writer) {
                delete held;
                held = write;
                isReplacing = true;
                break;
            }
        if (!isReplacing)
            batchedWrites->add(write);
    }
}

void CAudioParamSync::writeAsOneChange(CStoreWriteArray& writes)
{
    // The writes of one change are stored whole or not at all (a colour scheme is its name and its
    // colours, two keys): what each key held goes back when a later one is refused.
    const int count = writes.getCount();
    // A key its store refuses before writing goes first: then nothing else of the change is written.
    int refused = -1;
    for (int i = 0; i < count && refused < 0 && count > 1; ++i)
        if (writes[i]->store->isWriteHeldBack(writes[i]->key))
            refused = i;
    if (refused > 0)
        std::swap(writes[0], writes[refused]);
    std::vector<CAppData::CByteBuffer> before(static_cast<size_t>(count));
    if (count > 1)
        for (int i = 0; i < count; ++i) {
            const CStoreWrite& write = *writes[i];
            write.store->getData(write.key, before[static_cast<size_t>(i)],
                                 write.isRaw ? write.tag : CAppData::StringTag, false);
        }
    int failed = -1;
    for (int i = 0; i < count && failed < 0; ++i) {
        CStoreWrite* write = writes[i];
        // The listeners know the writer as the whole object it is part of.
        const void* sender = dynamic_cast<const void*>(write->writer);
        const bool stored = write->isRaw ? write->store->setData(write->key, write->bytes, sender, write->tag)
                                         : write->store->setString(write->key, write->text, sender);
        if (!stored)
            failed = i;
    }
    if (failed >= 0) {
        // The refused write is told first, while its store still knows why.
        writes[failed]->writer->onStoreWriteFailed();
        for (int i = 0; i < failed; ++i) {
            const CStoreWrite& write = *writes[i];
            const CAppData::CByteBuffer& held = before[static_cast<size_t>(i)];
            if (held.getCapacity() > 0)
                write.store->setData(write.key, held, dynamic_cast<const void*>(write.writer),
                                     write.isRaw ? write.tag : CAppData::StringTag);
        }
        for (int i = 0; i < count; ++i)
            if (i != failed)
                writes[i]->writer->onStoreWriteFailed();
    }
    for (CStoreWrite* write : writes)
        delete write;
}

CAudioParamSync::CStoreWrite& CAudioParamSync::findStoreWrite(CStoreWriter* writer)
{
    CAudioParamSync& outer = parent != nullptr ? *parent : *this;
    if (outer.storeWrites.isEmpty())
        outer.storeWrites = new CStoreWriteArray;
    CStoreWriteArray& writes = *outer.storeWrites;
    for (CStoreWrite* write : writes)
        if (write->writer == writer)
            return *write;
    CStoreWrite* write = new CStoreWrite;
    write->writer = writer;
    writes.add(write);
    return *write;
}

void CAudioParamSync::addStoreWrite(CStoreWriter* writer, CAppData* store, const CString& key, const CString& text)
{
    CStoreWrite& write = findStoreWrite(writer);
    write.store = store;
    write.key = key;
    write.text = text;
    write.bytes.freeData();
    write.isRaw = false;
}

void CAudioParamSync::addStoreWrite(CStoreWriter* writer, CAppData* store, const CString& key,
                                    const CBuffer<unsigned char, 48>& bytes, int tag)
{
    CStoreWrite& write = findStoreWrite(writer);
    write.store = store;
    write.key = key;
    write.text = CString();
    write.bytes.copy(bytes);
    write.tag = tag;
    write.isRaw = true;
}

void CAudioParamSync::assign(CAudioParam* target, CAudioParamSync* parentSync)
{
    param = target;
    if (parentSync != nullptr) {
        parent = parentSync->parent != nullptr ? parentSync->parent : parentSync;
        return;
    }
    parent = nullptr;
    if (param != nullptr)
        param->getLock().acquire();
}

void CAudioParamSync::addAutomationItem(CAudioExtParamHostBridge* bridge, int index, double value)
{
    CAudioParamSync& outer = parent != nullptr ? *parent : *this;
    if (outer.automationItems.isEmpty())
        outer.automationItems = new CItemArray;
    CItemArray& items = *outer.automationItems;
    for (int i = items.getCount() - 1; i >= 0; --i)
        if (items[i].bridge == bridge && items[i].index == index) {
            items[i].value = value;
            return;
        }
    items.add(CAutomationItem{ bridge, index, value });
}

const CAudioParamStorage& CAudioParamSync::getStorage() const
{
    return param->getStorage();
}

} // namespace lumo
