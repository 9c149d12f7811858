#pragma once
// One stage of a resampling chain: consumes input samples, produces output samples.
#include "CStdClassAllocator.h"

namespace q4s {

class CDSPProcessor : public CStdClassAllocator {
public:
    virtual ~CDSPProcessor() = default;

    // Whole-sample delay the stage reports at its output (0 when it swallows its own).
    virtual int getLatency() const = 0;
    // Fractional delay handed on to the next stage, in output samples.
    virtual double getLatencyFrac() const = 0;
    // Input samples needed before the first output appears, given the next call's length.
    virtual int getInLenBeforeOutStart(int nextInLen) const = 0;
    // Room the caller must provide for the output of one call with maxInLen samples.
    virtual int getMaxOutLen(int maxInLen) const = 0;
    // Back to the just-constructed state.
    virtual void clear() = 0;
    // Consumes inLen samples from ip; op is set to the array holding the outputs, whose
    // count is returned.
    virtual int process(double* ip, int inLen, double*& op) = 0;
};

} // namespace q4s
