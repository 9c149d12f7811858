#pragma once
// A thread that is started once and then given work again and again.
#include "CThread.h"

namespace lumo {

class CPersistentThreadBase : public CThread {
public:
    using CThread::CThread;

    // Hands the body its next piece of work.
    virtual void start() = 0;
};

} // namespace lumo
