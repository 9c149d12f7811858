#pragma once
// Process-wide sharing of real-transform objects by order: a keeper takes an object off
// the free list of its order (or makes one) and puts it back when it is destroyed.
#include "CDSPRealFFT.h"
#include "CStdClassAllocator.h"
#include "CSyncObject.h"

namespace q4s {

class CDSPRealFFTKeeper : public CStdClassAllocator {
public:
    static constexpr int MaxOrder = 30;

    explicit CDSPRealFFTKeeper(int order);
    ~CDSPRealFFTKeeper();
    CDSPRealFFTKeeper(const CDSPRealFFTKeeper&) = delete;
    CDSPRealFFTKeeper& operator=(const CDSPRealFFTKeeper&) = delete;

    // The held object, or null when none could be made (order out of range, no memory).
    CDSPRealFFT* get() const { return object; }
    CDSPRealFFT* operator->() const { return object; }

    // Destroys every object left on the free lists; run once, at library shutdown.
    static void destroyFreeLists();

    static CSyncObject StateSync;
    static CDSPRealFFT* FFTObjects[MaxOrder + 1];

private:
    CDSPRealFFT* object = nullptr;
};

} // namespace q4s
