/*
 * Gives the framework its system services: clock, module and bundle paths, file and folder
 * operations, UUID parsing and error output. Names travel as CString and are turned into bytes by
 * utf8Path just before a system call; names coming back go through convertPathToString. File
 * operations mostly report success as a bool, while collectFiles returns an error handle, 0
 * meaning success. The start clock and tick ratio are shared static state filled at load, and
 * getClockDiffSec depends on that ratio.
 */
#include "CSystem.h"
#include "StaticInitOrder.h"

#include "BundleRegistry.h"
#include "ErrorCodes.h"
#include "MonotonicClock.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

LUMO_SOURCE_FILE("Sources/Core/CSystem")

namespace lumo {

namespace {

using Utf8Buffer = CBuffer<unsigned char, 48>;

// The zero-terminated path form of a name: its bytes as they reach the system.
const char* utf8Path(const CString& name, Utf8Buffer& buffer)
{
    // The returned pointer belongs to buffer, so the buffer must outlive its use, and a call with
    // two names needs two buffers.
    name.convertToUTF8Path(buffer);
    return reinterpret_cast<const char*>(buffer.getPtr());
}

bool isSeparator(int c)
{
    // A backslash counts as a separator too, so names written in the Windows manner are split the
    // same way.
    return c == '/' || c == '\\';
}

bool readModificationTime(const CString& name, long long& seconds)
{
    // stat follows links, so the time is that of the target. On failure seconds keeps its old
    // value.
    Utf8Buffer path;
    struct stat info;
    if (stat(utf8Path(name, path), &info) != 0)
        return false;
    seconds = static_cast<long long>(info.st_mtime);
    return true;
}

int hexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The start clock and the time base are taken before anything else that is initialised at load.
__attribute__((constructor(101))) void takeStartClock()
{
    // Priorities up to 100 are reserved for the implementation, so 101 is the earliest this can
    // ask for.
    CSystem::AppInitClock = MonotonicClock::now();
    const MonotonicClock::TickRatio ratio = MonotonicClock::ratio();
    CSystem::PerfCounter = {ratio.numer, ratio.denom};
}

} // namespace

// These two need constant initialisers: one computed at load could run after takeStartClock and
// overwrite what it stored.
TClock CSystem::AppInitClock = 0;
CSystem::CPerfCounter CSystem::PerfCounter = {1.0, 1.0};
LUMO_STATIC_ORDER(LUMO_ORDER_MODULE_NAMES) CString CSystem::AppModuleName;
LUMO_STATIC_ORDER(LUMO_ORDER_MODULE_NAMES) CString CSystem::AppModulePath;
// The identity strings follow the pools, which back longer strings.
LUMO_STATIC_ORDER(LUMO_ORDER_IDENTITY) CString CSystem::AppVendor("Quenlor");
LUMO_STATIC_ORDER(LUMO_ORDER_IDENTITY) CString CSystem::AppGroup("Audio Plug-Ins");
LUMO_STATIC_ORDER(LUMO_ORDER_IDENTITY) CString CSystem::AppFormat("AAX");
LUMO_STATIC_ORDER(LUMO_ORDER_IDENTITY) CString CSystem::AppName("Dravel");
LUMO_STATIC_ORDER(LUMO_ORDER_IDENTITY) CString CSystem::AppAuthor("Quenlor Audio");

TClock CSystem::getClock()
{
    return MonotonicClock::now();
}

// Ticks times numer / denom are nanoseconds. With a ratio of 125/3, 24,000,000 ticks make
// 1,000,000,000 ns, hence 1 second.
double CSystem::getClockDiffSec(const TClock& clock)
{
    const TClock now = getClock();
    return static_cast<double>(now - clock) * PerfCounter.numer / PerfCounter.denom * 1e-9;
}

// Derives the folder from AppModuleName, which must be set first: "/a/b.so" gives "/a/", slash
// included. A path that is already set is kept, and a name without a slash leaves it empty.
void CSystem::initModuleName()
{
    if (!AppModulePath.isEmpty())
        return;
    const int slash = AppModuleName.rfindChar('/');
    if (slash < 0)
        return;
    AppModulePath = AppModuleName.substr(0, slash + 1);
}

// The identifier is not a path and so takes the plain UTF-8 form. path is written only when the
// bundle is found.
bool CSystem::getBundlePath(const CString& identifier, CString& path)
{
    Utf8Buffer id;
    identifier.convertToUTF8(id);
    std::string found;
    if (!BundleRegistry::findBundle(reinterpret_cast<const char*>(id.getPtr()), found))
        return false;
    path = convertPathToString(found.c_str());
    return true;
}

CString CSystem::convertPathToString(const char* utf8Path)
{
    CString result;
    result.assignUTF8(reinterpret_cast<const unsigned char*>(utf8Path));
    return result;
}

int CSystem::getProcessorCount()
{
    // Counts the processors online now, which can be fewer than the machine has.
    return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

// Works on the text alone: the file need not exist and links are not resolved. An empty name stays
// empty.
CString CSystem::getFullFileName(const CString& fileName)
{
    if (fileName.isEmpty())
        return CString();
    CString name;
    // getCurrentFolder ends its result with a slash, so the name can be appended directly.
    if (!isSeparator(fileName[0]))
        name = getCurrentFolder();
    name += fileName;
    name.replace("\\", "/");
    // These go first, since a "." would otherwise be taken for the folder that ".." cancels:
    // "/a/./../b" must become "/b", not "/a/b". Each search starts afresh because a replacement
    // can form a new match, as in "/././".
    for (int p = name.find("/./"); p >= 0; p = name.find("/./"))
        name.replace(p, 3, "/");
    for (int p = name.find("/../"); p >= 0; p = name.find("/../")) {
        // Removes the folder before the match together with the "../". In "/a/b/../c" p is 4 and
        // the slash before it is at 2, so five characters from 3 go and "/a/c" remains. At the
        // root there is no such folder and just the "../" goes.
        const int slash = p > 0 ? name.rfindChar('/', p - 1) : -1;
        const int from = slash >= 0 ? slash + 1 : p + 1;
        name.replace(from, p + 4 - from, "");
    }
    return name;
}

CString CSystem::getCurrentFolder()
{
    char buffer[PATH_MAX + 1];
    // A working folder that has gone (or is beyond reach) has no name to give.
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return CString();
    CString folder = convertPathToString(buffer);
    if (!folder.isEmpty() && folder[folder.getLength() - 1] != '/')
        folder += '/';
    return folder;
}

// True for a folder as well as a file, and for an empty name. A link whose target is gone counts
// as missing.
bool CSystem::isFileNameExists(const CString& name)
{
    if (name.isEmpty())
        return true;
    Utf8Buffer path;
    return access(utf8Path(name, path), F_OK) == 0;
}

bool CSystem::isFolderExists(const CString& name)
{
    if (name.isEmpty())
        return true;
    Utf8Buffer path;
    // opendir fails on a plain file, which tells a folder from a file of the same name.
    DIR* dir = opendir(utf8Path(name, path));
    if (dir == nullptr)
        return false;
    closedir(dir);
    return true;
}

bool CSystem::isFile1OlderThanFile2(const CString& name1, const CString& name2)
{
    long long t1 = 0;
    long long t2 = 0;
    // A time that cannot be read counts as older, so a missing file gives true. Times are whole
    // seconds, and equal ones give false.
    if (!readModificationTime(name1, t1) || !readModificationTime(name2, t2))
        return true;
    return t1 < t2;
}

bool CSystem::getFileDateTime(const CString& name, CFileDateTime& time)
{
    return readModificationTime(name, time.seconds);
}

bool CSystem::createFolder(const CString& folder)
{
    CString failedAt;
    return createFolder(folder, failedAt);
}

// Creates the missing folders from the outermost inwards. On failure failedAt names the folder
// that could not be made and errno holds the reason; folders made before it stay. An empty name
// fails with failedAt empty.
bool CSystem::createFolder(const CString& folder, CString& failedAt)
{
    failedAt = CString();
    if (folder.isEmpty())
        return false;
    CString prefix;
    const int n = folder.getLength();
    int i = 0;
    // prefix grows by one name per round: "/a//b" tests "/a" and then "/a/b", with each run of
    // separators reduced to one slash.
    while (i < n) {
        if (isSeparator(folder[i])) {
            if (i == 0 || !isSeparator(folder[i - 1]))
                prefix += '/';
            ++i;
            continue;
        }
        int end = i;
        while (end < n && !isSeparator(folder[end]))
            ++end;
        prefix += folder.substr(i, end - i);
        if (!isFolderExists(prefix)) {
            Utf8Buffer path;
            // Another process (a second editor on a fresh preferences folder) may make it
            // between the look and the mkdir: what stands there then is as good as made here.
            const int error = mkdir(utf8Path(prefix, path), 0755) != 0 ? errno : 0;
            if (error != 0 && !(error == EEXIST && isFolderExists(prefix))) {
                failedAt = prefix;
                // The folder check and the string copy above may have changed errno, so the saved
                // mkdir error is put back for the caller.
                errno = error;
                return false;
            }
        }
        if (end < n)
            prefix += '/';
        // The separator just appended stands for the whole run that follows.
        i = end;
        while (i < n && isSeparator(folder[i]))
            ++i;
    }
    return true;
}

bool CSystem::deleteFolder(const CString& name)
{
    Utf8Buffer path;
    // remove() takes a folder only when it is empty.
    return remove(utf8Path(name, path)) == 0;
}

bool CSystem::deleteFile(const CString& name)
{
    Utf8Buffer path;
    return remove(utf8Path(name, path)) == 0;
}

bool CSystem::renameFile(const CString& oldName, const CString& newName)
{
    Utf8Buffer from;
    Utf8Buffer to;
    // rename replaces an existing target without asking; renameFileNoReplace is the variant that
    // refuses.
    return rename(utf8Path(oldName, from), utf8Path(newName, to)) == 0;
}

bool CSystem::renameFileNoReplace(const CString& oldName, const CString& newName)
{
    Utf8Buffer from;
    Utf8Buffer to;
    const char* fromText = utf8Path(oldName, from);
    const char* toText = utf8Path(newName, to);
    // The kernel tests for the target and renames in one step, so no other process can create the
    // name in between.
    if (renameat2(AT_FDCWD, fromText, AT_FDCWD, toText, RENAME_NOREPLACE) == 0)
        return true;
    // These two codes mean that the flag or the call is not supported. Anything else, such as
    // EEXIST, is a real refusal and final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails on an existing name just the same.
    if (link(fromText, toText) != 0)
        return false;
    // Between link and unlink the file has both names. If the old one cannot be removed, the new
    // one is taken back so that the file is not left under two.
    if (unlink(fromText) == 0)
        return true;
    unlink(toText);
    return false;
}

// Appends to out without clearing it, so what was found before an error stays there. The masks
// apply to file names only; folders are walked whatever they are called. addFolders has an effect
// only together with recursive, and a folder is then listed before its contents.
long CSystem::collectFiles(const CString& folder, bool recursive, bool addFolders, CFolderElements& out,
                           const CStringArray& includeMasks, const CStringArray& excludeMasks)
{
    CString base;
    if (folder.isEmpty())
        base = "./";
    else {
        base = folder;
        if (!isSeparator(folder[folder.getLength() - 1]))
            base += '/';
    }
    // basePathText points into this buffer throughout the loop, so it has to live as long as the
    // function.
    Utf8Buffer basePath;
    const char* basePathText = utf8Path(base, basePath);
    DIR* dir = opendir(basePathText);
    if (dir == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CSystem_collectFiles_FolderError Folder '%1' cannot be opened",
                          folder);
    long error = 0;
    // readdir keeps its state in the DIR, which this call alone uses.
    for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        // Skips hidden entries and also "." and "..", without which the recursion would never end.
        if (entry->d_name[0] == 0 || entry->d_name[0] == '.')
            continue;
        std::string entryPath;
        // getFolderEntryKind reads the path only for an unknown type, so the string is built just
        // then.
        if (entry->d_type == DT_UNKNOWN)
            entryPath = std::string(basePathText) + entry->d_name;
        const EntryKind kind = getFolderEntryKind(entry->d_type, entryPath.c_str());
        const CString name = convertPathToString(entry->d_name);
        if (kind == EntryKind::File) {
            if (isFileNameMatching(name, includeMasks, excludeMasks)) {
                CFolderElement& element = out.add();
                element.path = base + name;
                element.name = name;
                element.isFolder = false;
            }
        } else if (recursive && kind == EntryKind::Folder) {
            const CString path = base + name;
            if (addFolders) {
                CFolderElement& element = out.add();
                element.path = path;
                element.name = name;
                element.isFolder = true;
            }
            error = collectFiles(path + "/", recursive, addFolders, out, includeMasks, excludeMasks);
            if (error != 0) {
                error = LUMO_ERROR_PASS(error, getFullName());
                // Leaves the loop rather than the function, so that the folder is still closed.
                break;
            }
        }
    }
    closedir(dir);
    return error;
}

CSystem::EntryKind CSystem::getFolderEntryKind(unsigned char reportedType, const char* utf8Path)
{
    unsigned char type = reportedType;
    if (type == DT_UNKNOWN) {
        // lstat, so that a link stays a link, as it would had its type been reported.
        struct stat info;
        if (lstat(utf8Path, &info) != 0)
            return EntryKind::Other;
        type = static_cast<unsigned char>(IFTODT(info.st_mode));
    }
    // The file kinds share bit 8 (regular files, links, sockets). Block devices share the
    // directory bit, but only a directory can be walked into.
    if ((type & 8) != 0)
        return EntryKind::File;
    // A link carries bit 8 and has already been taken as a file, so a link to a folder is listed
    // but not entered, and links forming a circle cannot trap the recursion.
    if (type == DT_DIR)
        return EntryKind::Folder;
    return EntryKind::Other;
}

// Exclusion wins over inclusion, and an empty include list admits every name not excluded. Only
// the name is lowered here; the masks are passed on as given.
bool CSystem::isFileNameMatching(const CString& name, const CStringArray& includeMasks,
                                 const CStringArray& excludeMasks)
{
    const CString lowered = name.tolower();
    for (int i = 0; i < excludeMasks.getCount(); ++i)
        if (lowered.doPatternMatch(excludeMasks[i]))
            return false;
    if (includeMasks.getCount() == 0)
        return true;
    for (int i = 0; i < includeMasks.getCount(); ++i)
        if (lowered.doPatternMatch(includeMasks[i]))
            return true;
    return false;
}

// Reads the 8-4-4-4-12 form into bytes in the order of the text. Characters after the 36th are
// ignored. A false result can leave uuid partly filled.
bool CSystem::convertStringToUUID(const CString& text, unsigned char uuid[16])
{
    // The digits are merged in with |=, so the bytes have to start at zero.
    for (int i = 0; i < 16; ++i)
        uuid[i] = 0;
    if (text.getLength() < 36)
        return false;
    int digit = 0;
    for (int pos = 0; pos < 36; ++pos) {
        if (pos == 8 || pos == 13 || pos == 18 || pos == 23)
            continue;
        const int value = hexDigit(text[pos]);
        if (value < 0)
            return false;
        // Even digits fill the upper half of a byte and odd ones the lower: "1F" gives 0x10, then
        // 0x1F.
        uuid[digit / 2] |= static_cast<unsigned char>((digit % 2) == 0 ? value << 4 : value);
        ++digit;
    }
    return true;
}

bool CSystem::IsErrorWindowEnabled = false;

// Like the two functions below, it sets the caller's handle to 0 once the chain has been read, so
// a later test of the handle no longer sees an error.
void CSystem::echoErrorCodeInfo(long& handle)
{
    const CString details = echoErrorChain(handle);
    handle = 0;
    if (IsErrorWindowEnabled)
        showErrorMessage("Quenlor Application Message",
                         "An issue happened while running the application. Please send the details below to "
                         "Quenlor support.",
                         details);
}

void CSystem::printErrorCodeInfo(long& handle)
{
    printErrorChain(handle);
    handle = 0;
}

CString CSystem::getErrorCodeInfo(long& handle)
{
    CString text = getErrorChainText(handle);
    handle = 0;
    return text;
}

// The message functions have empty bodies here, so enabling the error window shows nothing.
void CSystem::showErrorMessage(const CString&, const CString&, const CString&)
{}

void CSystem::showMessage(const CString&, const CString&, bool)
{}

bool CSystem::showConfirmation(const CString&, const CString&, const CString&, const CString&)
{
    // Nobody is asked, and the answer is always no, so a caller must treat false as the course to
    // take without a user.
    return false;
}

} // namespace lumo
