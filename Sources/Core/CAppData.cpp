#include "CAppData.h"
#include "StaticInitOrder.h"

#include "CAppDataGlobal.h"
#include "CAppDataGroup.h"
#include "CAppDataLocal.h"
#include "CConsole.h"
#include "CErrorCodeInfo.h"
#include "CFileReader.h"
#include "COutputStream.h"
#include "CMemoryReader.h"
#include "CResourceReader.h"
#include "CSyncKeeper.h"
#include "CSystem.h"
#include "CUpdateData.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "PreferencesFolders.h"

#include <atomic>
#include <cstring>
#include <string>
#include <unistd.h>

LUMO_SOURCE_FILE("Sources/Core/CAppData")

namespace lumo {

// After the notifier registry and the resource list, in the order global, group, local; the
// identity strings they are made from are built earlier still.
LUMO_STATIC_ORDER(LUMO_ORDER_APP_DATA) CAppDataGlobal AppDataGlobal(CSystem::AppVendor.getASCIIPtr(),
                                                                 CSystem::AppGroup.getASCIIPtr());
LUMO_STATIC_ORDER(LUMO_ORDER_APP_DATA) CAppDataGroup AppDataGroup(CSystem::AppVendor.getASCIIPtr(),
                                                               CSystem::AppGroup.getASCIIPtr());
LUMO_STATIC_ORDER(LUMO_ORDER_APP_DATA) CAppDataLocal AppDataLocal(CSystem::AppVendor.getASCIIPtr(),
                                                               CSystem::AppGroup.getASCIIPtr(),
                                                               CSystem::AppName.getASCIIPtr());

namespace {

// Storage of the same length is written over rather than given back and taken again.
void copyInto(CAppData::CByteBuffer& out, const CAppData::CByteBuffer& data)
{
    if (out.getPtr() != nullptr && out.getCapacity() == data.getCapacity() && data.getCapacity() > 0) {
        std::memcpy(out.getPtr(), data.getPtr(), static_cast<size_t>(data.getCapacity()));
        return;
    }
    out.freeData();
    if (data.getCapacity() > 0)
        out.copy(data);
}

} // namespace

CAppData::CAppData(const CString& subFolder, const CString& moduleSubFolder, const CString& resourcePrefix,
                   const CString& altSubFolder)
    : subFolder(subFolder), moduleSubFolder(moduleSubFolder), resourcePrefix(resourcePrefix), altSubFolder(altSubFolder)
{
}

CAppData::~CAppData() = default;

void CAppData::reset()
{
    CSyncKeeper keeper(sync);
    userFolder = CString();
    localFolder = CString();
    altFolder = CString();
    isBaseAssigned = false;
    isFolderTested = false;
    isFolderUsable = false;
    items.clear();
}

bool CAppData::isKeyAllowed(const CString& key)
{
    return !key.isEmpty() && key.findChar('/') < 0 && key.findChar('\\') < 0 && key.find("..") < 0;
}

long CAppData::getFilter(const void* key)
{
    CSyncKeeper keeper(sync);
    return getFilterNoSync(*static_cast<const CString*>(key));
}

long CAppData::getFilterNoSync(const CString& key)
{
    auto* node = filters.findNode(key);
    if (node == nullptr) {
        node = filters.insertNode(key);
        node->value = ++lastFilterId;
    }
    return node->value;
}

bool CAppData::assignBaseFolder()
{
    std::string user, local;
    if (!PreferencesFolders::userFolder(user))
        return false;
    const CString userBase = CSystem::convertPathToString(user.c_str());
    if (!altSubFolder.isEmpty())
        altFolder = userBase + "/" + altSubFolder;
    userFolder = userBase + "/" + subFolder;
    localFolder = CString();
    if (PreferencesFolders::localFolder(local))
        localFolder = CSystem::convertPathToString(local.c_str()) + "/" + subFolder;
    return true;
}

void CAppData::assignBaseOnce()
{
    if (isBaseAssigned)
        return;
    isBaseAssigned = true;
    if (!assignBaseFolder()) {
        isFolderTested = true;
        isFolderUsable = false;
    }
}

int CAppData::readFromSources(const CString& key, CByteBuffer& out, int tag, int maxLength)
{
    CFileReader file;
    CResourceReader resource;
    CInputStream* source = nullptr;

    const CString* folders[3] = {&userFolder, &localFolder, &altFolder};
    for (const CString* folder : folders) {
        if (folder->isEmpty())
            continue;
        if (isError(file.open(*folder + key, false)))
            continue;
        source = &file;
        break;
    }
    if (source == nullptr && !CSystem::AppModulePath.isEmpty() &&
        !isError(file.open(CSystem::AppModulePath + moduleSubFolder + key, false)))
        source = &file;
    if (source == nullptr && !isError(resource.open(resourcePrefix + key)))
        source = &resource;
    if (source == nullptr)
        return 0;
    return isError(source->readCompressedData(out, tag, maxLength)) ? -1 : 1;
}

void CAppData::getData(const CString& key, CByteBuffer& out, int tag, bool forceReload, int maxLength)
{
    out.freeData();
    if (!isKeyAllowed(key))
        return;
    CSyncKeeper keeper(sync);
    assignBaseOnce();
    if (isFolderTested && !isFolderUsable)
        return;

    const long id = getFilterNoSync(key);
    auto* cached = items.findNode(id);
    // What the cache holds came within another reader's bound, perhaps a wider one.
    const bool cachedFits = cached != nullptr && cached->value.id == tag && cached->value.data.getCapacity() <= maxLength;
    if (cached != nullptr && !forceReload) {
        if (cachedFits)
            copyInto(out, cached->value.data);
        return;
    }

    // A key read again mostly holds what it held: its length is the room the block is inflated
    // into, so that it neither grows by steps nor is copied on the way.
    if (cachedFits && cached->value.data.getCapacity() > 0)
        out.allocinit(cached->value.data.getCapacity());
    if (readFromSources(key, out, tag, maxLength) <= 0) {
        // Nothing readable on disk: what the cache holds for this tag, if anything.
        out.freeData();
        if (cachedFits)
            copyInto(out, cached->value.data);
        return;
    }
    CItemData& item = items[id];
    item.id = tag;
    copyInto(item.data, out);
}

bool CAppData::writeUserFile(const CString& key, const CByteBuffer& data, int tag)
{
    const long error =
        replacer.replace(userFolder + key, [&](COutputStream& out) { return out.writeCompressedData(data, tag); });
    if (error == 0)
        return true;
    CConsole::log(getFullName(), "Application data '%s' could not be stored.", key.convertToASCII().getASCIIPtr());
    CErrorCodeInfo::fromHandle(error)->echoLines();
    isError(error);
    return false;
}

void CAppData::setData(const CString& key, const CByteBuffer& data, const void* sender, int tag)
{
    if (!isKeyAllowed(key))
        return;
    long id;
    {
        CSyncKeeper keeper(sync);
        assignBaseOnce();
        if (!isFolderTested) {
            isFolderTested = true;
            isFolderUsable = CSystem::createFolder(userFolder);
        }
        if (!isFolderUsable)
            return;
        id = getFilterNoSync(key);
        CItemData& item = items[id];
        item.id = tag;
        copyInto(item.data, data);
        if (!writeUserFile(key, data, tag))
            return;
    }
    CUpdateData update;
    update.sender = sender;
    update.filter = id;
    sendUpdate(&update);
}

CString CAppData::moveAside(const CString& key)
{
    if (!isKeyAllowed(key))
        return CString();
    CSyncKeeper keeper(sync);
    assignBaseOnce();
    if (userFolder.isEmpty())
        return CString();
    // What was read from the file is what is being set aside: it must not come back from the
    // cache.
    items.erase(getFilterNoSync(key));
    const CString from = userFolder + key;
    const CString to = from + DamagedSuffix;
    if (!CSystem::renameFile(from, to))
        return CString();
    return to;
}

CString CAppData::getString(const CString& key, const CString& defaultValue)
{
    CByteBuffer block;
    getData(key, block, StringTag, false);
    if (block.getCapacity() == 0)
        return defaultValue;
    CMemoryReader reader(block);
    CString text;
    if (isError(reader.readString(text)))
        return CString();
    return text;
}

void CAppData::setString(const CString& key, const CString& value, const void* sender)
{
    CWriteSeqBuffer writer(256);
    if (isError(writer.writeString(value)))
        return;
    CByteBuffer block;
    writer.moveToBuffer(block);
    setData(key, block, sender, StringTag);
}

} // namespace lumo
