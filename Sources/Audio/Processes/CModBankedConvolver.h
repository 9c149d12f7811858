#pragma once
// The cabinet convolver ("audio:modBankedConvolver"): every channel of the main input is
// convolved with a cabinet impulse, one output channel per input channel, without latency.
//
// The impulse is an entry of the file set named by "fileset" chosen by "index" (1 to 256), or,
// with index 0, the wave file named by the string item that slot 1 "filename" points at. It is
// read up to 15 seconds at its own rate, resampled to the node's rate when the rates differ,
// levelled by the auto-gain measured over all its channels, and installed in zero-latency
// convolvers: channel j takes impulse channel j, or channel 0 when the impulse has fewer.
//
// update() follows the rate (NaN included), the channel count, the rounded index and, while
// the index is 0, the file name, and asks the impulse loader for the impulse they call for; the
// loader reads, resamples, measures and transforms it on its worker (see CCabinetImpulseLoader,
// which also says what each index plays). Only kernels for a rate or channel count the node has
// none for are waited for, where the node would otherwise play silence: the wrapper applies
// those changes in its dry cycle when processing starts, on the host's thread rather than the
// audio thread, and renders then start alike. Otherwise the audio thread never waits: until new
// kernels are ready the node plays the ones it has, and it takes them at the start of a block.
// Kernels for another rate or channel count than the node's are never played; the new ones
// start from silence. A new impulse alone is crossfaded in over XFadeSeconds, the new convolvers
// running from the switch on beside the old ones, so that the switch does not click. A load
// that fails leaves the kernels that play, logs and reports "[B]Load error[/B]". Kernels that
// fit the node's settings stay while the settings come back to them (a channel count of 0
// while the input is unlinked changes nothing).
//
// The loader and the kernels outlive the node: a node the graph unlinks (the cabinet switched
// off) parks them at its place in the instance's cabinet workspace (CCabinetWorkspace), and the
// node made again at that place takes them back, silenced, with the settings they were made
// for, so that switching the cabinet on plays at once and loads nothing unless the settings
// changed meanwhile.
//
// Status texts are written by the loader's worker: "[B]Load error[/B]" or "Loaded (<rate>,
// <bits>-bit, <seconds> s)", describing the whole file.
//
// process() allocates nothing beyond the pooled output blocks and takes no lock.
#include "CAudioProcessBase.h"
#include "CCabinetImpulseLoader.h"
#include "CCabinetPlayState.h"
#include "CCabinetWorkspace.h"
#include "CString.h"

#include <atomic>
#include <cstdint>

namespace lumo {

class CAudioParam;
class CCabinetKernels;
class CFileSet;

class CModBankedConvolver : public CAudioProcessBase {
public:
    // Length of the crossfade from one impulse to the next.
    static constexpr double XFadeSeconds = 0.015;

    static const char* const LoadErrorText;

    // Test and offline-render seam: while set, a block that asks for an impulse waits until the
    // loader has it, so that renders do not depend on the worker's speed. Off in real time.
    static std::atomic<bool> WaitForLoads;

    CModBankedConvolver();
    ~CModBankedConvolver() override;

    // Finds the file set and the status parameter, and takes back what a node before it
    // parked at its place or starts a loader; always 0.
    long init() override;
    // The base's clear, then every convolver silenced.
    void clear() override;
    // Follows configuration and slot changes and asks for a load when they call for it.
    void update() override;
    void process() override;
    void regParam0() override;

    // Whether kernels play (or fade in).
    bool hasImpulse() const { return state.current != nullptr; }
    bool isCrossfading() const { return fading != nullptr; }
    CCabinetImpulseLoader& getLoader() { return *state.loader; }

    const CAudioParamStorage* indexStorage = nullptr;
    int32_t indexMask = 0;
    const CAudioParamStorage* filenameStorage = nullptr;
    int32_t filenameMask = 0;
    CFileSet* fileSet = nullptr;
    CAudioParam* statusParam = nullptr;
    const CAudioBlock* const* inputs = nullptr;
    int nodeChannels = 0;
    CAudioBlock outputs[MaxPortChannels];

private:
    // Posts the wanted impulse when one is pending, takes finished kernels when no crossfade
    // runs, and hands retired kernels back to the worker.
    void exchangeKernels();
    void retire(CCabinetKernels* kernels);
    // Silence into count blocks of blockLength.
    void silence(double* const* out, int count);

    // Everything but the crossfade, which ends with the node.
    CCabinetPlayState state;
    // Where state is parked when the node goes; null outside a context or at a claimed place.
    CCabinetWorkspace::CPlace* place = nullptr;
    CCabinetKernels* fading = nullptr;
    int32_t fadePos = 0;
    int32_t fadeLength = 1;
};

} // namespace lumo
