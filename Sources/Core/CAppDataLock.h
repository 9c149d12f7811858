#pragma once
// The advisory lock on one key of an application-data store, held across processes by a writer
// from its reading of the key to the replaced file, so that two writers of the key (in two
// processes, or two in one) take turns and the later one reads what the earlier one stored: a
// change is never written over a file another writer replaced in between. It is the file
// "KEY.lock" beside the key's file in the user's folder, made when first needed and never
// removed (a lock file removed while another holder waits on it would let two holders in).
//
// The store takes no lock itself: every writer of a key that is read, changed and written back
// takes this one, and the lock tells which temporary files of the key are a dead writer's. A lock
// that cannot be had is never written around: the writer refuses its edit and tells why.
// Takes by one holder nest: the lock is let go when the outermost hold ends. UI thread of the
// holder only; the lock object is not shared between threads.
#include "CString.h"
#include "FileLock.h"

#include <utility>

namespace lumo {

class CAppData;

class CAppDataLock {
public:
    static constexpr const char* LockSuffix = ".lock";

    using EResult = FileLock::Result;

    // A hold for a scope: the lock is let go when it ends. Busy when another holder kept the
    // lock for the whole wait; Unavailable when no lock file can be made in the user's folder
    // (nothing can be written there either); Unusable or Unsupported when the lock file is there
    // but gives no lock (see FileLock). A hold made without a lock object (a writer with no store
    // to guard) lets the writer go on.
    class CHeld {
    public:
        CHeld() = default;
        CHeld(CHeld&& other) noexcept
            : lock(std::exchange(other.lock, nullptr)), result(other.result), error(other.error)
        {
        }
        CHeld& operator=(CHeld&& other) noexcept;
        CHeld(const CHeld&) = delete;
        CHeld& operator=(const CHeld&) = delete;
        ~CHeld() { release(); }

        EResult getResult() const { return result; }
        // The error the system gave for a lock not taken (see FileLock::getError), 0 for none.
        int getError() const { return error; }
        // Whether the writer may go on: the lock is held.
        bool mayWrite() const { return result == EResult::Taken; }
        void release();

    private:
        friend class CAppDataLock;
        CHeld(CAppDataLock* lock, EResult result, int error = 0) : lock(lock), result(result), error(error) {}

        CAppDataLock* lock = nullptr;
        EResult result = EResult::Taken;
        int error = 0;
    };

    CAppDataLock() = default;
    ~CAppDataLock() = default;
    CAppDataLock(const CAppDataLock&) = delete;
    CAppDataLock& operator=(const CAppDataLock&) = delete;

    // The key of the store this lock guards; a lock held before is let go. No key: every hold is
    // Unavailable.
    void assign(CAppData* store, const CString& key);

    // Takes the lock, trying until waitMs milliseconds have passed, or nests in a hold of this
    // lock object that has not ended.
    CHeld hold(int waitMs);
    bool isHeld() const { return depth > 0; }
    // The lock file, for messages; empty without a key or a user folder.
    CString getLockFile() const;


    // Removes the temporary files that writers of the key killed in the middle of a replacement
    // left, while no live writer replaces it: only when the lock is held here or can be taken at
    // once. How many were removed.
    int clearLeftTemporaries();

private:
    void release();

    CAppData* store = nullptr;
    CString key;
    FileLock file;
    int depth = 0;
};

} // namespace lumo
