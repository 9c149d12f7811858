#pragma once
// The leaf node of the processing graph: it hosts one module (CAudioModule) per channel of its
// main input, in ascending channel order, or one module for all channels when its definition
// says "is-terminal-whole". It binds the slots its definition declares ("audio:param-alloc",
// by ascending "index"), raises the modules' slot change flags when parameters change, and
// either updates the modules in place or, for smooth changes ("is-smooth-update" on the slot
// or on the definition), builds a fresh module with the new values and crossfades to it over
// "xfade-length" seconds (at least 0.0001 s) with raised-cosine weights. It announces the
// modules' outputs to its output ports and publishes their blocks.
//
// Module objects are recycled through a spare list and destroyed only with the node, so once
// the first crossfades have run none allocates a module. A crossfade from a module whose
// outputs carry W samples more latency than the node emits the old output for W samples first;
// its end is an internal event of (N + W) / rate seconds, counted in whole sub-blocks. A
// change that arrives during a crossfade waits (restart pending) and starts the next one from
// the module that faded in. A new module whose output channels or groups differ from the old
// one's replaces it at once. Before the host's first block since processing (re)started,
// changes apply in place: what the node played before (the wrapper's priming sample) was never
// heard, and settings restored before playback must hold from the first sample.
//
// Limits: main-input channels 16 and above are ignored; at most 32 outputs are announced and
// published over all modules, the rest are dropped. Every slot change flag of a new module
// points at a node-owned dummy until its regParam0 binds its own, and a slot a module asks for
// but the node does not declare logs one line and reads the empty storage.
//
// Audio thread only (init on the thread that makes the node); nothing locks.
#include "CAudioModule.h"
#include "CAudioProcessBase.h"
#include "CDSPModXFade.h"
#include "CPtrKeeper.h"

#include <cstdint>

namespace lumo {

class CAudioProcessTerminalBase : public CAudioProcessBase {
public:
    static constexpr int MaxOutputs = 32;
    // Crossfade seconds when the definition asks for less (or has no "xfade-length").
    static constexpr double MinCrossfadeSeconds = 0.0001;

    // One parameter slot of the definition.
    struct CModParam {
        int slot = 0;
        // Changed channel groups (bits), -1 for all; written through the subscription, cleared
        // after every update.
        int32_t changeMask = 0;
        bool smooth = false;
        bool allGroups = false;
        const CAudioParamStorage* storage = nullptr;
    };

    // The hosting of one channel's module; pooled, as nodes come and go on the audio thread.
    struct CModule : public CCheckedObject {
        // Destroyed last: the fades, then the fading module, then the current one.
        CPtrKeeper<CAudioModule*> module;
        // The module being replaced while a crossfade runs.
        CPtrKeeper<CAudioModule*> fading;
        bool crossfading = false;
        // Raised by the internal event when the crossfade's time has passed.
        bool crossfadeDone = false;
        // A change arrived while the crossfade was running.
        bool restartPending = false;
        // Old output still to be emitted before mixing starts.
        int waitSamples = 0;
        int fadeSamplesLeft = 0;
        CDSPModXFade fades[CAudioModule::MaxOutputs];
        int fadeCount = 0;
    };

    CAudioProcessTerminalBase() = default;
    ~CAudioProcessTerminalBase() override;

    // Binds the slots and reads the crossfade length; returns 0.
    long init() override;
    // Base clear, internal events dropped, every module cleared, crossfades stopped.
    void clear() override;
    // Reacts to input configuration changes, parameter changes and finished crossfades.
    void update() override;

    // A new module of the hosted class; the caller owns it.
    virtual CAudioModule* allocateModule() const = 0;

    // A ready module into keeper: the spare added last, or a new one bound with regParam0.
    void constructModule(CPtrKeeper<CAudioModule*>& keeper);
    // Creates, keeps or retires modules to match the main input.
    void updateModules();
    // Replaces m's module by a fresh one; true when a crossfade was started (false: the new
    // module replaced the old one at once).
    bool startCrossfade(CModule& m);
    // After every module ran: mixes m's two outputs into fresh blocks, which replace the
    // current module's.
    void processCrossfade(CModule& m);
    void stopCrossfade(CModule& m);
    void stopCrossfades();
    // Raises the slot's change flag in the modules the mask concerns.
    void setModuleParamUpdate(int slot, int32_t mask);
    void updateProcessSeq();
    // For modules: storage = the storage bound to slot; an undeclared slot logs
    // "regModuleParam error <slot> // <node name>" and reads the empty storage.
    void regModuleParam(int slot, const CAudioParamStorage*& storage);
    // For modules: the block pointers of input port `port` that carry the channels of the
    // reference pointers. With one reference, a channel of the same group stands in when the
    // channel itself is missing; with more, a missing channel gives null. No port: all null.
    void findBlockPtrs(const CAudioBlock* const** found, const CAudioBlock* const* const* reference, int count,
                       int port);

    // The per-block work of a module node between acquiring and closing its inputs; run
    // (Module::process) runs one module's block routine.
    template <class Module>
    void processModules();

    // ---- Fields ----

    // Output records of the current modules, in publishing order.
    CAudioBlock* outputList[MaxOutputs] = {};
    int outputListCount = 0;
    bool outputsChanged = false;
    bool outputListStale = false;
    bool sequenceStale = false;
    CArray<CModule*, 16> modules;
    // Null-terminated when count is above 0.
    CAudioModule** processSeq = nullptr;
    int processSeqCount = 0;
    int processSeqCapacity = 0;
    CArray<CAudioModule*, 16> spares;
    CArray<CModule*, 16> crossfades;
    int crossfadeSamples = 0;
    double crossfadeSeconds = MinCrossfadeSeconds;
    int highestSlot = -1;
    CArray<CModParam, 8> params;
    // Where a new module's slot flags point until it binds its own.
    bool dummyChangeFlag = false;

private:
    CModParam* findParam(int slot);
    // Every output record of the current modules into outputList (at most MaxOutputs); with
    // announce, also the output descriptors, announced to every output port.
    void rebuildOutputs(bool announce);
    void retire(CPtrKeeper<CAudioModule*>& keeper);
    void publishOutputs();
};

template <class Module>
void CAudioProcessTerminalBase::processModules()
{
    if (blockLength < 1) {
        // An empty sub-block: no block is taken, the outputs are published null.
        for (int i = 0; i < outputListCount; ++i)
            outputList[i]->data = nullptr;
    } else {
        for (int i = 0; i < processSeqCount; ++i) {
            CAudioModule* module = processSeq[i];
            module->blockLength = blockLength;
            // A module class with processWith runs two independent modules in one pass.
            if constexpr (requires(Module& m) { m.processWith(m); }) {
                if (i + 1 < processSeqCount) {
                    CAudioModule* next = processSeq[++i];
                    next->blockLength = blockLength;
                    static_cast<Module*>(module)->processWith(*static_cast<Module*>(next));
                    continue;
                }
            }
            static_cast<Module*>(module)->process();
        }
        for (int i = 0; i < crossfades.getCount(); ++i)
            processCrossfade(*crossfades[i]);
    }
    publishOutputs();
}

} // namespace lumo
