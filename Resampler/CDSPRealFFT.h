#pragma once
// One real-transform object of a fixed power-of-two length, with its own work tables.
// Objects are shared between users through q4s::CDSPRealFFTKeeper.
#include "CFixedBuffer.h"
#include "CStdClassAllocator.h"
#include "ooura_fft.h"

namespace q4s {

class CDSPRealFFT : public CStdClassAllocator {
public:
    explicit CDSPRealFFT(int aOrder);
    // Also destroys every object chained behind this one through nextFree.
    ~CDSPRealFFT();
    CDSPRealFFT(const CDSPRealFFT&) = delete;
    CDSPRealFFT& operator=(const CDSPRealFFT&) = delete;

    // False when the work tables could not be allocated.
    bool isValid() const
    {
        return bitrevWork.get() != nullptr && trigTable.get() != nullptr
            && (passTable.get() != nullptr || ooura_fft::passTableLen(len) == 0);
    }

    // In-place transforms of len values (packing of ooura_fft::rdft); the inverse is
    // unscaled, invScale makes it exact.
    void forward(double* p);
    void inverse(double* p);

    int order;
    int len;
    double invScale;
    CDSPRealFFT* nextFree = nullptr;
    CFixedBuffer<int> bitrevWork;
    CFixedBuffer<double> trigTable;
    // The butterfly passes' twiddles, pass by pass (ooura_fft::makePassTable).
    CFixedBuffer<double> passTable;
};

} // namespace q4s
