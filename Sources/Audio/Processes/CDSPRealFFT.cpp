/*
 * Keeps the spare objects in chains of owners: the head in FFTObjects owns the first spare, and
 * each spare's next owns the one behind it. acquire unlinks the head or has makeObject build an
 * object when the list is empty; giveBack links it in again. While an object is out no list owns
 * it, so its holder must return it once.
 */
#include "CDSPRealFFT.h"

#include "CSyncKeeperNSC.h"
#include "StaticInitOrder.h"

namespace lumo {

// Built before any user at load; at unload the lists go from order 30 down, then the lock.
LUMO_STATIC_ORDER(LUMO_ORDER_FFT_OBJECTS) CSyncObject CDSPRealFFTKeeper::StateSync;
LUMO_STATIC_ORDER(LUMO_ORDER_FFT_OBJECTS) CPtrKeeper<CDSPRealFFT*> CDSPRealFFTKeeper::FFTObjects[OrderCount];
std::atomic<bool> CDSPRealFFTKeeper::SimulateNoObject{false};

CDSPRealFFT::~CDSPRealFFT()
{
    next.reset();
    workMem.free();
    specMem.free();
}

namespace {

// A new object of that order, or null when the FFT layer refuses the order or its set-up.
CDSPRealFFT* makeObject(int order)
{
    int specSize = 0, initSize = 0, workSize = 0;
    if (ippsFFTGetSize_R_64f(order, kSignalFFTNoScaling, kSignalHintFast, &specSize, &initSize, &workSize) != SignalOk)
        return nullptr;
    CPtrKeeper<CDSPRealFFT*> made(new CDSPRealFFT);
    made->order = order;
    // Order 10 gives 1 << 10 = 1024 points and a scale of 1/1024.
    made->fftLen = static_cast<int32_t>(1u << (order % 32));
    made->scale = 1.0 / made->fftLen;
    // Needed during the set-up call alone, so it goes on return, while specMem must live as long
    // as spec points into it.
    CFixedBuffer<unsigned char> initMem;
    initMem.alloc(initSize);
    made->specMem.alloc(specSize);
    made->workMem.alloc(workSize);
    if (ippsFFTInit_R_64f(&made->spec, order, kSignalFFTNoScaling, kSignalHintFast, made->specMem.getPtr(),
                          initMem.getPtr()) != SignalOk)
        return nullptr;
    return made.detach();
}

} // namespace

CDSPRealFFT* CDSPRealFFTKeeper::acquire(int order)
{
    if (order < 0 || order >= OrderCount)
        return nullptr;
    CSyncKeeperNSC lock(StateSync.getMutex());
    // Tested before the list, so that even a waiting spare is withheld.
    if (SimulateNoObject.load(std::memory_order_relaxed))
        return nullptr;
    CPtrKeeper<CDSPRealFFT*>& head = FFTObjects[order];
    if (!head.isEmpty()) {
        // With spares A then B, the head lets go of A and takes B out of A's next, so A leaves
        // without owning B.
        CDSPRealFFT* object = head.detach();
        head = object->next.detach();
        return object;
    }
    return makeObject(order);
}

void CDSPRealFFTKeeper::giveBack(CDSPRealFFT* object)
{
    if (object == nullptr)
        return;
    CSyncKeeperNSC lock(StateSync.getMutex());
    CPtrKeeper<CDSPRealFFT*>& head = FFTObjects[object->order];
    object->next = head.detach();
    head = object;
}

} // namespace lumo
