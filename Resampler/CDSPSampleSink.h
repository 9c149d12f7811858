#pragma once
// A stage that takes its input straight from the block of the stage before it, so that the
// samples between the two are not first gathered into an array of their own.

namespace q4s {

class CDSPSampleSink {
public:
    virtual ~CDSPSampleSink() = default;
    // Takes l samples from ip (left unchanged), writes the outputs they complete from op on
    // and returns their count.
    virtual int take(const double* ip, int l, double* op) = 0;
};

} // namespace q4s
