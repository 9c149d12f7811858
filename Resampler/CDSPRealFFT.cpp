#include "CDSPRealFFT.h"

#include "ooura_fft.h"

#include <cmath>

namespace q4s {

CDSPRealFFT::CDSPRealFFT(int aOrder)
    : order(aOrder), len(1 << aOrder), invScale(2.0 / (1 << aOrder))
{
    const int workLen = static_cast<int>(std::ceil(2.0 + std::sqrt(len * 0.5)));
    if (bitrevWork.alloc(workLen)) {
        bitrevWork[0] = 0; // the first transform builds the tables
    }
    trigTable.alloc(len / 2 > 0 ? len / 2 : 1);
    // Laid out here, when the object is made (never on the audio thread), for every use.
    const int passLen = ooura_fft::passTableLen(len);
    if (passLen > 0 && passTable.alloc(passLen)) {
        ooura_fft::makePassTable(len, passTable);
    }
}

CDSPRealFFT::~CDSPRealFFT()
{
    // Iterative, so that a long free list cannot exhaust the stack.
    CDSPRealFFT* p = nextFree;
    nextFree = nullptr;
    while (p != nullptr) {
        CDSPRealFFT* next = p->nextFree;
        p->nextFree = nullptr;
        delete p;
        p = next;
    }
}

void CDSPRealFFT::forward(double* p)
{
    ooura_fft::rdft(len, 1, p, bitrevWork, trigTable, passTable.get());
}

void CDSPRealFFT::inverse(double* p)
{
    ooura_fft::rdft(len, -1, p, bitrevWork, trigTable, passTable.get());
}

} // namespace q4s
