/*
 * Words the cause of a failed file operation for the user. fileOpenErrorText and
 * folderWriteErrorText work from an errno value the caller kept; fileOpenFailureText and
 * fileWriteFailureText have none and probe the file system again, so they describe its state at
 * the time of the call, not at the failure. The texts about files are lower-case fragments, while
 * folderWriteErrorText gives whole sentences without a closing full stop.
 */
#include "FileFailureText.h"

#include "CBuffer.h"
#include "RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace lumo {

namespace {

// The bytes are read up to a zero byte and copied into the result, because the buffer ends with
// this function.
std::string failurePath(const CString& name)
{
    CBuffer<unsigned char, 48> path;
    name.convertToUTF8Path(path);
    return reinterpret_cast<const char*>(path.getPtr());
}

CString systemRefusalText(int error)
{
    return "the system refused it (" + CString(std::strerror(error)) + ")";
}

CString notRegularFileText(PathKind kind, bool isLink)
{
    return CString(isLink ? "it leads to " : "it is ") + pathKindName(kind) + ", not a regular file";
}

// The folders of path from its root down, each ending before a "/".
std::string unsearchableFolder(const std::string& path)
{
    // Starting at 1 skips the root: "/a/b/c" tries "/a" and then "/a/b", but not the last part.
    // For a folder, X_OK is the right to pass through it, and the first one lacking it is
    // returned.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        struct stat status {};
        if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && ::access(folder.c_str(), X_OK) != 0)
            return folder;
    }
    return std::string();
}

} // namespace

CString unsearchableFolderOf(const CString& name)
{
    const std::string folder = unsearchableFolder(failurePath(name));
    CString text;
    if (!folder.empty())
        text.assignPathBytes(reinterpret_cast<const unsigned char*>(folder.c_str()));
    return text;
}

CString fileOpenErrorText(const CString& name, int error)
{
    switch (error) {
    case 0:
        return CString("it could not be read");
    case ENOENT:
    case ENOTDIR:
        return CString("it does not exist");
    case EACCES:
    case EPERM: {
        // A refusal can come from a folder on the way as well as from the file. The folder is
        // looked for first, since changing the file's own rights would not help there.
        const CString folder = unsearchableFolderOf(name);
        if (!folder.isEmpty())
            return "this account may not open the folder " + folder;
        return CString("this account may not read it");
    }
    case EMFILE:
        return CString("this program has too many files open");
    case ENFILE:
        return CString("the system has too many files open");
    case EIO:
        return CString("its disk failed to read it (input/output error)");
    case ELOOP:
        return CString("its symbolic links lead round in a circle");
    default:
        return systemRefusalText(error);
    }
}

CString folderWriteErrorText(const CString& folder, int error)
{
    switch (error) {
    case ENOSPC:
        return CString("No change can be kept: the disk holding this folder is full. Make room on it");
    case EDQUOT:
        return CString("No change can be kept: this account has used all the room the disk gives it. Make room "
                       "in this folder");
    case EROFS:
        return CString("No change can be kept: the disk holding this folder is read-only");
    case EMFILE:
        return CString("The change could not be written in this folder: this program has too many files open. "
                       "Close some and try again");
    case ENFILE:
        return CString("The change could not be written in this folder: the system has too many files open. "
                       "Close some and try again");
    case EACCES:
    case EPERM: {
        // The added "/." makes the folder itself one of those tested: "/a/b/." tries "/a" and
        // "/a/b", while "/a/b" alone would stop at "/a".
        CString closed = unsearchableFolderOf(folder + "/.");
        CString own = folder;
        // Trailing slashes go so that the comparison below can match: "/a/b/" becomes "/a/b". A
        // lone "/" is kept.
        while (own.getLength() > 1 && own[own.getLength() - 1] == '/')
            own = own.substr(0, own.getLength() - 1);
        if (closed.isEmpty())
            return CString("No change can be kept until this folder can be written");
        if (closed.compare(own) == 0)
            return CString("No change can be kept until this account may open this folder");
        return "No change can be kept until this account may open the folder " + closed + ", which holds this one";
    }
    case EIO:
        return CString("No change can be kept: the disk holding this folder failed to write (input/output error)");
    case ENOENT:
    case ENOTDIR:
        return CString("No change can be kept until this folder exists again");
    default:
        return "No change can be kept: the system refused to write in this folder (" + CString(std::strerror(error)) +
               ")";
    }
}

CString fileOpenFailureText(const CString& name)
{
    const std::string path = failurePath(name);
    const RegularFileOpen opened = openRegularFile(path.c_str(), O_RDONLY);
    // The file opens now, so this probe cannot tell why the earlier attempt failed.
    if (opened.descriptor >= 0) {
        ::close(opened.descriptor);
        return CString("it could not be read");
    }
    if (opened.notRegular)
        return notRegularFileText(pathKindOf(path.c_str(), true), pathKindOf(path.c_str()) == PathKind::Link);
    switch (opened.error) {
    case ENOENT:
    case ENOTDIR:
        return CString("it does not exist");
    case EACCES:
    case EPERM:
        return CString("this account may not read it");
    case ELOOP:
        return CString("its symbolic links lead round in a circle");
    default:
        return systemRefusalText(opened.error);
    }
}

// Tries the possible causes in turn, from the links through the target's kind and its folder to
// the room on the disk, and names the first that applies.
CString fileWriteFailureText(const CString& name)
{
    const std::string path = failurePath(name);
    std::string target;
    int error = 0;
    // Links are followed first because the folder that counts is the one holding the target, not
    // the one holding the link.
    if (!followLinks(path, target, error))
        return error == ELOOP ? CString("its symbolic links lead round in a circle") : systemRefusalText(error);
    const PathKind kind = pathKindOf(target.c_str());
    // A missing target is no obstacle here, as a write may create it.
    if (kind != PathKind::Missing && kind != PathKind::Regular && kind != PathKind::Unknown)
        return notRegularFileText(kind, target != path);
    const size_t slash = target.rfind('/');
    // The slash is kept so that "/b.txt" gives "/" and not an empty name; a path without a slash
    // lies in the current folder.
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return CString("its folder does not exist");
    // access() reports a read-only file system as EROFS, which errno tells apart from missing
    // rights; it must be read before another call can change it.
    if (::access(folder.c_str(), W_OK) != 0)
        return errno == EROFS ? CString("its disk is read-only") : CString("this account may not write in its folder");
    struct statvfs disk {};
    // f_bavail counts the blocks open to ordinary accounts, so the disk can count as full while
    // some are still reserved for root. If statvfs fails, the general text below is used.
    if (::statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == 0)
        return CString("its disk is full");
    return CString("the system refused to write it");
}

} // namespace lumo
