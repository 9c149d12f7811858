#pragma once
// A thread whose body waits on a wake-up event. A derived class that owns data its body uses
// calls finishThread() in its own destructor, so that the body has ended before that data goes.
#include "CCheckedObject.h"
#include "COSEvent.h"
#include "CString.h"

#include <atomic>
#include <pthread.h>

namespace lumo {

class CThread : public CCheckedObject {
public:
    CThread();
    explicit CThread(const CString& name);
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // The body; its error, when nobody waits for it, goes to the log.
    virtual long execute() = 0;

    // Starts the body on a new joinable thread (with round-robin scheduling at the highest
    // priority when realTime is set) and lists its name when it has one.
    long runThread(bool realTime);
    // Tells the body to return, wakes it and joins it; nothing for a thread that is not running.
    void finishThread();

    // For the body: blocks until woken; false once the thread is told to finish.
    bool waitForUpdate();
    // Wakes the body; a wake-up given before its wait is not lost.
    void wakeUp() { event.set(1); }

    bool isRunning() const { return running; }
    pthread_t getThreadHandle() const { return thread; }
    const CString& getName() const { return name; }

    static void* ThreadFuncStub(void* thread);

private:
    pthread_t thread{};
    COSEvent event;
    bool running = false;
    // Stored (release) before the event is set, loaded (acquire) after the wait returns: the
    // event's own synchronisation is not what orders this flag.
    std::atomic<bool> finishing{ false };
    CString name;
};

} // namespace lumo
