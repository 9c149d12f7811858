#pragma once
// One designed linear-phase low-pass filter, stored as the real spectrum of its
// zero-phase kernel, ready for block convolution. Owned by q4s::CDSPFIRFilterCache.
#include "CFixedBuffer.h"
#include "CStdClassAllocator.h"

namespace q4s {

enum EDSPFilterPhaseResponse {
    fprLinearPhase = 0,
    fprMinPhase = 1, // accepted as a key; the design is linear-phase in every case
};

class CDSPFIRFilter : public CStdClassAllocator {
public:
    // The last index of the attenuation correction tables.
    static constexpr int AttenCorrCount = 264;

    // The parameters a design derives from its request, before any tap is generated.
    struct CLPDesign {
        double lowered = 0.0;   // -A after lowering and correction, in dB
        int corrIndex = 0;      // index into the correction table
        double power = 0.0;     // the window exponent X
        double lengthFactor = 0.0;
        double cutoffShift = 0.0;
        double halfLen = 0.0;
        int halfLenInt = 0;
        double cutoff = 0.0;    // radians per sample
    };

    CDSPFIRFilter() = default;
    // Also destroys every filter chained behind this one through next.
    ~CDSPFIRFilter();
    CDSPFIRFilter(const CDSPFIRFilter&) = delete;
    CDSPFIRFilter& operator=(const CDSPFIRFilter&) = delete;

    // Fitted design parameters for a request; false when the request lies where the fit
    // is undefined (non-finite values, a non-positive frequency or band, an attenuation
    // the exponent formula turns negative for).
    static bool calcLPDesign(double normFreq, double transBand, double stopAtten,
        const double* attCorrs, CLPDesign& d);

    // The built-in correction, in dB, for a transition band (fraction of 1) and an index.
    static double getAttenCorrection(double tb, int index);

    // Designs the filter from its key fields and fills every other field; false when the
    // request cannot be designed or memory runs out (the filter is then unusable).
    bool buildLPFilter(const double* attCorrs);

    // Taps h(0) ... h(halfLenInt) of the unscaled kernel of a design (sum of the whole
    // kernel is whatever the window leaves; buildLPFilter normalises it).
    static void generateLPTaps(const CLPDesign& d, double* op);

    double normFreq = 0.0;
    double transBand = 0.0;
    double stopAtten = 0.0;
    EDSPFilterPhaseResponse phase = fprLinearPhase;
    double gain = 1.0;
    CDSPFIRFilter* next = nullptr;
    int refCount = 0;
    int latency = 0;
    double latencyFrac = 0.0;
    int kernelLen = 0;
    int kernelBits = 0;
    CFixedBuffer<double> kernelSpectrum;
};

} // namespace q4s
