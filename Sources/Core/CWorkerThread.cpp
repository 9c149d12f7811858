/*
 * Runs a job, releasing any held error chain before overwriting it.
 */
#include "CWorkerThread.h"

#include "ErrorCodes.h"

namespace lumo {

CWorkerThread::~CWorkerThread()
{
    isError(result);
}

void CWorkerThread::run()
{
    isError(result);
    result = 0;
    result = performWork();
}

} // namespace lumo
