#pragma once
// A value shared between handles that may live on different threads (a flag one thread sets
// when it goes and another reads). The value is read and written with the mutex held; the
// count is changed under the same mutex, so handles may be released on any thread.
#include <cstdint>
#include <pthread.h>

namespace lumo {

template <class T>
class CRefCountVariable {
public:
    explicit CRefCountVariable(const T& initial = T()) : shared(new CShared(initial)) {}

    // Another handle on the same value.
    CRefCountVariable(const CRefCountVariable& other) : shared(other.shared)
    {
        lock();
        ++shared->count;
        unlock();
    }
    CRefCountVariable& operator=(const CRefCountVariable&) = delete;

    // The last handle destroys the mutex and the value.
    ~CRefCountVariable()
    {
        lock();
        const bool last = shared->count == 1;
        if (!last)
            --shared->count;
        unlock();
        if (last)
            delete shared;
    }

    void lock() { pthread_mutex_lock(&shared->mutex); }
    void unlock() { pthread_mutex_unlock(&shared->mutex); }
    // Only with the mutex held.
    T& value() { return shared->value; }

    T get()
    {
        lock();
        T v = shared->value;
        unlock();
        return v;
    }
    void set(const T& v)
    {
        lock();
        shared->value = v;
        unlock();
    }

    int getRefCount()
    {
        lock();
        const int n = shared->count;
        unlock();
        return n;
    }

private:
    struct CShared {
        explicit CShared(const T& v) : value(v) { pthread_mutex_init(&mutex, nullptr); }
        ~CShared() { pthread_mutex_destroy(&mutex); }
        pthread_mutex_t mutex;
        T value;
        int32_t count = 1;
    };

    CShared* shared;
};

} // namespace lumo
