#include "CPersistentThread.h"

#include "CSyncKeeperSpin.h"
#include "CWorkerThread.h"

namespace lumo {

CPersistentThread::CPersistentThread() : CPersistentThreadBase(CString("worker-thread")) {}

CPersistentThread::~CPersistentThread()
{
    finishThread();
    job.reset();
    // The rest of the free list, one thread at a time rather than by recursion.
    CPersistentThread* rest = next.detach();
    while (rest != nullptr) {
        CPersistentThread* after = rest->next.detach();
        delete rest;
        rest = after;
    }
}

void CPersistentThread::start()
{
    {
        CSyncKeeperSpin keeper(&busyLock);
        busy = true;
    }
    wakeUp();
}

bool CPersistentThread::isBusy()
{
    CSyncKeeperSpin keeper(&busyLock);
    return busy;
}

long CPersistentThread::execute()
{
    while (waitForUpdate()) {
        if (!isBusy())
            continue; // a wake-up without work
        if (CWorkerThread* work = job.get())
            work->run();
        CSyncKeeperSpin keeper(&busyLock);
        busy = false;
    }
    return 0;
}

} // namespace lumo
