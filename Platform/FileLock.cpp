#include "FileLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lumo {

namespace {

// Short enough that a lock let go is taken about when it is, long enough to cost no CPU.
constexpr auto RetryPause = std::chrono::milliseconds(2);

// 0 when taken, else the error (EWOULDBLOCK while another holder has it).
int tryFlock(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

bool isRegular(const struct stat& info)
{
    return S_ISREG(info.st_mode);
}

// The lock file opened for reading and writing (made when missing), or for reading where writing
// is refused; never followed through a link, never waited on. -1 with result set when it cannot be.
int openLockFile(const std::string& path, FileLock::Result& result, int& error)
{
    // A FIFO or a device is never opened: opening one may wait, or act on the device.
    struct stat info {};
    const bool exists = ::lstat(path.c_str(), &info) == 0;
    if (exists && !isRegular(info)) {
        result = FileLock::Result::Unusable;
        return -1;
    }
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0) {
        error = errno;
        // Nothing there to blame: the folder would not take a new file.
        result = ::lstat(path.c_str(), &info) != 0 && errno == ENOENT ? FileLock::Result::Unavailable
                                                                       : FileLock::Result::Unusable;
        return -1;
    }
    // Another file may have taken the name between the look and the open.
    if (::fstat(fd, &info) != 0 || !isRegular(info)) {
        ::close(fd);
        result = FileLock::Result::Unusable;
        return -1;
    }
    return fd;
}

} // namespace

FileLock::~FileLock()
{
    unlock();
}

FileLock::Result FileLock::lock(const std::string& path, int waitMs)
{
    if (descriptor >= 0)
        return Result::Taken;
    error = 0;
    Result refused = Result::Unusable;
    const int fd = openLockFile(path, refused, error);
    if (fd < 0)
        return refused;
    // Polled rather than blocked on: a holder that never lets go (a process stopped in a
    // debugger) costs the wait, not the caller's thread for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
    for (int failed = tryFlock(fd); failed != 0; failed = tryFlock(fd)) {
        if (failed != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            error = failed == EWOULDBLOCK ? 0 : failed;
            return failed == EWOULDBLOCK ? Result::Busy : Result::Unsupported;
        }
        std::this_thread::sleep_for(RetryPause);
    }
    descriptor = fd;
    return Result::Taken;
}

void FileLock::unlock()
{
    if (descriptor < 0)
        return;
    // Closing the only descriptor of its open file lets go of the lock.
    ::close(descriptor);
    descriptor = -1;
}

} // namespace lumo
