#pragma once
// A job for the worker-thread pool. The result is written after the job ran: 0, or an error
// chain the job owns until the pool's wait takes it; a chain still held goes with the job.
#include "CCheckedObject.h"

namespace lumo {

class CPersistentThread;

class CWorkerThread : public CCheckedObject {
public:
    CWorkerThread() = default;
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    virtual long performWork() = 0;

    // Runs the job and keeps its result, dropping the chain of an earlier run.
    void run();

    long result = 0;
    CPersistentThread* thread = nullptr; // set when a pool gives the job a thread
};

} // namespace lumo
