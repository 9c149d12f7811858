#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo {

RegularFileOpen openRegularFile(const char* path, int flags)
{
    RegularFileOpen result;
    int fd;
    do
        fd = ::open(path, (flags & ~O_CREAT) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        result.error = errno;
        close(fd);
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.notRegular = true;
        close(fd);
        return result;
    }
    const int statusFlags = fcntl(fd, F_GETFL);
    if (statusFlags < 0 || fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
        result.error = errno;
        close(fd);
        return result;
    }
    result.descriptor = fd;
    return result;
}

} // namespace lumo
