#pragma once
// A pool's worker thread ("worker-thread"). Between pools it is parked on the process-wide
// free list, where each parked thread owns the next one.
#include "CPersistentThreadBase.h"
#include "CPtrKeeper.h"
#include "SpinLock.h"

namespace lumo {

class CWorkerThread;

class CPersistentThread : public CPersistentThreadBase {
public:
    CPersistentThread();
    // Ends the thread first, then deletes its job and the threads parked after it.
    ~CPersistentThread() override;

    long execute() override;
    // Marks the thread busy and wakes it to run its job.
    void start() override;
    // True from start() until the job has run.
    bool isBusy();

    CPtrKeeper<CPersistentThread*> next;
    CPtrKeeper<CWorkerThread*> job;

private:
    SpinLock busyLock;
    bool busy = false;
};

} // namespace lumo
