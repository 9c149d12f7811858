#pragma once
// Scoped lock of a raw mutex that may be null (then nothing is locked).
#include <pthread.h>

namespace lumo {

class CSyncKeeperNSC {
public:
    explicit CSyncKeeperNSC(pthread_mutex_t* mutex) : locked(mutex)
    {
        if (locked != nullptr)
            pthread_mutex_lock(locked);
    }
    ~CSyncKeeperNSC()
    {
        if (locked != nullptr)
            pthread_mutex_unlock(locked);
    }
    CSyncKeeperNSC(const CSyncKeeperNSC&) = delete;
    CSyncKeeperNSC& operator=(const CSyncKeeperNSC&) = delete;

private:
    pthread_mutex_t* locked;
};

} // namespace lumo
