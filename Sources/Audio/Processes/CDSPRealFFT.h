#pragma once
// Prepared real FFTs of power-of-two length, shared by the whole process. Building one (the
// transform set-up) costs far more than a transform, so objects are never destroyed while the
// program runs: CDSPRealFFTKeeper keeps one LIFO free list per order, and a user takes an
// object of the order it needs, transforms with it alone, and gives it back.
//
// Transforms scale by nothing in either direction (forward then inverse multiplies by
// fftLen); spectra use the Perm packing of SignalFFT.h. A held object is used without a lock
// and allocates nothing, so it may transform on the audio thread.
//
// acquire() and giving back lock StateSync (recursive, process-wide); construction of a new
// object runs inside that lock, so the first taker of an order pays for it.
#include "CCheckedObject.h"
#include "CFixedBuffer.h"
#include "CPtrKeeper.h"
#include "CSyncObject.h"

#include "SignalFFT.h"

#include <atomic>
#include <cstdint>

namespace lumo {

class CDSPRealFFT : public CCheckedObject {
public:
    CDSPRealFFT() = default;
    // Destroys the objects chained behind this one first, then its buffers.
    ~CDSPRealFFT();
    CDSPRealFFT(const CDSPRealFFT&) = delete;
    CDSPRealFFT& operator=(const CDSPRealFFT&) = delete;

    // src and dst hold fftLen doubles and may be the same array.
    void forward(const double* src, double* dst) const { ippsFFTFwd_RToPerm_64f(src, dst, spec, workMem.getPtr()); }
    void inverse(const double* src, double* dst) const { ippsFFTInv_PermToR_64f(src, dst, spec, workMem.getPtr()); }

    // The same with the spectrum as fftLen / 2 + 1 complex bins (SignalFFT.h); arrays on the
    // 16-byte grid (pool blocks are) that do not overlap are transformed without a copy. The
    // inverse leaves src as scratch.
    void forwardCCS(const double* src, double* dst) const { signalFFTForwardToCCS(src, dst, spec, workMem.getPtr()); }
    void inverseCCS(double* src, double* dst) const { signalFFTInverseFromCCS(src, dst, spec, workMem.getPtr()); }

    int32_t order = 0;
    int32_t fftLen = 0;
    double scale = 0.0;                // 1 / fftLen, which makes up for the unscaled inverse
    CPtrKeeper<CDSPRealFFT*> next;     // the following spare object of this order
    SignalFFTSpecR64* spec = nullptr;  // inside specMem
    CFixedBuffer<unsigned char> specMem;
    CFixedBuffer<unsigned char> workMem;
};

// A handle that gives its object back when destroyed or reset.
class CDSPRealFFTKeeper {
public:
    static constexpr int OrderCount = 31; // lists for orders 0 to 30

    CDSPRealFFTKeeper() = default;
    ~CDSPRealFFTKeeper() { reset(); }
    CDSPRealFFTKeeper(const CDSPRealFFTKeeper&) = delete;
    CDSPRealFFTKeeper& operator=(const CDSPRealFFTKeeper&) = delete;

    // An object of that order for the caller alone: the spare given back last, else a new one.
    // Null for an order outside 0 to 30 or one the FFT layer does not support, and when no
    // object can be made; callers must treat null as a failure. Does not touch any handle.
    static CDSPRealFFT* acquire(int order);
    // Puts an object on the front of its order's list; null is ignored.
    static void giveBack(CDSPRealFFT* object);

    // Gives the held object back and holds `object` instead (null: nothing).
    void reset(CDSPRealFFT* object = nullptr)
    {
        CDSPRealFFT* old = held;
        held = object;
        giveBack(old);
    }
    CDSPRealFFT* get() const { return held; }
    CDSPRealFFT* operator->() const { return held; }
    bool isEmpty() const { return held == nullptr; }

    static CSyncObject StateSync;
    static CPtrKeeper<CDSPRealFFT*> FFTObjects[OrderCount];

    // Test seam: while set, acquire() fails as when no memory can be had for a new object.
    static std::atomic<bool> SimulateNoObject;

private:
    CDSPRealFFT* held = nullptr;
};

} // namespace lumo
