#include "CAppData.h"

#include "StaticInitOrder.h"

#include "CAppDataGlobal.h"
#include "CAppDataGroup.h"
#include "CAppDataLocal.h"
#include "CCompressedBlockReader.h"
#include "CConsole.h"
#include "CErrorCodeInfo.h"
#include "CFileReader.h"
#include "COutputStream.h"
#include "COutputZipStream.h"
#include "CMemoryReader.h"
#include "CResourceReader.h"
#include "CSyncKeeper.h"
#include "CSystem.h"
#include "CUTF8Text.h"
#include "CUpdateData.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "FileErrors.h"
#include "FileFailureText.h"
#include "LittleEndian.h"
#include "PreferencesFolders.h"
#include "RegularFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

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

// Passes bytes on and counts them: a block's head states its length before its bytes come.
class CCountingOutput : public COutputStream {
public:
    explicit CCountingOutput(COutputStream& target) : target(target) {}

    long write(const void* data, int count) override
    {
        if (const long error = target.write(data, count))
            return error;
        written += count > 0 ? count : 0;
        return 0;
    }

    long long written = 0;

private:
    COutputStream& target;
};

// One compressed block as writeCompressedData writes it, of the length bytes produce writes.
long writeProducedBlock(COutputStream& out, int length, int tag, const CFileReplacer::Content& produce)
{
    unsigned char head[12];
    storeLE32(head, static_cast<uint32_t>(tag));
    storeLE32(head + 4, static_cast<uint32_t>(length));
    storeLE32(head + 8, static_cast<uint32_t>(adler32(1, head + 4, 4)));
    if (const long error = out.write(head, sizeof head))
        return error;
    COutputZipStream zip;
    CCountingOutput counted(zip);
    long error = zip.open(&out, Z_DEFAULT_COMPRESSION);
    if (error == 0)
        error = produce(counted);
    if (error == 0 && counted.written != length)
        error = LUMO_ERROR(0, CString(),
                           "@lumostr_CAppData_setData_Length A block stated as %1 bytes came out as %2 bytes.",
                           CString::itos(length), CString::itos(counted.written));
    if (error == 0)
        return zip.close();
    // The block is broken already; finishing the zlib stream would only add to the failure.
    isError(zip.close());
    return error;
}

// A key's file, opened and read keeping the error the system gave, so that a file that is there and
// cannot be opened or read is told apart from no file and from damaged bytes.
class CKeyFileReader : public CFileReader {
public:
    // 0 when open; else errno (ENOENT or ENOTDIR: nothing there), with why in words.
    int openKeyFile(const CString& fileName, CString& why)
    {
        if (isError(prepareOpen(fileName, false)))
            return EINVAL;
        CBuffer<unsigned char, 48> path;
        fileName.convertToUTF8Path(path);
        const char* pathText = reinterpret_cast<const char*>(path.getPtr());
        const RegularFileOpen opened = openRegularFile(pathText, O_RDONLY);
        if (opened.notRegular) {
            const PathKind kind = pathKindOf(pathText, true);
            why = CString(pathKindOf(pathText) == PathKind::Link ? "it leads to " : "it is ") + pathKindName(kind) +
                  ", not a regular file";
            return EISDIR;
        }
        if (opened.descriptor < 0) {
            why = fileOpenErrorText(fileName, opened.error);
            return opened.error != 0 ? opened.error : EIO;
        }
        descriptor = opened.descriptor;
        return 0;
    }

    long read(void* data, int count) override
    {
        int total = 0;
        while (total < count) {
            int n = count - total;
            if (const long error = readStreamed(static_cast<unsigned char*>(data) + total, n))
                return LUMO_ERROR_PASS(error, getFullName());
            if (n == 0)
                return LUMO_ERROR(0, getFullName(),
                                  "@lumostr_CAppData_read_End Unable to read from file '%1' (required %2 bytes, read "
                                  "%3 bytes).",
                                  name, fileerrors::decimal(count), fileerrors::decimal(total));
            total += n;
        }
        return 0;
    }

    long readStreamed(void* data, int& count) override
    {
        if (count <= 0)
            return 0;
        ssize_t n;
        do
            n = ::read(descriptor, data, static_cast<size_t>(count));
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            systemError = errno;
            return LUMO_ERROR(0, getFullName(), "@lumostr_CAppData_read_Error Error reading from file '%1' (error %2).",
                              name, fileerrors::decimal(systemError));
        }
        count = static_cast<int>(n);
        return 0;
    }

    // The error of a read that failed (not of bytes that ended early), 0 when none did.
    int systemError = 0;
};

// Nanoseconds of a file time.
long long nanosecondsOf(const struct timespec& time)
{
    return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

CAppData::CFileStamp stampOfInfo(const struct stat& info)
{
    CAppData::CFileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<unsigned long long>(info.st_dev);
    stamp.inode = static_cast<unsigned long long>(info.st_ino);
    stamp.size = static_cast<long long>(info.st_size);
    stamp.modified = nanosecondsOf(info.st_mtim);
    stamp.changed = nanosecondsOf(info.st_ctim);
    stamp.mode = static_cast<unsigned>(info.st_mode);
    stamp.owner = static_cast<unsigned>(info.st_uid);
    stamp.group = static_cast<unsigned>(info.st_gid);
    return stamp;
}

// The file a write made, held open across the rename that gives it the key's name: held, its
// inode is the one stamped whatever takes the name meanwhile, and its number cannot be given to
// another file.
class CHeldFile {
public:
    CHeldFile() = default;
    CHeldFile(const CHeldFile&) = delete;
    CHeldFile& operator=(const CHeldFile&) = delete;
    ~CHeldFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }

    void hold(const CString& file)
    {
        CAppData::CByteBuffer path;
        file.convertToUTF8Path(path);
        descriptor = ::open(reinterpret_cast<const char*>(path.getPtr()), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat info {};
        if (descriptor >= 0 && ::fstat(descriptor, &info) == 0)
            before = stampOfInfo(info);
    }

    // The file as the rename left it: what the rename changes is its change time alone.
    CAppData::CFileStamp stampAfterRename() const
    {
        struct stat info {};
        if (descriptor < 0 || !before.exists || ::fstat(descriptor, &info) != 0)
            return CAppData::CFileStamp::unknown();
        CAppData::CFileStamp after = stampOfInfo(info);
        CAppData::CFileStamp asBefore = after;
        asBefore.changed = before.changed;
        return asBefore == before ? after : CAppData::CFileStamp::unknown();
    }

private:
    int descriptor = -1;
    CAppData::CFileStamp before;
};

// What a log line adds of a check's reason for refusing a block.
CString because(const CString& reason)
{
    return reason.isEmpty() ? CString() : " (" + reason + ")";
}

} // namespace

CAppData::CAppData(const CString& subFolder, const CString& moduleSubFolder, const CString& resourcePrefix,
                   const CString& altSubFolder)
    : subFolder(subFolder), moduleSubFolder(moduleSubFolder), resourcePrefix(resourcePrefix), altSubFolder(altSubFolder)
{
    // A key's file is the store's alone: whatever else stands in its place is the user's.
    replacer.setRefusesSpecialFiles(true);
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
    setAsideNotices.clear();
    isUntoldWriteFailure = false;
    untoldRefusedTarget = CRefusedTarget();
    refusedTarget = CRefusedTarget();
    damagedInPlace.clear();
    setAsideFailures.clear();
    unreadable.clear();
    stamps.clear();
    writtenBlocks.clear();
    rooms.clear();
    walks.clear();
    sameReadings.clear();
    cachedStamps.clear();
}

bool CAppData::isKeyAllowed(const CString& key)
{
    return !key.isEmpty() && key.findChar('/') < 0 && key.findChar('\\') < 0 && key.find("..") < 0;
}

CString CAppData::getUserFile(const CString& key)
{
    if (!isKeyAllowed(key))
        return CString();
    CSyncKeeper keeper(sync);
    assignBaseOnce();
    return userFolder.isEmpty() ? CString() : userFolder + key;
}

bool CAppData::isUserFileMissing(const CString& key)
{
    const CString file = getUserFile(key);
    if (file.isEmpty())
        return false;
    CByteBuffer path;
    file.convertToUTF8Path(path);
    // The name itself: a link that leads nowhere is something there, refused as no plain file.
    struct stat info {};
    if (::lstat(reinterpret_cast<const char*>(path.getPtr()), &info) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR;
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

int CAppData::readFromSources(const CString& key, CByteBuffer& out, int tag, int maxLength, CString& path,
                              const CBlockCheck* check, CString& reason, bool walk)
{
    CKeyFileReader file;
    CResourceReader resource;
    CInputStream* source = nullptr;
    // Only a file that is not there lets the next source stand in: a file there that this account
    // cannot open is the user's data all the same.
    const auto opens = [&](const CString& candidate) {
        path = candidate;
        const int error = file.openKeyFile(candidate, reason);
        if (error == ENOENT || error == ENOTDIR) {
            reason = CString();
            return 0;
        }
        return error == 0 ? 1 : -2;
    };
    const CString* folders[3] = {&userFolder, &localFolder, &altFolder};
    for (const CString* folder : folders) {
        if (folder->isEmpty())
            continue;
        const int opened = opens(*folder + key);
        if (opened < 0)
            return opened;
        if (opened > 0) {
            source = &file;
            break;
        }
    }
    if (source == nullptr && !CSystem::AppModulePath.isEmpty()) {
        const int opened = opens(CSystem::AppModulePath + moduleSubFolder + key);
        if (opened < 0)
            return opened;
        if (opened > 0)
            source = &file;
    }
    if (source == nullptr) {
        path = CString();
        if (!isError(resource.open(resourcePrefix + key)))
            source = &resource;
    }
    if (source == nullptr)
        return 0;
    if (walk && source == &file && out.getPtr() == nullptr) {
        // Inflated once to learn its length, holding a window of it, then read from the start.
        CCompressedBlockReader walked;
        long long length = 0;
        long walkError = walked.open(file, tag, maxLength);
        if (walkError == 0)
            walkError = walked.getSize(length);
        if (walkError == 0)
            walkError = walked.skip(static_cast<int>(length));
        if (walkError == 0)
            walkError = walked.finish();
        const bool isWhole = !isError(walkError);
        if (file.systemError == 0 && isError(file.setPosition(0)))
            file.systemError = EIO;
        if (file.systemError != 0) {
            reason = fileOpenErrorText(path, file.systemError == EIO ? EIO : file.systemError);
            return -2;
        }
        if (isWhole && length > 0 && length <= maxLength)
            out.allocinit(static_cast<int>(length));
    }
    long error;
    if (check == nullptr) {
        error = source->readCompressedData(out, tag, maxLength);
    } else {
        const auto checkBlock = [&](CInputStream& block) { return (*check)(block, reason); };
        error = source->readCompressedData(out, tag, maxLength, checkBlock);
    }
    if (error == 0)
        return 1;
    // The disk failed to give the bytes: they are not known to be damaged.
    if (source == &file && file.systemError != 0) {
        isError(error);
        reason = fileOpenErrorText(path, file.systemError == EIO ? EIO : file.systemError);
        return -2;
    }
    isError(error);
    return -1;
}

CString CAppData::setAsideLocked(const CString& key, long id, const CString& reason)
{
    const CString from = userFolder + key;
    CString to = from + DamagedSuffix;
    bool moved = false;
    int failure = 0;
    bool isEveryNameTaken = false;
    for (int copy = 2; !moved; ++copy) {
        errno = 0;
        moved = CSystem::renameFileNoReplace(from, to);
        failure = moved ? 0 : errno;
        if (moved || !CSystem::isFileNameExists(from))
            break;
        // Any other failure than a name taken would fail for every name.
        if (failure != EEXIST && CSystem::isFileNameExists(to) == false)
            break;
        if (copy > MaxDamagedCopies) {
            isEveryNameTaken = true;
            break;
        }
        to = from + DamagedSuffix + "-" + CString::itos(copy);
    }
    if (!moved) {
        const CString why = isEveryNameTaken
                                ? "the names its copies are kept under, '" + key + DamagedSuffix + "' to '" + key +
                                      DamagedSuffix + "-" + CString::itos(MaxDamagedCopies) + "', are all taken"
                                : failure == EROFS ? CString("its disk is read-only")
                                : failure == EACCES || failure == EPERM
                                    ? CString("this account may not write in its folder")
                                    : "the system refused to rename it (" +
                                          CString(std::strerror(failure != 0 ? failure : EIO)) + ")";
        setAsideFailures[id] = why;
        return CString();
    }
    setAsideFailures.erase(id);
    damagedInPlace.erase(id);
    setAsideNotices[id] = CSetAside{ to, reason };
    CConsole::log(getFullName(), "Application data '%s' could not be read%s; it was kept as '%s'.",
                  CUTF8Text(key).get(), CUTF8Text(because(reason)).get(), CUTF8Text(to).get());
    return to;
}

CString CAppData::keepDamaged(const CString& key, long id, const CString& path, const CString& reason)
{
    const bool isUserFile = !path.isEmpty() && path.compare(userFolder + key) == 0;
    if (isUserFile) {
        const CString kept = setAsideLocked(key, id, reason);
        if (!kept.isEmpty())
            return kept;
    }
    // Logged once per file: a key read again finds the same damage.
    auto* known = damagedInPlace.findNode(id);
    if (known != nullptr && known->value.compare(path) == 0)
        return CString();
    damagedInPlace[id] = path;
    const CString where = path.isEmpty() ? resourcePrefix + key : path;
    if (isUserFile) {
        const auto* failure = setAsideFailures.findNode(id);
        const CString why = failure != nullptr ? ": " + failure->value : CString();
        CConsole::log(getFullName(),
                      "Application data '%s' could not be read%s and '%s' could not be set aside%s; it is not written "
                      "until it can be.",
                      CUTF8Text(key).get(), CUTF8Text(because(reason)).get(),
                      CUTF8Text(where).get(), CUTF8Text(why).get());
    }
    else
        CConsole::log(getFullName(), "Application data '%s' could not be read from '%s'%s; that file is left as it is.",
                      CUTF8Text(key).get(), CUTF8Text(where).get(),
                      CUTF8Text(because(reason)).get());
    return CString();
}

bool CAppData::isHeldBack(const CString& key, long id)
{
    auto* known = damagedInPlace.findNode(id);
    const CString userFile = userFolder + key;
    if (known == nullptr || known->value.compare(userFile) != 0)
        return false;
    if (!CSystem::isFileNameExists(userFile)) {
        damagedInPlace.erase(id);
        return false;
    }
    if (!setAsideLocked(key, id).isEmpty())
        return false;
    const auto* failure = setAsideFailures.findNode(id);
    const CString why = failure != nullptr ? failure->value : CString("the system refused to rename it");
    // Named for what stops it: the copies' names, the disk, the folder's permission.
    const bool isEveryNameTaken = failure != nullptr && failure->value.find("are all taken") >= 0;
    refusedTarget = CRefusedTarget{userFolder, CString(),
                                   "Its stored file '" + key + "' could not be read and could not be set aside: " + why +
                                       (isEveryNameTaken ? CString(". Move some of them away from this folder")
                                                         : CString(". Nothing is written over it; it is in"))};
    CConsole::log(getFullName(), "Application data '%s' was not stored: '%s' could not be read and could not be set "
                  "aside (%s).", CUTF8Text(key).get(), CUTF8Text(userFile).get(),
                  CUTF8Text(why).get());
    return true;
}

bool CAppData::isUnreadHeldBack(const CString& key, long id)
{
    auto* known = unreadable.findNode(id);
    const CString userFile = userFolder + key;
    if (known == nullptr || known->value.file.compare(userFile) != 0)
        return false;
    // A file removed since lets the write make a new one; one that cannot even be looked at is
    // still there as far as anyone can tell.
    CByteBuffer path;
    userFile.convertToUTF8Path(path);
    struct stat info {};
    if (::lstat(reinterpret_cast<const char*>(path.getPtr()), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        unreadable.erase(id);
        return false;
    }
    // What is no regular file is refused by the write itself, which names what stands there.
    if (!isReplaceablePathKind(pathKindOf(reinterpret_cast<const char*>(path.getPtr()))))
        return false;
    refusedTarget = CRefusedTarget{userFile, CString(),
                                   "Its stored file could not be read (" + known->value.why +
                                       "), and nothing is written over it until it can be",
                                   true};
    CConsole::log(getFullName(), "Application data '%s' was not stored: '%s' could not be read (%s), and nothing is "
                  "written over it until it can be.", CUTF8Text(key).get(),
                  CUTF8Text(userFile).get(), CUTF8Text(known->value.why).get());
    return true;
}

CAppData::EDataState CAppData::getData(const CString& key, CByteBuffer& out, int tag, bool forceReload,
                                       int maxLength)
{
    CSharedBlock block;
    const EDataState state = getShared(key, block, tag, forceReload, maxLength);
    if (block != nullptr)
        copyInto(out, *block);
    else
        out.freeData();
    return state;
}

CAppData::EDataState CAppData::getShared(const CString& key, CSharedBlock& out, int tag, bool forceReload,
                                         int maxLength)
{
    return getShared(key, out, tag, forceReload, maxLength, nullptr);
}

CAppData::EDataState CAppData::getShared(const CString& key, CSharedBlock& out, int tag, bool forceReload,
                                         int maxLength, const CBlockCheck& check)
{
    return getShared(key, out, tag, forceReload, maxLength, &check);
}

CAppData::EDataState CAppData::getShared(const CString& key, CSharedBlock& out, int tag, bool forceReload,
                                         int maxLength, const CBlockCheck* check)
{
    out.reset();
    if (!isKeyAllowed(key))
        return EDataState::Absent;
    CSyncKeeper keeper(sync);
    assignBaseOnce();
    if (isFolderTested && !isFolderUsable)
        return EDataState::Absent;

    const long id = getFilterNoSync(key);
    auto* cached = items.findNode(id);
    // What the cache holds came within another reader's bound, perhaps a wider one.
    const bool cachedFits = cached != nullptr && cached->value.id == tag && cached->value.data != nullptr &&
                            cached->value.data->getCapacity() <= maxLength;
    // A file that could not be read is tried again by every read until one reads it whole.
    if (unreadable.findNode(id) != nullptr)
        forceReload = true;
    if (cached != nullptr && !forceReload) {
        if (!cachedFits)
            return EDataState::Absent;
        out = cached->value.data;
        return EDataState::Read;
    }

    // Taken before the read: a file replaced meanwhile shows as changed at the next check, which
    // costs one read more, never an edit lost.
    const CFileStamp onDisk = stampOf(key);
    // A file read again as it was holds what every earlier reading of it holds.
    const bool isSameFile = isCachedFile(id, onDisk);
    if (!isSameFile)
        sameReadings.erase(id);
    stamps[id] = onDisk;
    auto fresh = std::make_shared<CByteBuffer>();
    // A key read again mostly holds what it held: its length is the room the block is inflated
    // into, so that it does not grow by steps (each one a copy). So does the file this store
    // wrote, while it is still there.
    const auto* written = writtenBlocks.findNode(id);
    const auto* room = rooms.findNode(id);
    if (cachedFits && cached->value.data->getCapacity() > 0)
        fresh->allocinit(cached->value.data->getCapacity());
    else if (written != nullptr && written->value.file.exists && written->value.file == onDisk &&
             written->value.length > 0 && written->value.length <= maxLength)
        fresh->allocinit(written->value.length);
    else if (room != nullptr && room->value <= maxLength)
        fresh->allocinit(room->value);
    rooms.erase(id);
    const bool walk = walks.findNode(id) != nullptr;
    walks.erase(id);
    CString path;
    CString reason;
    const int found = readFromSources(key, *fresh, tag, maxLength, path, check, reason, walk);
    if (found <= 0) {
        // Nothing readable on disk: what the cache holds for this tag, if anything.
        fresh.reset();
        sameReadings.erase(id);
        const bool hasCached = cachedFits;
        if (hasCached)
            out = cached->value.data;
        if (found == 0) {
            damagedInPlace.erase(id);
            unreadable.erase(id);
            return hasCached ? EDataState::Read : EDataState::Absent;
        }
        if (found == -2) {
            // Logged once per file and cause: every read tries it again.
            const auto* known = unreadable.findNode(id);
            const bool isKnown =
                known != nullptr && known->value.file.compare(path) == 0 && known->value.why.compare(reason) == 0;
            if (!isKnown)
                CConsole::log(getFullName(), "Application data '%s' could not be read from '%s' (%s); it is left as it "
                              "is and nothing is written over it.", CUTF8Text(key).get(),
                              CUTF8Text(path).get(), CUTF8Text(reason).get());
            // Named to the user once for this file and cause, whichever reader met it first.
            const bool isTold = isKnown && known->value.isTold;
            unreadable[id] = CUnreadable{path, reason, isTold};
            return EDataState::Unreadable;
        }
        unreadable.erase(id);
        keepDamaged(key, id, path, reason);
        return EDataState::Damaged;
    }
    damagedInPlace.erase(id);
    unreadable.erase(id);
    CItemData& item = items[id];
    if (isSameFile && item.id == tag && item.data != nullptr)
        keepSameReading(id, item.data);
    item.id = tag;
    item.data = std::move(fresh);
    cachedStamps[id] = onDisk;
    out = item.data;
    return EDataState::Read;
}

bool CAppData::writeUserFile(const CString& key, const CFileReplacer::Content& write, CFileStamp& stamp)
{
    const CString file = userFolder + key;
    CByteBuffer path;
    file.convertToUTF8Path(path);
    const PathKind kind = pathKindOf(reinterpret_cast<const char*>(path.getPtr()));
    if (!isReplaceablePathKind(kind)) {
        refusedTarget = CRefusedTarget{file, CString(pathKindName(kind)), CString()};
        CConsole::log(getFullName(), "Application data '%s' was not stored: '%s' is %s, not a regular file, and nothing "
                      "is written in its place.", CUTF8Text(key).get(),
                      CUTF8Text(file).get(), pathKindName(kind));
        return false;
    }
    // The file written is held open from before it takes the key's name: stamped by its name
    // after, it could be another writer's file put there in between, which this store would then
    // take for its own and write over at its next edit. It is stamped after all the same, through
    // what is held, as the rename sets its change time; a file that changed otherwise in between
    // (or could not be held) is stamped unknown, and read again before the next edit.
    CHeldFile held;
    const long error = replacer.replace(file, write, [&](const CString& written) { held.hold(written); });
    if (error == 0) {
        stamp = held.stampAfterRename();
        return true;
    }
    // What the system said of the failed step names the cause (a full disk is no read-only folder).
    const int systemError = replacer.getSystemError();
    if (systemError != 0) {
        refusedTarget = CRefusedTarget{userFolder, CString(), folderWriteErrorText(userFolder, systemError)};
        CConsole::log(getFullName(), "Application data '%s' could not be stored: %s.", CUTF8Text(key).get(),
                      CString(std::strerror(systemError)).convertToASCII().getASCIIPtr());
    } else {
        CConsole::log(getFullName(), "Application data '%s' could not be stored.", CUTF8Text(key).get());
    }
    CErrorCodeInfo::fromHandle(error)->echoLines();
    isError(error);
    return false;
}

CAppData::CFileStamp CAppData::stampOf(const CString& key) const
{
    if (userFolder.isEmpty())
        return CFileStamp();
    return stampOfFile(userFolder + key);
}

CAppData::CFileStamp CAppData::stampOfFile(const CString& file)
{
    CByteBuffer path;
    file.convertToUTF8Path(path);
    struct stat info {};
    if (::stat(reinterpret_cast<const char*>(path.getPtr()), &info) != 0)
        return CFileStamp();
    return stampOfInfo(info);
}

bool CAppData::isChangedOnDisk(const CString& key)
{
    if (!isKeyAllowed(key))
        return false;
    CSyncKeeper keeper(sync);
    assignBaseOnce();
    if (isFolderTested && !isFolderUsable)
        return false;
    const long id = getFilterNoSync(key);
    // What could not be read is to be read again, whatever its stamp says.
    if (unreadable.findNode(id) != nullptr)
        return true;
    const auto* known = stamps.findNode(id);
    return known == nullptr || !(known->value == stampOf(key));
}

bool CAppData::isCurrentBlock(const CString& key, const std::weak_ptr<const CByteBuffer>& read, int tag, int maxLength,
                              bool& isReplaced)
{
    isReplaced = isChangedOnDisk(key);
    if (isReplaced)
        return false;
    if (isKeyAllowed(key)) {
        CSyncKeeper keeper(sync);
        const long id = getFilterNoSync(key);
        if (const auto* same = sameReadings.findNode(id))
            for (const auto& earlier : same->value)
                if (!read.owner_before(earlier) && !earlier.owner_before(read))
                    return true;
    }
    CSharedBlock stored;
    getShared(key, stored, tag, false, maxLength);
    return !read.owner_before(stored) && !stored.owner_before(read);
}

bool CAppData::setData(const CString& key, const CByteBuffer& data, const void* sender, int tag)
{
    return storeData(
        key, [&](COutputStream& out) { return out.writeCompressedData(data, tag); }, &data, data.getCapacity(), sender,
        tag);
}

bool CAppData::setData(const CString& key, int length, const CFileReplacer::Content& write, const void* sender,
                       int tag)
{
    if (length < 0)
        return false;
    return storeData(
        key, [&](COutputStream& out) { return writeProducedBlock(out, length, tag, write); }, nullptr, length, sender,
        tag);
}

bool CAppData::storeData(const CString& key, const CFileReplacer::Content& content, const CByteBuffer* cached,
                         int length, const void* sender, int tag)
{
    if (!isKeyAllowed(key))
        return false;
    long id;
    {
        CSyncKeeper keeper(sync);
        refusedTarget = CRefusedTarget();
        assignBaseOnce();
        // A folder that could not be made is tried again at each write: what stood in its way may
        // have been moved away since. Until it is made, reads find nothing (see isFolderTested).
        if (!isFolderUsable && !userFolder.isEmpty()) {
            isFolderTested = true;
            isFolderUsable = makeUserFolderLocked();
        }
        if (!isFolderUsable)
            return false;
        id = getFilterNoSync(key);
        // The cache answers what the file holds: a block that did not reach it is no stored value.
        CFileStamp written;
        if (isHeldBack(key, id) || isUnreadHeldBack(key, id) || !writeUserFile(key, content, written))
            return false;
        if (cached != nullptr) {
            auto stored = std::make_shared<CByteBuffer>();
            copyInto(*stored, *cached);
            CItemData& item = items[id];
            item.id = tag;
            item.data = std::move(stored);
            cachedStamps[id] = written;
            writtenBlocks.erase(id);
        } else {
            items.erase(id);
            writtenBlocks[id] = CWrittenBlock{written, length};
        }
        stamps[id] = written;
        sameReadings.erase(id);
    }
    CUpdateData update;
    update.sender = sender;
    update.filter = id;
    sendUpdate(&update);
    return true;
}

void CAppData::letGo(const CString& key, int room)
{
    if (!isKeyAllowed(key))
        return;
    CSyncKeeper keeper(sync);
    const long id = getFilterNoSync(key);
    if (const auto* cached = items.findNode(id); cached != nullptr && cached->value.data.use_count() <= 1) {
        // Only a block of the file as it was last read or written: one kept from before a reading
        // that failed holds an earlier file.
        if (const auto* known = stamps.findNode(id); known != nullptr && isCachedFile(id, known->value))
            keepSameReading(id, cached->value.data);
        items.erase(id);
    }
    if (room > 0)
        rooms[id] = room;
    else
        rooms.erase(id);
}

void CAppData::walkAtNextReading(const CString& key)
{
    if (!isKeyAllowed(key))
        return;
    CSyncKeeper keeper(sync);
    walks[getFilterNoSync(key)] = true;
}

bool CAppData::isCachedFile(long id, const CFileStamp& file) const
{
    const auto* cached = cachedStamps.findNode(id);
    return file.exists && cached != nullptr && cached->value == file;
}

void CAppData::keepSameReading(long id, const CSharedBlock& block)
{
    auto& same = sameReadings[id];
    if (same.size() >= MaxSameReadings)
        same.erase(same.begin());
    same.push_back(block);
}

CString CAppData::moveAside(const CString& key)
{
    if (!isKeyAllowed(key))
        return CString();
    CSyncKeeper keeper(sync);
    assignBaseOnce();
    if (userFolder.isEmpty())
        return CString();
    const long id = getFilterNoSync(key);
    // What was read from the file is what is being set aside: it must not come back from the
    // cache, whatever becomes of the file.
    items.erase(id);
    sameReadings.erase(id);
    if (!CSystem::isFileNameExists(userFolder + key))
        return CString();
    const CString kept = keepDamaged(key, id, userFolder + key);
    // The caller names this copy to the user itself.
    setAsideNotices.erase(id);
    return kept;
}

CString CAppData::takeSetAsideNotice(const CString& key, CString* reason)
{
    if (!isKeyAllowed(key))
        return CString();
    CSyncKeeper keeper(sync);
    const long id = getFilterNoSync(key);
    auto* notice = setAsideNotices.findNode(id);
    if (notice == nullptr)
        return CString();
    const CString kept = notice->value.copy;
    if (reason != nullptr)
        *reason = notice->value.reason;
    setAsideNotices.erase(id);
    return kept;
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

bool CAppData::setString(const CString& key, const CString& value, const void* sender)
{
    CWriteSeqBuffer writer(256);
    if (isError(writer.writeString(value)))
        return false;
    CByteBuffer block;
    writer.moveToBuffer(block);
    return setData(key, block, sender, StringTag);
}

bool CAppData::makeUserFolder()
{
    CSyncKeeper keeper(sync);
    assignBaseOnce();
    return makeUserFolderLocked();
}

bool CAppData::makeUserFolderLocked()
{
    if (userFolder.isEmpty())
        return false;
    CString failedAt;
    errno = 0;
    if (CSystem::createFolder(userFolder, failedAt))
        return true;
    const int error = errno != 0 ? errno : EIO;
    CString own = userFolder;
    while (own.getLength() > 1 && own[own.getLength() - 1] == '/')
        own = own.substr(0, own.getLength() - 1);
    CString cause;
    CByteBuffer path;
    failedAt.convertToUTF8Path(path);
    const char* pathText = reinterpret_cast<const char*>(path.getPtr());
    const PathKind kind = failedAt.isEmpty() ? PathKind::Unknown : pathKindOf(pathText);
    if ((error == EEXIST || error == ENOTDIR) && kind != PathKind::Folder && kind != PathKind::Missing &&
        kind != PathKind::Unknown) {
        // chmod cannot mend this: what stands there has to be moved away.
        CString what = pathKindName(kind);
        if (kind == PathKind::Link) {
            const PathKind target = pathKindOf(pathText, true);
            what = target == PathKind::Missing ? CString("a symbolic link that leads nowhere")
                                               : "a symbolic link to " + CString(pathKindName(target));
        }
        const CString where = failedAt.compare(own) == 0 ? CString("where this folder should be")
                                                         : "at " + failedAt + ", where a folder above this one should be";
        cause = "No change can be kept: " + what + ", not a folder, stands " + where + ". Move it away";
    } else {
        cause = folderWriteErrorText(userFolder, error);
    }
    refusedTarget = CRefusedTarget{userFolder, CString(), cause};
    CConsole::log(getFullName(), "The folder '%s' could not be made at '%s': %s.", CUTF8Text(userFolder).get(),
                  CUTF8Text(failedAt).get(), CString(std::strerror(error)).convertToASCII().getASCIIPtr());
    return false;
}

CAppData::CRefusedTarget CAppData::getRefusedTarget()
{
    CSyncKeeper keeper(sync);
    return refusedTarget;
}

bool CAppData::isWriteHeldBack(const CString& key)
{
    if (!isKeyAllowed(key))
        return true;
    CSyncKeeper keeper(sync);
    assignBaseOnce();
    if (userFolder.isEmpty())
        return true;
    const long id = getFilterNoSync(key);
    const CString userFile = userFolder + key;
    CByteBuffer path;
    userFile.convertToUTF8Path(path);
    if (!isReplaceablePathKind(pathKindOf(reinterpret_cast<const char*>(path.getPtr()))))
        return true;
    const auto* damaged = damagedInPlace.findNode(id);
    const auto* unread = unreadable.findNode(id);
    return (damaged != nullptr && damaged->value.compare(userFile) == 0) ||
           (unread != nullptr && unread->value.file.compare(userFile) == 0);
}

bool CAppData::getUnreadable(const CString& key, CString& file, CString& why)
{
    if (!isKeyAllowed(key))
        return false;
    CSyncKeeper keeper(sync);
    const auto* known = unreadable.findNode(getFilterNoSync(key));
    if (known == nullptr)
        return false;
    file = known->value.file;
    why = known->value.why;
    return true;
}

void CAppData::takeUnreadableNotices(std::vector<CUnreadableNotice>& notices)
{
    CSyncKeeper keeper(sync);
    for (auto it = filters.begin(); it != filters.end(); ++it) {
        auto* known = unreadable.findNode(it.value());
        if (known == nullptr || known->value.isTold)
            continue;
        known->value.isTold = true;
        notices.push_back(CUnreadableNotice{it.key(), known->value.file, known->value.why});
    }
}

bool CAppData::hasUntoldUnreadable()
{
    CSyncKeeper keeper(sync);
    for (auto it = unreadable.begin(); it != unreadable.end(); ++it)
        if (!it.value().isTold)
            return true;
    return false;
}

void CAppData::takeSetAsideNotices(std::vector<CUnreadableNotice>& notices, const CKeyFilter& isToldByItsReader)
{
    CSyncKeeper keeper(sync);
    for (auto it = filters.begin(); it != filters.end(); ++it) {
        const auto* notice = setAsideNotices.findNode(it.value());
        if (notice == nullptr || isToldByItsReader(it.key()))
            continue;
        notices.push_back(CUnreadableNotice{it.key(), notice->value.copy, CString()});
        setAsideNotices.erase(it.value());
    }
}

bool CAppData::hasUntoldSetAside(const CKeyFilter& isToldByItsReader)
{
    CSyncKeeper keeper(sync);
    for (auto it = filters.begin(); it != filters.end(); ++it)
        if (setAsideNotices.findNode(it.value()) != nullptr && !isToldByItsReader(it.key()))
            return true;
    return false;
}

void CAppData::noteUntoldWriteFailure()
{
    CSyncKeeper keeper(sync);
    isUntoldWriteFailure = true;
    if (untoldRefusedTarget.file.isEmpty())
        untoldRefusedTarget = refusedTarget;
}

bool CAppData::takeUntoldWriteFailure(CRefusedTarget* refused)
{
    CSyncKeeper keeper(sync);
    const bool noted = isUntoldWriteFailure;
    isUntoldWriteFailure = false;
    if (refused != nullptr)
        *refused = untoldRefusedTarget;
    untoldRefusedTarget = CRefusedTarget();
    return noted;
}

} // namespace lumo
