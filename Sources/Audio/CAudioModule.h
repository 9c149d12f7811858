#pragma once
// The base of the DSP modules a terminal node hosts: one module per channel of the node's
// main input (or one for all channels). The node keeps every graph concern away from it: it
// sets the module's inputs, outputs, rate and latency, raises its slot change flags when
// parameters change, and calls init once it is set up and update when something changed.
//
// A module class provides:
// - regParam0: for every slot of its node, bindSlot with a flag of its own and a storage
//   pointer (called once, when the module object is made);
// - init: called with inputs, outputs, rate and latency set; it may change its outputs'
//   latencies;
// - update: reads the raised slot flags and configChanged and recomputes its state;
// - clear: forgets its signal history;
// - a plain per-block routine `process()` that its template node calls: it sets the data of
//   every output record to a fresh pooled block of blockLength samples, or to the input block
//   with one reference added when it leaves the signal unchanged. The node gives up that
//   reference when it publishes the block.
//
// Module objects are recycled through the node's spare list: a module is constructed and
// bound once, then may serve any number of times. Audio thread only; nothing locks.
#include "CArray.h"
#include "CAudioBlock.h"
#include "CCheckedObject.h"

namespace lumo {

class CAudioParamStorage;
class CAudioProcessTerminalBase;
class CDCDAWContext;
class CDSPBlockManager;

class CAudioModule : public CCheckedObject {
public:
    static constexpr int MaxInputs = 16;
    static constexpr int MaxOutputs = 32;

    CAudioModule() = default;
    virtual ~CAudioModule();
    CAudioModule(const CAudioModule&) = delete;
    CAudioModule& operator=(const CAudioModule&) = delete;

    // ---- In slot order; empty here ----
    virtual long init();
    virtual void clear();
    virtual void update();
    virtual void regParam0();

    // For regParam0: the node raises *flag when slot changes, and storage reads the slot's
    // values. A slot beyond the node's highest keeps its flag on the node's dummy.
    void bindSlot(int slot, bool& flag, const CAudioParamStorage*& storage);

    // The block behind input i for the current sub-block (null when the source has none).
    const double* inputData(int i) const { return *inputs[i] != nullptr ? (*inputs[i])->data : nullptr; }

    CAudioProcessTerminalBase* node = nullptr;
    CDCDAWContext* dspContext = nullptr;
    CDSPBlockManager* blockManager = nullptr;
    // Channel group of the module's channels, channel 0 to 15 (-1: every channel of the node)
    // and the node's element; group and element select the values read from a storage.
    int group = 0;
    int channel = 0;
    int element = 0;
    // One per slot 0 to the node's highest, each pointing at a flag of the module class.
    CArray<bool*, 8> slotChangeFlags;
    // Inputs and outputs were assigned since the last update.
    bool configChanged = false;
    // A slot flag was raised since the last update.
    bool paramsChanged = false;
    // Each points at a block pointer inside an input port, so it always leads to the current
    // sub-block's block.
    const CAudioBlock* const* inputs[MaxInputs] = {};
    int inputCount = 0;
    // id: channel, tag: group, latency, data: the block of the current sub-block.
    CAudioBlock outputs[MaxOutputs];
    int outputCount = 0;
    double sampleRate = 1.0;
    // The node's latency when the module was set up.
    int latency = 0;
    int blockLength = 0;
};

} // namespace lumo
