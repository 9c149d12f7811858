/*
 * Borrows threads from a process-wide list, gives each one job, and returns them when the pool is
 * destroyed. The list is chained through each thread's next pointer, which owns the rest, so
 * taking and parking threads relinks it under PersistentThreadsSync. Jobs belong to their threads:
 * they are added first, then started, then waited for.
 */
#include "CWorkerThreadPool.h"
#include "StaticInitOrder.h"

#include "CPersistentThread.h"
#include "CSyncKeeper.h"
#include "CWorkerThread.h"
#include "ErrorCodes.h"

#include <sched.h>

LUMO_SOURCE_FILE("Sources/Core/CWorkerThreadPool")

namespace lumo {

// After the thread-name list, which parked threads still use as they end at unload.
LUMO_STATIC_ORDER(LUMO_ORDER_WORKER_THREADS) CSyncObject CWorkerThreadPool::PersistentThreadsSync;
LUMO_STATIC_ORDER(LUMO_ORDER_WORKER_THREADS) CPtrKeeper<CPersistentThread*> CWorkerThreadPool::PersistentThreads;

CWorkerThreadPool::~CWorkerThreadPool()
{
    waitUntilIdle();
    for (int i = 0; i < threads.getCount(); ++i) {
        CPersistentThread* thread = threads[i];
        // The job is deleted before the list lock is taken, so its destructor does not run under
        // that lock.
        thread->job.reset();
        CSyncKeeper keeper(PersistentThreadsSync);
        // The old list becomes the tail before the thread becomes the head: parking T on A, B
        // gives T, A, B.
        thread->next = PersistentThreads.detach();
        PersistentThreads = thread;
    }
    threads.clear();
}

long CWorkerThreadPool::add(CWorkerThread* job)
{
    CPersistentThread* thread;
    {
        CSyncKeeper keeper(PersistentThreadsSync);
        thread = PersistentThreads.detach();
        if (thread != nullptr)
            PersistentThreads = thread->next.detach();
    }
    if (thread == nullptr) {
        thread = new CPersistentThread;
        if (long error = thread->runThread(false)) {
            delete thread;
            // The pool owns the job even on failure, so the caller must not delete it after an
            // error.
            delete job;
            return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    job->thread = thread;
    thread->job = job; // drops the job of an earlier pool, if any
    threads.add(thread);
    return 0;
}

void CWorkerThreadPool::startJobs()
{
    for (int i = 0; i < threads.getCount(); ++i)
        threads[i]->start();
}

void CWorkerThreadPool::waitUntilIdle()
{
    for (;;) {
        bool idle = true;
        for (int i = 0; i < threads.getCount() && idle; ++i)
            idle = !threads[i]->isBusy();
        if (idle)
            return;
        sched_yield();
    }
}

long CWorkerThreadPool::waitJobs()
{
    waitUntilIdle();
    for (int i = 0; i < threads.getCount(); ++i) {
        CWorkerThread* job = threads[i]->job.get();
        if (job != nullptr && job->result != 0) {
            const long error = job->result;
            // Clearing the result hands the chain to the caller, so the job will not release it
            // too. Errors of later jobs stay with those jobs.
            job->result = 0;
            return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    return 0;
}

void CWorkerThreadPool::finishPersistentThreads()
{
    CPersistentThread* parked;
    {
        CSyncKeeper keeper(PersistentThreadsSync);
        parked = PersistentThreads.detach();
    }
    // Joining can take time, so it happens outside the lock and other pools can go on using the
    // list.
    delete parked; // deletes the whole list, joining each thread
}

int CWorkerThreadPool::getParkedThreadCount()
{
    CSyncKeeper keeper(PersistentThreadsSync);
    int count = 0;
    for (CPersistentThread* t = PersistentThreads.get(); t != nullptr; t = t->next.get())
        ++count;
    return count;
}

} // namespace lumo
