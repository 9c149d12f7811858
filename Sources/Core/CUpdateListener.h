#pragma once
// The thread-safe observer's receiving side; see CUpdateNotifier.h for the locking.
//
// A concrete listener that may be destroyed while its notifier delivers on another thread
// detaches in its own destructor (setUpdateNotifier(nullptr, nullptr)): by the time this base
// destructor runs, onUpdate is no longer there to be called.
#include "CCheckedObject.h"
#include "CSyncObject.h"

namespace lumo {

class CUpdateNotifier;
struct CUpdateData;

class CUpdateListener : public CCheckedObject {
public:
    CUpdateListener() = default;
    virtual ~CUpdateListener();
    CUpdateListener(const CUpdateListener&) = delete;
    CUpdateListener& operator=(const CUpdateListener&) = delete;

    virtual void onUpdate(const CUpdateData* data) = 0;

    // Leaves the current notifier, then files itself with the new one (when it is not null and
    // still alive) under that notifier's filter id of the key.
    void setUpdateNotifier(CUpdateNotifier* newNotifier, const void* key);

    // Called by a dying notifier.
    void detachNotifier();

    CUpdateNotifier* getNotifier();
    long getFilterId();

private:
    void leaveNotifier();

    CSyncObject sync;
    CUpdateNotifier* notifier = nullptr;
    long filterId = 0;
};

} // namespace lumo
