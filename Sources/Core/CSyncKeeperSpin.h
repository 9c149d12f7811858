#pragma once
// Scoped spin lock for the short sections the audio thread shares with other threads.
#include "SpinLock.h"

namespace lumo {

class CSyncKeeperSpin {
public:
    explicit CSyncKeeperSpin(SpinLock* lock) : locked(lock)
    {
        if (locked != nullptr)
            locked->lock();
    }
    ~CSyncKeeperSpin()
    {
        if (locked != nullptr)
            locked->unlock();
    }
    CSyncKeeperSpin(const CSyncKeeperSpin&) = delete;
    CSyncKeeperSpin& operator=(const CSyncKeeperSpin&) = delete;

private:
    SpinLock* locked;
};

} // namespace lumo
