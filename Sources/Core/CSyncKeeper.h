/*
 * Takes a CSyncObject when constructed and releases it when destroyed.
 */
#pragma once
// Scoped lock of a CSyncObject.
#include "CSyncObject.h"

namespace lumo {

class CSyncKeeper {
public:
    explicit CSyncKeeper(CSyncObject& sync) : locked(&sync) { sync.acquire(); }
    ~CSyncKeeper()
    {
        if (locked != nullptr)
            locked->release();
    }
    // A copy would release a single acquire twice.
    CSyncKeeper(const CSyncKeeper&) = delete;
    CSyncKeeper& operator=(const CSyncKeeper&) = delete;

private:
    CSyncObject* locked;
};

} // namespace lumo
