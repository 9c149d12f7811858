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

} // namespace

CString fileOpenFailureText(const CString& name)
{
    const std::string path = failurePath(name);
    const RegularFileOpen opened = openRegularFile(path.c_str(), O_RDONLY);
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

CString fileWriteFailureText(const CString& name)
{
    const std::string path = failurePath(name);
    std::string target;
    int error = 0;
    if (!followLinks(path, target, error))
        return error == ELOOP ? CString("its symbolic links lead round in a circle") : systemRefusalText(error);
    const PathKind kind = pathKindOf(target.c_str());
    if (kind != PathKind::Missing && kind != PathKind::Regular && kind != PathKind::Unknown)
        return notRegularFileText(kind, target != path);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return CString("its folder does not exist");
    if (::access(folder.c_str(), W_OK) != 0)
        return errno == EROFS ? CString("its disk is read-only") : CString("this account may not write in its folder");
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == 0)
        return CString("its disk is full");
    return CString("the system refused to write it");
}

} // namespace lumo
