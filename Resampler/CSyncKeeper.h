#pragma once
// Scoped lock on a q4s::CSyncObject; a null object makes it do nothing.
#include "CSyncObject.h"

namespace q4s {

class CSyncKeeper {
public:
    explicit CSyncKeeper(CSyncObject* so) : sync(so)
    {
        if (sync != nullptr) {
            sync->acquire();
        }
    }
    explicit CSyncKeeper(CSyncObject& so) : CSyncKeeper(&so) {}
    ~CSyncKeeper()
    {
        if (sync != nullptr) {
            sync->release();
        }
    }
    CSyncKeeper(const CSyncKeeper&) = delete;
    CSyncKeeper& operator=(const CSyncKeeper&) = delete;

private:
    CSyncObject* sync;
};

} // namespace q4s
