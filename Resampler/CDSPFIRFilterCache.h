#pragma once
// Process-wide cache of designed low-pass filters, in most-recently-used order, so that
// resamplers of the same rate pair design each filter once.
#include "CDSPFIRFilter.h"
#include "CPtrKeeper.h"
#include "CSyncObject.h"

namespace q4s {

class CDSPFIRFilterCache {
public:
    // Beyond this many filters, one unheld filter is evicted per new design.
    static constexpr int MaxObjCount = 96;

    // The filter for this key (doubles compared for equality), designed on first request.
    // The caller becomes a holder and gives the filter back with releaseFilter. Null when
    // the request cannot be designed. attCorrs (265 corrections in dB) replaces the
    // built-in correction tables for a new design; it is not part of the key.
    static CDSPFIRFilter* getLPFilter(double normFreq, double transBand, double stopAtten,
        EDSPFilterPhaseResponse phase, double gain, const double* attCorrs = nullptr);

    static void releaseFilter(CDSPFIRFilter* filter);

    static CSyncObject StateSync;
    static CPtrKeeper<CDSPFIRFilter*> Objects;
    static int ObjCount;
};

} // namespace q4s
