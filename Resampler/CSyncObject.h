#pragma once
// The library's own recursive mutex, independent of any host framework.
#include <pthread.h>

namespace q4s {

class CSyncObject {
public:
    CSyncObject();
    ~CSyncObject();
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    void acquire() { pthread_mutex_lock(&mutex); }
    void release() { pthread_mutex_unlock(&mutex); }

private:
    pthread_mutex_t mutex;
};

} // namespace q4s
