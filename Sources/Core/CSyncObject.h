#pragma once
// The framework's mutex: always recursive, so a thread may take a lock it already holds.
#include <pthread.h>

namespace lumo {

class CSyncObject {
public:
    CSyncObject();
    ~CSyncObject();
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    void acquire() { pthread_mutex_lock(&mutex); }
    void acquireInternal();
    void release() { pthread_mutex_unlock(&mutex); }
    bool tryAcquire() { return pthread_mutex_trylock(&mutex) == 0; }

    pthread_mutex_t* getMutex() { return &mutex; }

private:
    pthread_mutex_t mutex;
};

} // namespace lumo
