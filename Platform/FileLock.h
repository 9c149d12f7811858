#pragma once
// An advisory lock on a file, held across processes: an exclusive flock() on a descriptor of the
// holder's own. Two holders exclude each other whether they are in two processes or in one, and
// the kernel lets go of the lock when its process ends, however it ends: a lock that can be taken
// is one no live holder has. Only holders that take the lock are kept out; it guards nothing by
// itself.
#include <string>

namespace lumo {

class FileLock {
public:
    enum class Result {
        Taken,
        // Another holder kept it for the whole wait.
        Busy,
        // The file could not be made or opened (a folder that cannot be written): nobody can hold
        // it there.
        Unavailable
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

private:
    int descriptor = -1;
};

} // namespace lumo
