/*
 * Runs a derived class's execute on a POSIX thread and stops it by a flag and an event. The owner
 * calls runThread and later finishThread, while the body loops on waitForUpdate until that returns
 * false. After finishThread the object can be run again.
 */
#include "CThread.h"

#include "CThreadList.h"
#include "ErrorCodes.h"
#include "ThreadStart.h"

#include <sched.h>

LUMO_SOURCE_FILE("Sources/Core/CThread")

namespace lumo {

CThread::CThread() = default;

CThread::CThread(const CString& name) : name(name) {}

CThread::~CThread()
{
    // By now the derived part is gone and execute with it, so this does nothing if the derived
    // destructor has already finished the thread.
    finishThread();
}

long CThread::runThread(bool realTime)
{
    // A body that has returned by itself still counts as running until finishThread joins it.
    if (running)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CThread_runThread_AlreadyRunning Thread is already running.");

    pthread_attr_t attrs;
    if (pthread_attr_init(&attrs) != 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CThread_runThread_createThreadAttrsError Error creating thread attributes.");
    pthread_attr_setdetachstate(&attrs, PTHREAD_CREATE_JOINABLE);
    if (realTime) {
        sched_param param{};
        param.sched_priority = sched_get_priority_max(SCHED_RR);
        // Without explicit scheduling the new thread would inherit its creator's policy and ignore
        // the two settings below.
        pthread_attr_setinheritsched(&attrs, PTHREAD_EXPLICIT_SCHED);
        pthread_attr_setschedpolicy(&attrs, SCHED_RR);
        pthread_attr_setschedparam(&attrs, &param);
        pthread_attr_setscope(&attrs, PTHREAD_SCOPE_SYSTEM);
    }

    if (startThread(&thread, &attrs, &CThread::ThreadFuncStub, this) != 0) {
        pthread_attr_destroy(&attrs);
        return LUMO_ERROR(0, getFullName(), "@lumostr_CThread_runThread_createThreadError Error creating thread.");
    }
    pthread_attr_destroy(&attrs);
    if (!name.isEmpty())
        CThreadList::registerThreadName(thread, name);
    running = true;
    return 0;
}

void* CThread::ThreadFuncStub(void* thread)
{
    const long error = static_cast<CThread*>(thread)->execute();
    if (error != 0)
        echoErrorChain(error);
    return nullptr;
}

bool CThread::waitForUpdate()
{
    event.wait();
    // Once finishing is set this returns false even if wakeUp came first, so work still pending
    // then is not announced.
    return !finishing.load(std::memory_order_acquire);
}

// To be called from a thread other than the body, which cannot join itself.
void CThread::finishThread()
{
    if (!running)
        return;
    running = false;
    finishing.store(true, std::memory_order_release);
    event.set(1);
    // Unlisted before the join: once joined, the handle may be given to a new thread at once.
    if (!name.isEmpty())
        CThreadList::unregisterThreadName(thread);
    pthread_join(thread, nullptr);
    // Run again, the thread starts afresh: no stale finish request or wake-up.
    finishing.store(false, std::memory_order_relaxed);
    event.clear();
}

} // namespace lumo
