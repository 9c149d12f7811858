#pragma once
// The delay line that brings one channel entry of a port data object to its reader's latency.
// Owned by the port data object whose entry it delays; made, reused, reset and dropped by the
// reader's input configuration pass, run once per sub-block on the entry's block.
#include "CCheckedObject.h"
#include "CDSPModDelay.h"

namespace lumo {

struct CAudioBlock;

class CAudioProcessPortDataDelayer : public CCheckedObject {
public:
    // Ring blocks of a line; a whole sub-block of the largest size fits in one.
    static constexpr int BlockLength = 1024;

    // Forgets the stored signal and makes the line fresh (the first input primes it again); a
    // delay change still crossfading takes its target at once.
    void reset() { delay.clear(); }

    // id and tag of the entry served.
    int channel = 0;
    int tag = 0;
    CAudioBlock* entry = nullptr;
    CDSPModDelay delay;
};

} // namespace lumo
