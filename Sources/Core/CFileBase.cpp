/*
 * Keeps one file descriptor together with its name, its flags and the whole-file lock, and turns
 * failed system calls into error chains. An open starts with prepareOpen, which closes what was
 * held; close brings the object back to having no descriptor and no name. inherit moves the
 * descriptor and lock over from another object, which is left closed. Locking and unlocking both
 * depend on the file position, so those methods move it to 0 first.
 */
#include "CFileBase.h"

#include "CSystem.h"
#include "FileErrors.h"

#include <cerrno>
#include <ctime>
#include <sched.h>
#include <unistd.h>

LUMO_SOURCE_FILE("Sources/Core/CFileBase")

namespace lumo {

using namespace fileerrors;

namespace {

// lockf reports a lock held by another process as EAGAIN or, on some systems, EACCES.
bool isHeldElsewhere(int error)
{
    return error == EAGAIN || error == EACCES;
}

} // namespace

CFileBase::~CFileBase()
{
    if (const long error = close())
        echoErrorChain(error);
}

long CFileBase::getPosition(long long& position)
{
    const off_t p = lseek(descriptor, 0, SEEK_CUR);
    if (p < 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CFileBase_getPosition_PosError Unable to get file's '%1' position (error %2).",
                          name, decimal(errno));
    position = static_cast<long long>(p);
    return 0;
}

long CFileBase::setPosition(long long position)
{
    if (lseek(descriptor, static_cast<off_t>(position), SEEK_SET) < 0)
        return LUMO_ERROR(
            0, getFullName(),
            "@lumostr_CFileBase_setPosition_PosError Unable to set file's '%1' position to %2 (error %3).", name,
            decimal(position), decimal(errno));
    return 0;
}

long CFileBase::getSize(long long& size)
{
    const off_t current = lseek(descriptor, 0, SEEK_CUR);
    // After a failed first seek the second is skipped, so errno still tells why.
    const off_t end = current < 0 ? -1 : lseek(descriptor, 0, SEEK_END);
    if (current < 0 || end < 0 || lseek(descriptor, current, SEEK_SET) < 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CFileBase_getSize_FileSizeError Unable to get file's '%1' size (error %2).", name,
                          decimal(errno));
    size = static_cast<long long>(end);
    return 0;
}

long CFileBase::truncate()
{
    if (!writable)
        return LUMO_ERROR(
            0, getFullName(),
            "@lumostr_CFileBase_truncate_NotWritableError Unable to truncate file '%1' - file is not writable.", name);
    long long position = 0;
    if (const long error = getPosition(position))
        return LUMO_ERROR_PASS(error, getFullName());
    // The position becomes the new size: at 0 the file is emptied, as a rewrite after inherit
    // needs.
    if (ftruncate(descriptor, static_cast<off_t>(position)) != 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CFileBase_truncate_TruncateError Unable to truncate file '%1' (error %2).", name,
                          decimal(errno));
    return 0;
}

long CFileBase::close()
{
    if (descriptor < 0) {
        // A name can be set without a descriptor, since prepareOpen stores it before the file is
        // opened.
        name.clear();
        return 0;
    }
    // The descriptor is closed whatever the unlock gives; the first failure is reported.
    long firstError = 0;
    if (locked) {
        locked = false;
        // lockf works from the current position onwards: from 0 it covers the whole file.
        if (const long error = setPosition(0))
            firstError = LUMO_ERROR_PASS(error, getFullName());
        else if (lockf(descriptor, F_ULOCK, 0) != 0)
            firstError = LUMO_ERROR(0, getFullName(),
                                    "@lumostr_CFileBase_close_UnlockError Unable to unlock file '%1' (error %2).", name,
                                    decimal(errno));
    }
    const int fd = descriptor;
    // Forgotten before the system call, so that even a failing close leaves the object closed and
    // the same number is not closed twice.
    descriptor = -1;
    if (standardStream) {
        // The process's standard streams outlive this object.
        standardStream = false;
    } else if (::close(fd) != 0 && firstError == 0) {
        firstError = LUMO_ERROR(0, getFullName(),
                                "@lumostr_CFileBase_open_CloseError Unable to close file '%1' (error %2).", name,
                                decimal(errno));
    }
    // Cleared last, because the error texts above quote it.
    name.clear();
    return firstError;
}

long CFileBase::inherit(CFileBase& other)
{
    if (other.descriptor < 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CFileBase_inherit_InheritNotOpenError Unable to inherit file - file not open.");
    if (!other.writable)
        return LUMO_ERROR(
            0, getFullName(),
            "@lumostr_CFileBase_inherit_InheritNotWritableError Unable to inherit file '%1' - file is not "
            "writable.",
            other.name);
    // Inheriting from itself changes no ownership and only moves the position to 0.
    if (&other != this) {
        // A descriptor this object still holds would otherwise be lost without being closed.
        if (const long error = close())
            return LUMO_ERROR_PASS(error, getFullName());
        // The open descriptor itself moves. Opening the file anew and closing the old descriptor
        // would lose the lock, since a process's lockf lock goes when it closes any descriptor of
        // that file.
        descriptor = other.descriptor;
        other.descriptor = -1;
        standardStream = other.standardStream;
        other.standardStream = false;
        writable = true;
        // The lock flag moves too, so that this object's close unlocks and the other's does not.
        locked = other.locked;
        other.locked = false;
        name = other.name;
        other.name.clear();
    }
    if (const long error = setPosition(0))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CFileBase::lockInner(bool& isLocked)
{
    isLocked = false;
    long long position = 0;
    if (const long error = getPosition(position))
        return LUMO_ERROR_PASS(error, getFullName());
    // lockf locks from the current position onwards; from 0 the lock covers the whole file.
    if (position > 0)
        if (const long error = setPosition(0))
            return LUMO_ERROR_PASS(error, getFullName());
    // F_TLOCK returns at once instead of waiting, which leaves the waiting to lock().
    if (lockf(descriptor, F_TLOCK, 0) == 0) {
        locked = true;
        isLocked = true;
    } else {
        // Saved now, as the seek below may overwrite errno.
        const int lockError = errno;
        // A lock held elsewhere skips this branch: the position is restored and 0 returned with
        // isLocked false.
        if (!isHeldElsewhere(lockError)) {
            if (position > 0)
                if (const long error = setPosition(position))
                    return LUMO_ERROR_PASS(error, getFullName());
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CFileBase_lock_LockError Unable to lock file '%1' (error %2).", name,
                              decimal(lockError));
        }
    }
    if (position > 0)
        if (const long error = setPosition(position))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CFileBase::lock(bool& isLocked, int timeout, int poll)
{
    isLocked = false;
    if (timeout == 0) {
        if (const long error = lockInner(isLocked))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    const TClock start = CSystem::getClock();
    for (;;) {
        if (const long error = lockInner(isLocked))
            return LUMO_ERROR_PASS(error, getFullName());
        if (isLocked)
            return 0;
        // Tested after an attempt, so even a timeout of 1 tries once. 2500 ms compares as 2.5 s; a
        // negative timeout never ends the loop here.
        if (timeout > 0 && CSystem::getClockDiffSec(start) >= timeout * 0.001)
            return LUMO_ERROR(0, getFullName(), "@lumostr_CFileBase_lock Lock wait timeout after %1 seconds.",
                              CString::ftos(timeout * 0.001, 3));
        if (poll > 0) {
            // nanosleep wants less than a full second in the nanoseconds: a poll of 1500 becomes 1
            // s and 500000000 ns.
            const timespec pause{poll / 1000, static_cast<long>(poll % 1000) * 1000000L};
            nanosleep(&pause, nullptr);
        } else
            sched_yield();
    }
}

long CFileBase::prepareOpen(const CString& fileName, bool isWritable)
{
    if (const long error = close())
        return LUMO_ERROR_PASS(error, getFullName());
    // Stored after close(), which clears the name.
    name = fileName;
    writable = isWritable;
    locked = false;
    return 0;
}

void CFileBase::useStandardStream(int fd, const char* streamName)
{
    // The descriptor is replaced without a close, so whatever was open must be closed first, as
    // prepareOpen does.
    descriptor = fd;
    standardStream = true;
    name = streamName;
}

} // namespace lumo
