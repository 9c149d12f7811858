/*
 * Examines paths with stat calls and opens only regular files. openRegularFile checks the name
 * before the open and the descriptor after it, then hands the descriptor to the caller, who must
 * close it. pathKindOf gives the PathKind that isReplaceablePathKind and pathKindName take, while
 * followLinks resolves symbolic links one by one.
 */
#include "RegularFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo {

RegularFileOpen openRegularFile(const char* path, int flags)
{
    RegularFileOpen result;
    struct stat status {};
    if (::stat(path, &status) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.notRegular = true;
        return result;
    }
    int fd;
    // An open interrupted by a signal is repeated. O_NOCTTY keeps a terminal that took the name
    // meanwhile from becoming the controlling one.
    do
        fd = ::open(path, (flags & ~O_CREAT) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    if (fstat(fd, &status) != 0) {
        // Saved first, since close may change errno.
        result.error = errno;
        close(fd);
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.notRegular = true;
        close(fd);
        return result;
    }
    // F_SETFL replaces all the status flags, so the present ones are read and only O_NONBLOCK is
    // cleared.
    const int statusFlags = fcntl(fd, F_GETFL);
    if (statusFlags < 0 || fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
        result.error = errno;
        close(fd);
        return result;
    }
    result.descriptor = fd;
    return result;
}

PathKind pathKindOf(const char* path, bool followsLinks)
{
    struct stat status {};
    // ENOTDIR means that a name on the way is no folder, so nothing can stand below it; other
    // errors, such as EACCES, give Unknown.
    if ((followsLinks ? ::stat(path, &status) : ::lstat(path, &status)) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unknown;
    if (S_ISREG(status.st_mode))
        return PathKind::Regular;
    if (S_ISLNK(status.st_mode))
        return PathKind::Link;
    if (S_ISDIR(status.st_mode))
        return PathKind::Folder;
    if (S_ISFIFO(status.st_mode))
        return PathKind::Fifo;
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return PathKind::Device;
    if (S_ISSOCK(status.st_mode))
        return PathKind::Socket;
    return PathKind::Other;
}

bool isReplaceablePathKind(PathKind kind)
{
    return kind == PathKind::Missing || kind == PathKind::Regular || kind == PathKind::Unknown;
}

const char* pathKindName(PathKind kind)
{
    switch (kind) {
    case PathKind::Missing:
        return "nothing";
    case PathKind::Regular:
        return "a file";
    case PathKind::Link:
        return "a symbolic link";
    case PathKind::Folder:
        return "a folder";
    case PathKind::Fifo:
        return "a FIFO";
    case PathKind::Device:
        return "a device";
    case PathKind::Socket:
        return "a socket";
    case PathKind::Other:
        return "no regular file";
    case PathKind::Unknown:
        break;
    }
    return "something that cannot be looked at";
}

bool followLinks(const std::string& path, std::string& end, int& error)
{
    constexpr int MostLinks = 40;
    end = path;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(end.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return true;
        // Forty links are followed and one more gives ELOOP, which also ends a circle of links.
        if (links == MostLinks) {
            error = ELOOP;
            return false;
        }
        char text[PATH_MAX];
        const ssize_t length = ::readlink(end.c_str(), text, sizeof text - 1);
        if (length <= 0) {
            // An empty text sets no errno, hence EINVAL.
            error = length < 0 ? errno : EINVAL;
            return false;
        }
        const std::string next(text, static_cast<size_t>(length));
        const size_t slash = end.rfind('/');
        // From /a/b/link, the text ../c gives /a/b/../c, while /c replaces the whole path; a bare
        // name has no folder to keep.
        end = next[0] == '/' || slash == std::string::npos ? next : end.substr(0, slash + 1) + next;
    }
}

} // namespace lumo
