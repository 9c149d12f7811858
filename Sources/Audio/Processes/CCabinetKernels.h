#pragma once
// One cabinet impulse made ready to play on a node of a given rate and channel count: the
// zero-latency convolvers of every channel pair with their kernels installed, drawing their
// blocks from a pool of their own. Made on the impulse loader's worker, where the kernels are
// transformed and every block the convolvers will take is drawn once (by one silent sample of
// processing); from the hand-over on only the audio thread uses it, and processing allocates
// nothing and locks nothing. It is destroyed off the audio thread again, except with its node.
//
// Channels 2p and 2p + 1 share convolver p, which runs them in step and reads an impulse
// channel that serves both once for both.
#include "CDSPBlockManager.h"
#include "CDSPConvolverEven.h"
#include "CInitArray.h"
#include "CPtrKeeper.h"
#include "CString.h"

namespace lumo {

class CCabinetKernels : public CCheckedObject {
public:
    CCabinetKernels(int channels, double rate) : channelCount(channels), sampleRate(rate) {}
    // The convolvers go before the pool their blocks return to.
    ~CCabinetKernels() { convolvers.clear(); }
    CCabinetKernels(const CCabinetKernels&) = delete;
    CCabinetKernels& operator=(const CCabinetKernels&) = delete;

    // Channel j takes kernels[j], or kernels[0] when the impulse has fewer channels; length
    // taps each, times gain. Then draws every block processing needs and starts from silence.
    // False when a convolver could not get its transforms.
    bool install(const double* const* kernels, int kernelChannels, int length, double gain);

    // out[c] = the convolution of in[c] for every channel, n samples; no overlap.
    void process(const double* const* in, double* const* out, int n);
    // Silence in every convolver (levels at their next process).
    void clear();

    int getChannelCount() const { return channelCount; }
    double getSampleRate() const { return sampleRate; }
    // Whether the set plays on a node of that rate (NaN never does) and channel count.
    bool fits(double rate, int channels) const { return rate == sampleRate && channels == channelCount; }

    // The status text of the load that made the set.
    CString status;

private:
    CDSPBlockManager pool;
    CInitArray<CPtrKeeper<CDSPConvolverEven*>, 16> convolvers;
    int channelCount;
    double sampleRate;
};

} // namespace lumo
