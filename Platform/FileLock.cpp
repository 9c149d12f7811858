#include "FileLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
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

} // namespace

FileLock::~FileLock()
{
    unlock();
}

FileLock::Result FileLock::lock(const std::string& path, int waitMs)
{
    if (descriptor >= 0)
        return Result::Taken;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return Result::Unavailable;
    // Polled rather than blocked on: a holder that never lets go (a process stopped in a
    // debugger) costs the wait, not the caller's thread for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
    for (int error = tryFlock(fd); error != 0; error = tryFlock(fd)) {
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return error == EWOULDBLOCK ? Result::Busy : Result::Unavailable;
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
