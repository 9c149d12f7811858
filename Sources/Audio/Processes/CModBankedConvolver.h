#pragma once
// The cabinet convolver ("audio:modBankedConvolver"): every channel of the main input is
// convolved with a cabinet impulse, one output channel per input channel, without latency.
//
// The impulse is entry "index" of the file set named by "fileset" (index 1 to 256), or, with
// index 0, the wave file named by the string item that slot 1 "filename" points at. It is read
// whole up to 15 seconds at its own rate, resampled to the node's rate when the rates differ,
// levelled by the auto-gain measured over all its channels, and installed in zero-latency
// convolvers: channel j takes impulse channel j, or channel 0 when the impulse has fewer.
// Channels 2p and 2p + 1 share convolver p, which runs them in step and reads an impulse channel
// that serves both once for both. After every load the text parameter named by "status-param" (when given) reads
// "[B]Load error[/B]" or "Loaded (<rate>, <bits>-bit, <seconds> s)", describing the whole file.
//
// Loading happens in update(), on the graph's thread, when the rate (NaN included), the channel
// count, the rounded index or, while the index is 0, the file name changed. A change of rate
// or channels clears the convolvers first, so such a reload starts from silence; a new impulse
// alone is swapped into the running convolvers without a gap. A failed load leaves no
// convolvers and silent output until a later change loads; nothing is logged.
//
// Refused as load errors, beyond what the wave reader refuses: no channels or frames, a rate
// that is not a positive number, a resampling the resampler cannot do (ratios beyond its
// stages, F' below one frame), samples that are not finite or lie beyond MaxSampleMagnitude,
// and memory that cannot be had for the impulse. The reader refuses a header announcing more frames than its stream holds before
// anything is allocated for them.
//
// process() allocates nothing beyond the pooled output blocks and takes no lock.
#include "CAudioProcessBase.h"
#include "CDSPConvolverAG.h"
#include "CDSPConvolverEven.h"
#include "CInitArray.h"
#include "CPtrKeeper.h"
#include "CString.h"

#include <atomic>
#include <cstdint>

namespace lumo {

class CAudioParam;
class CFileSet;
class CWaveFile;

class CModBankedConvolver : public CAudioProcessBase {
public:
    // The longest stretch of an impulse read, in seconds at the file's rate.
    static constexpr double MaxSeconds = 15.0;
    // Largest input block handed to the resampler.
    static constexpr int ResampleBlock = 512;
    static constexpr double ResampleTransBand = 2.0;
    static constexpr double ResampleStopAtten = 136.45;
    // Largest sample magnitude an impulse may hold (+193 dB over full scale): no recording
    // comes near it, and with it the measurement and the convolution of any sane input stay
    // far from overflowing.
    static constexpr double MaxSampleMagnitude = 0x1p32;

    static const char* const LoadErrorText;

    CModBankedConvolver() = default;
    ~CModBankedConvolver() override;

    // Makes the auto-gain object, finds the file set and the status parameter; always 0.
    long init() override;
    // The base's clear, then every convolver silenced.
    void clear() override;
    // Follows configuration and slot changes and reloads when they call for it.
    void update() override;
    void process() override;
    void regParam0() override;

    // Test seam: asked with the byte count of every impulse buffer before it is allocated; a
    // false answer fails that allocation as the system would. Null outside tests.
    using CAllocationHook = bool (*)(long long bytes);
    static std::atomic<CAllocationHook> AllocationHook;

    const CAudioParamStorage* indexStorage = nullptr;
    int32_t indexMask = 0;
    const CAudioParamStorage* filenameStorage = nullptr;
    int32_t filenameMask = 0;
    CFileSet* fileSet = nullptr;
    CAudioParam* statusParam = nullptr;
    const CAudioBlock* const* inputs = nullptr;
    int nodeChannels = 0;
    CAudioBlock outputs[MaxPortChannels];
    int32_t currentIndex = -1;
    CString currentFilename;
    double loadedRate = -1.0;
    int32_t loadedChannels = 0;
    CInitArray<CPtrKeeper<CDSPConvolverEven*>, 16> convolvers; // one per channel pair
    CPtrKeeper<CDSPConvolverAG*> autoGain;

private:
    // Reads, resamples, measures and installs the current impulse; false on any failure (the
    // caller then drops every convolver).
    bool loadImpulse(CWaveFile& wave);
    void writeStatus(const CWaveFile* loaded);
};

} // namespace lumo
