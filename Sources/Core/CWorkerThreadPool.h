#pragma once
// Runs jobs on persistent worker threads, taken from the process-wide free list (or created
// when it is empty) and parked there again when the pool goes. Usually a local object of one
// parallel operation: add the jobs, start them, do some of the work meanwhile, wait.
#include "CInitArray.h"
#include "CPtrKeeper.h"
#include "CSyncObject.h"

namespace lumo {

class CPersistentThread;
class CWorkerThread;

class CWorkerThreadPool {
public:
    CWorkerThreadPool() = default;
    // Waits until no thread of the pool runs a job, then deletes the jobs and parks the threads.
    ~CWorkerThreadPool();
    CWorkerThreadPool(const CWorkerThreadPool&) = delete;
    CWorkerThreadPool& operator=(const CWorkerThreadPool&) = delete;

    // Takes the job (deleting it when no thread can be had) and gives it a thread.
    long add(CWorkerThread* job);
    // Starts every job, in the order they were added.
    void startJobs();
    // Returns once no thread of the pool is running a job: 0, or the error of the first
    // failed job in the order they were added (taken from the job).
    long waitJobs();

    int getThreadCount() const { return threads.getCount(); }
    CPersistentThread* getThread(int i) const { return threads[i]; }

    // Ends and deletes every parked thread.
    static void finishPersistentThreads();
    static int getParkedThreadCount();

    static CSyncObject PersistentThreadsSync;
    static CPtrKeeper<CPersistentThread*> PersistentThreads;

private:
    void waitUntilIdle();

    CInitArray<CPersistentThread*, 32> threads;
};

} // namespace lumo
