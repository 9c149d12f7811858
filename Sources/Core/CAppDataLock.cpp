/*
 * Nests holds on one file lock by counting them. The first hold() locks the file and sets the
 * depth to 1; later ones only raise it, and each taken CHeld lowers it when it ends. A CHeld keeps
 * a bare pointer to its lock object, so that object must outlive it.
 */
#include "CAppDataLock.h"

#include "CAppData.h"
#include "CFileReplacer.h"
#include "CSystem.h"

namespace lumo {

CAppDataLock::CHeld& CAppDataLock::CHeld::operator=(CHeld&& other) noexcept
{
    // Without this test a self-move would release the hold and lose it.
    if (this != &other) {
        release();
        lock = std::exchange(other.lock, nullptr);
        result = other.result;
        error = other.error;
    }
    return *this;
}

void CAppDataLock::CHeld::release()
{
    // A refused hold carries the lock pointer too, but it never raised the depth and must not
    // lower it.
    if (lock != nullptr && result == EResult::Taken)
        lock->release();
    lock = nullptr;
}

void CAppDataLock::assign(CAppData* target, const CString& name)
{
    file.unlock();
    depth = 0;
    store = target;
    key = name;
}

CString CAppDataLock::getLockFile() const
{
    const CString keyFile = store != nullptr && !key.isEmpty() ? store->getUserFile(key) : CString();
    return keyFile.isEmpty() ? keyFile : keyFile + LockSuffix;
}

CAppDataLock::CHeld CAppDataLock::hold(int waitMs)
{
    if (depth > 0) {
        ++depth;
        return CHeld(this, EResult::Taken);
    }
    const CString lockFile = getLockFile();
    if (lockFile.isEmpty() || !store->makeUserFolder())
        return CHeld(this, EResult::Unavailable);
    CBuffer<unsigned char, 48> path;
    lockFile.convertToUTF8Path(path);
    const EResult result = file.lock(reinterpret_cast<const char*>(path.getPtr()), waitMs);
    if (result == EResult::Taken)
        depth = 1;
    return CHeld(this, result, result == EResult::Taken ? 0 : file.getError());
}

void CAppDataLock::release()
{
    if (depth > 0 && --depth == 0)
        file.unlock();
}

int CAppDataLock::clearLeftTemporaries()
{
    // A reader that finds nothing to clear makes no lock file (nor a user folder).
    const CString keyFile = store != nullptr && !key.isEmpty() ? store->getUserFile(key) : CString();
    if (keyFile.isEmpty() || CFileReplacer::findLeftTemporaries(keyFile).empty())
        return 0;
    // Does not wait for another holder. Inside a hold of this object it nests, for example from
    // depth 1 to 2 and back, so the outer hold survives.
    const CHeld held = hold(0);
    if (held.getResult() != EResult::Taken)
        return 0;
    return CFileReplacer::removeLeftTemporaries(keyFile);
}

} // namespace lumo
