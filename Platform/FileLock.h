#pragma once
// An advisory lock on a file, held across processes: an exclusive flock() on a descriptor of the
// holder's own. Two holders exclude each other whether they are in two processes or in one, and
// the kernel lets go of the lock when its process ends, however it ends: a lock that can be taken
// is one no live holder has. Only holders that take the lock are kept out; it guards nothing by
// itself.
//
// The file is opened for reading and writing, or for reading alone where writing is refused (a
// lock file another account made): flock needs no more. What is not a regular file of its own
// name (a folder, a FIFO, a device, a symbolic link, which could lead the lock elsewhere) is never
// opened and holds no lock.
#include <string>

namespace lumo {

class FileLock {
public:
    enum class Result {
        Taken,
        // Another holder kept it for the whole wait.
        Busy,
        // No file stands at the path and none could be made there (a folder that is missing or
        // cannot be written).
        Unavailable,
        // What stands at the path is no regular file, or it cannot be opened even for reading.
        Unusable,
        // The file opened, but its file system takes no lock on it (flock failed: ENOLCK and the
        // like).
        Unsupported
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Makes the file when it is missing and takes the lock, trying again until waitMs
    // milliseconds have passed (0: one try). A holder takes one lock at a time: taking it again
    // while it is held answers Taken at once.
    Result lock(const std::string& path, int waitMs);
    // Lets go of the lock; nothing when it is not held.
    void unlock();
    bool isLocked() const { return descriptor >= 0; }
    // The error the system gave when the last lock was not taken: the open's (EACCES, EMFILE,
    // ENOSPC, ...) or flock's (ENOLCK, ...); 0 when it was taken, busy, or refused for what stands
    // at the path.
    int getError() const { return error; }

private:
    int descriptor = -1;
    int error = 0;
};

} // namespace lumo
