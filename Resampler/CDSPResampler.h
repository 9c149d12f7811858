#pragma once
// Sample-rate converter: a chain of low-pass block convolvers that interpolate or
// decimate by two, followed, unless the ratio is an exact power of two, by a
// fractional-delay interpolator. Latency is swallowed inside the chain: output sample k
// is the input signal at input position k * srcRate / dstRate.
#include "CDSPBlockConvolver.h"
#include "CDSPFIRFilter.h"
#include "CDSPProcessor.h"
#include "CFixedBuffer.h"
#include "CPtrKeeper.h"

namespace q4s {

template<class TInterp>
class CDSPResampler : public CDSPProcessor {
public:
    static constexpr int MaxStages = 8;
    // Largest input block a caller may declare.
    static constexpr int MaxInLenLimit = 1 << 20;
    // The chain spans upward ratios up to 256 and downward ratios below 512.
    static constexpr double MaxUpRatio = 256.0;
    static constexpr double MaxDownRatio = 512.0;
    // The span of requests the filter design is fitted for.
    static constexpr double MinTransBand = 0.1;
    static constexpr double MaxTransBand = 45.0;
    static constexpr double MinStopAtten = 49.0;
    static constexpr double MaxStopAtten = 225.0;

    // maxInLen is the largest input count one process call may pass; transBand (percent),
    // stopAtten (dB) and phase go to the filter design; usePow2Stages allows a chain
    // without interpolator when the ratio is an exact power of two. A request outside the
    // spans above (non-finite or non-positive rates included), or one whose filters cannot
    // be designed or allocated, leaves the resampler unusable: isValid() is false.
    CDSPResampler(double srcRate, double dstRate, int aMaxInLen, double transBand, double stopAtten,
        EDSPFilterPhaseResponse phase, bool usePow2Stages);
    ~CDSPResampler() override;
    CDSPResampler(const CDSPResampler&) = delete;
    CDSPResampler& operator=(const CDSPResampler&) = delete;

    bool isValid() const { return valid; }

    int getLatency() const override { return 0; }
    double getLatencyFrac() const override { return 0.0; }
    int getInLenBeforeOutStart(int nextInLen) const override;
    // Callers size their output arrays themselves, as oneshot does.
    int getMaxOutLen(int) const override { return 0; }
    void clear() override;

    // Consumes l samples from ip (used as work space and possibly overwritten) and sets op
    // to the array holding the output; returns the output count. An unusable resampler,
    // or l above the declared maxInLen, produces nothing (op = ip, 0).
    int process(double* ip, int l, double*& op) override;

    // Resamples a whole signal: ip is read in chunks of at most maxInLen samples (capped
    // at the constructor's) and may be overwritten; exactly opLen samples are written to op,
    // completed from silence once the input is used up. The resampler is left cleared.
    // False, with op zero-filled, when the resampler is unusable or the arguments are; an
    // output length below 1 is refused too (and nothing is written).
    bool oneshot(int maxInLen, double* ip, int ipLen, double* op, int opLen);

    int getStageCount() const { return stageCount; }
    const CDSPBlockConvolver* getStage(int i) const { return convStages[i].get(); }
    const TInterp* getInterpolator() const { return interp.get(); }
    int getMaxInLen() const { return maxInLen; }

private:
    // process with the final stage writing into dest when dest is not null (room for the
    // most that l samples can put out).
    int run(double* ip, int l, double*& op, double* dest);
    bool addStage(double normFreq, double transBand, double stopAtten, EDSPFilterPhaseResponse phase,
        double gain, int up, int down, int& runningMax);

    CPtrKeeper<CDSPBlockConvolver*> convStages[MaxStages];
    int stageCount = 0;
    CPtrKeeper<TInterp*> interp;
    CFixedBuffer<double> stageOutBufs[2];
    CFixedBuffer<double> interpOwnBuf;
    double* interpTarget = nullptr;
    int maxInLen = 0;
    bool valid = false;
};

} // namespace q4s

#include "CDSPFracInterpolator.h"

namespace q4s {
extern template class CDSPResampler<CDSPFracInterpolator<18, 137>>;
} // namespace q4s
