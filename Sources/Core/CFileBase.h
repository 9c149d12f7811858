#pragma once
// A POSIX file descriptor with its name, as a positioned stream: 64-bit positions, truncation,
// hand-over of an open descriptor, and the whole-file lock between processes. The reader and
// writer add the open operations and the data transfer.
//
// The lock is lockf's advisory lock, which acts between processes only. The pattern it serves:
// a reader opened writable takes the lock and reads the file; a writer then inherits the locked
// descriptor, truncates and rewrites the file, and its close releases the lock.
#include "CPosStream.h"
#include "CString.h"

namespace lumo {

class CFileBase : public virtual CPosStream {
public:
    CFileBase() = default;
    // Closes; a failure at this point can only go to the log.
    ~CFileBase() override;
    CFileBase(const CFileBase&) = delete;
    CFileBase& operator=(const CFileBase&) = delete;

    long getPosition(long long& position) override;
    long setPosition(long long position) override;
    // Leaves the position where it was.
    long getSize(long long& size) override;

    // Cuts the file at the current position.
    long truncate();
    // Releases the lock when held and closes the descriptor. Closing a closed file succeeds.
    long close();
    // Takes over other's open, writable descriptor with its lock and name, positioned at 0.
    long inherit(CFileBase& other);
    // Tries to take the whole-file lock. timeout 0: one attempt; below 0: until taken; above
    // 0: fails after that many milliseconds. Between attempts it sleeps poll milliseconds (or
    // yields when poll is 0 or less). Held by another process is no error: locked says whether
    // the lock was taken.
    long lock(bool& locked, int timeout, int poll);
    // One attempt.
    long lockInner(bool& locked);

    int getDescriptor() const { return descriptor; }
    const CString& getName() const { return name; }
    bool isOpen() const { return descriptor >= 0; }
    bool isWritable() const { return writable; }
    bool isLocked() const { return locked; }

protected:
    // The steps every open begins with: closes what is open, stores the name as it is (a path
    // is bytes here; '\' is an ordinary byte of a name) and sets the flags.
    long prepareOpen(const CString& fileName, bool isWritable);
    // Uses one of the process's standard streams, which close() then leaves open.
    void useStandardStream(int fd, const char* streamName);

    int descriptor = -1;
    CString name;
    bool writable = false;
    bool locked = false;

private:
    // The descriptor is the process's own (standard input, output or error).
    bool standardStream = false;
};

} // namespace lumo
