#pragma once
// Overlap-save block convolver applying one designed low-pass filter while interpolating
// or decimating by a power of two; it swallows its own latency so that output position k
// corresponds to input position k * downFactor / upFactor.
#include "CDSPProcessor.h"
#include "CFixedBuffer.h"
#include "CPtrKeeper.h"
#include "CDSPSampleSink.h"

namespace q4s {

class CDSPFIRFilter;
class CDSPRealFFTKeeper;

class CDSPBlockConvolver : public CDSPProcessor {
public:
    // Takes over one holder reference of filter (from CDSPFIRFilterCache::getLPFilter).
    // upFactor and downFactor are powers of two, and at least one of them is 1.
    CDSPBlockConvolver(CDSPFIRFilter* aFilter, int aUpFactor, int aDownFactor, double prevLatencyFrac,
        bool aConsumeLatency);
    ~CDSPBlockConvolver() override;
    CDSPBlockConvolver(const CDSPBlockConvolver&) = delete;
    CDSPBlockConvolver& operator=(const CDSPBlockConvolver&) = delete;

    // False when the factors are unusable or transforms or memory could not be had.
    bool isValid() const { return valid; }

    int getLatency() const override { return consumeLatency ? 0 : latency; }
    double getLatencyFrac() const override { return latencyFrac; }
    int getInLenBeforeOutStart(int nextInLen) const override;
    int getMaxOutLen(int maxInLen) const override;
    void clear() override;
    int process(double* ip, int inLen, double*& op) override;
    // As process, but the output goes straight from the convolver's block into sink, whose
    // outputs are written from op on; returns the sink's output count.
    int processInto(double* ip, int inLen, CDSPSampleSink& sink, double* op);

    int getHopLen() const { return hopLen; }
    int getHistoryLen() const { return historyLen; }
    int getAlignZeros() const { return alignZeros; }
    // The total delay before decimation, at the interpolated rate.
    int getInternalLatency() const { return latency; }
    int getTransformLen() const { return transformLen; }
    int getUpFactor() const { return upFactor; }
    int getDownFactor() const { return downFactor; }
    const CDSPFIRFilter* getFilter() const { return filter; }

private:
    // Without a sink, outputs are copied to op; with one, handed to it.
    int run(double* ip, int inLen, double* op, CDSPSampleSink* sink);
    void copyToOutput(int offs, double*& op, int count, int& outCount, CDSPSampleSink* sink);
    void emitRange(int offs, double*& op, int count, int& outCount, CDSPSampleSink* sink);
    void emit(const double* p, double*& op, int count, int& outCount, CDSPSampleSink* sink);

    CDSPFIRFilter* filter;
    CPtrKeeper<CDSPRealFFTKeeper*> fftInKeeper;
    CPtrKeeper<CDSPRealFFTKeeper*> fftOutKeeper;
    CDSPRealFFTKeeper* fftOut = nullptr;
    int upFactor;
    int downFactor;
    bool consumeLatency;
    int transformLen = 0;
    int centreOffset = 0;
    int historyLen = 0;
    int hopLen = 0;
    int latency = 0;
    double latencyFrac = 0.0;
    int upLog2 = 0;
    int downLog2 = 0;
    int alignZeros = 0;
    CFixedBuffer<double> workArea;
    double* historyBuf = nullptr;
    double* fillBlock = nullptr;
    double* readyBlock = nullptr;
    int fillRemaining = 0;
    int swallowRemaining = 0;
    bool valid = false;
};

} // namespace q4s
