/*
 * Keeps a set of CAudioModule objects matched to the main input and runs parameter changes through
 * them, in place or by crossfade. update() is the hub: it retires or creates modules when the
 * input changes, raises slot flags from the change masks, starts and ends crossfades, and last
 * rebuilds the two derived lists, outputList and processSeq, from the stale flags the other
 * methods set. Per block, the modules in processSeq run first, then processCrossfade mixes each
 * running pair, then publishOutputs hands the blocks on. Module objects circulate between the
 * CModule keepers and the spares list.
 */
#include "CAudioProcessTerminalBase.h"

#include "CAudioParamAllocDef.h"
#include "CAudioParamInfo.h"
#include "CAudioParamStorage.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessPortData.h"
#include "CConsole.h"
#include "NumericHelpers.h"

#include <algorithm>

namespace lumo {

CAudioProcessTerminalBase::~CAudioProcessTerminalBase()
{
    // Subscriptions write into the changeMask fields of params, so they must go before the array
    // that holds those fields.
    dropParamSubscriptions();
    params.clear();
    // Holds borrowed pointers to entries of modules, so it is emptied without deleting anything;
    // the entries themselves are deleted below.
    crossfades.clear();
    for (int i = spares.getCount() - 1; i >= 0; --i)
        delete spares[i];
    spares.clear();
    // The array came from the block pool in updateProcessSeq and goes back there. It only lists
    // modules; the keepers and spares own them.
    if (processSeq != nullptr)
        CMemoryBlockPoolAllocator::freemem_inner(processSeq);
    processSeq = nullptr;
    for (int i = modules.getCount() - 1; i >= 0; --i)
        delete modules[i];
    modules.clear();
}

long CAudioProcessTerminalBase::init()
{
    if (long error = CAudioProcessBase::init())
        return error;
    // Stays -1 when no slot is declared, which makes constructModule size the flag array to 0.
    highestSlot = -1;
    int count = 0;
    for (auto it = def->allocDefs.begin(); it != def->allocDefs.end(); ++it)
        ++count;
    // Sized before binding: the subscriptions keep the addresses of the masks and storages.
    params.setItemCount(count);
    int i = 0;
    for (auto it = def->allocDefs.begin(); it != def->allocDefs.end(); ++it, ++i) {
        const CAudioParamAllocDef* allocDef = it.value();
        CModParam& param = params[i];
        // Starts from defaults, so a repeated init carries over no old mask or storage pointer.
        param = CModParam();
        param.slot = allocDef->index;
        param.smooth = allocDef->isSmoothUpdate;
        param.allGroups = allocDef->useAllGroups;
        // Slots may have gaps: with slots 0, 2 and 5, highestSlot is 5 and each module gets 6 flag
        // pointers, indexed directly by slot number.
        highestSlot = std::max(highestSlot, param.slot);
        allocateParam(allocDef, param.storage, &param.changeMask);
    }
    processSeqCount = 0;
    sequenceStale = false;
    crossfadeSeconds = std::max(def->getDoubleAttribute(CString("xfade-length")), MinCrossfadeSeconds);
    return 0;
}

void CAudioProcessTerminalBase::clear()
{
    CAudioProcessBase::clear();
    // Pending events hold the addresses of crossfadeDone flags; dropping them keeps a crossfade
    // stopped here from being reported as finished later.
    clearIntEvents();
    for (int i = 0; i < modules.getCount(); ++i)
        modules[i]->module->clear();
    stopCrossfades();
    // stopCrossfades sets sequenceStale when it retires a fading module. Rebuilding here takes
    // those modules out of the run list at once rather than at the next update().
    if (sequenceStale) {
        sequenceStale = false;
        updateProcessSeq();
    }
}

// Tries the slot number as the array position first, then scans. With slots 0, 1, 2, 5, slot 2 is
// found directly, while 5 lies beyond the four entries and is found by the scan at position 3.
// Returns null for an undeclared slot.
CAudioProcessTerminalBase::CModParam* CAudioProcessTerminalBase::findParam(int slot)
{
    if (slot >= 0 && slot < params.getCount() && params[slot].slot == slot)
        return &params[slot];
    for (int i = 0; i < params.getCount(); ++i)
        if (params[i].slot == slot)
            return &params[i];
    return nullptr;
}

void CAudioProcessTerminalBase::update()
{
    bool smooth = false;
    bool apply = true;
    // A new input configuration is applied in place: smooth stays false, so no crossfade can
    // start. Crossfades must stop before updateModules, which deletes CModule entries that the
    // crossfades list would otherwise still point at, and pending events are dropped before any of
    // them can write to a deleted entry.
    if (inputConfigChanged) {
        stopCrossfades();
        updateModules();
        outputsChanged = true;
        clearIntEvents();
        // The length in samples depends on the sample rate, so it is derived again with each input
        // configuration.
        crossfadeSamples = roundToIntSaturated(crossfadeSeconds * sampleRate);
        // Mask -1 concerns every module, so kept and new modules alike reread all declared slots.
        for (int i = 0; i < params.getCount(); ++i)
            setModuleParamUpdate(params[i].slot, -1);
        for (int i = 0; i < modules.getCount(); ++i) {
            // Set here as well, since a node without declared slots would otherwise leave the flag
            // down and the loop below would skip its modules.
            modules[i]->module->paramsChanged = true;
            modules[i]->module->configChanged = true;
        }
    } else {
        const bool heard = isOutputHeard();
        smooth = def->isSmoothUpdate && heard;
        bool any = false;
        for (int i = 0; i < params.getCount(); ++i) {
            const CModParam& param = params[i];
            if (param.changeMask == 0)
                continue;
            any = true;
            setModuleParamUpdate(param.slot, param.changeMask);
            // One smooth slot among the changed ones is enough: the choice holds for the whole
            // update, so non-smooth changes that arrive with it are crossfaded too.
            smooth = smooth || (param.smooth && heard);
        }
        apply = any;
    }

    if (apply) {
        for (int i = 0; i < modules.getCount(); ++i) {
            CModule& m = *modules[i];
            CAudioModule* module = m.module;
            if (!module->paramsChanged)
                continue;
            if (smooth) {
                if (m.crossfading) {
                    // The running crossfade is left alone. Nothing is lost when the slot flags are
                    // lowered below, because the module built for the restart has all its flags
                    // raised and reads the values current at that time.
                    m.restartPending = true;
                    module->paramsChanged = false;
                } else if (startCrossfade(m))
                    crossfades.add(&m);
            } else {
                module->update();
                module->paramsChanged = false;
                module->configChanged = false;
            }
        }
        // Flags are lowered only after all modules have been handled, since unbound slots of
        // several modules share the node's dummy flag. A module that did not need an update has
        // its flags lowered as well.
        for (int i = 0; i < modules.getCount(); ++i) {
            CAudioModule* module = modules[i]->module;
            for (int s = 0; s < params.getCount(); ++s) {
                const int slot = params[s].slot;
                if (slot >= 0 && slot < module->slotChangeFlags.getCount())
                    *module->slotChangeFlags[slot] = false;
            }
        }
    }

    // The index advances only for entries that stay, because erase moves the next entry into
    // place. Crossfades started above have crossfadeDone false and are passed over.
    for (int i = 0; i < crossfades.getCount();) {
        CModule& m = *crossfades[i];
        if (!m.crossfadeDone) {
            ++i;
            continue;
        }
        if (m.restartPending) {
            // A restart that cannot crossfade has already replaced the module.
            if (startCrossfade(m)) {
                ++i;
                continue;
            }
            m.restartPending = false;
        } else
            stopCrossfade(m);
        crossfades.erase(i);
    }

    // Runs after all module changes, since outputList points into the modules' own output records
    // and a replaced module leaves those pointers stale. A full rebuild with announcement also
    // covers a merely stale list, hence both flags are lowered.
    if (outputsChanged) {
        outputsChanged = false;
        outputListStale = false;
        rebuildOutputs(true);
    } else if (outputListStale) {
        outputListStale = false;
        rebuildOutputs(false);
    }
    if (sequenceStale) {
        sequenceStale = false;
        updateProcessSeq();
    }
}

// The list is always refilled; only with announce are the descriptors rewritten and sent out. A
// crossfade with unchanged channels and latencies therefore swaps the records without a new
// configuration downstream.
void CAudioProcessTerminalBase::rebuildOutputs(bool announce)
{
    if (announce)
        outputRate = sampleRate;
    int count = 0;
    for (int i = 0; i < modules.getCount(); ++i) {
        CAudioModule* module = modules[i]->module;
        for (int k = 0; k < module->outputCount && count < MaxOutputs; ++k) {
            CAudioBlock& out = module->outputs[k];
            if (announce) {
                CAudioBlock& descriptor = outputBlocks[count];
                descriptor = CAudioBlock();
                descriptor.id = out.id;
                descriptor.tag = out.tag;
                descriptor.latency = out.latency;
            }
            outputList[count++] = &out;
        }
    }
    outputListCount = count;
    if (!announce)
        return;
    outputBlockCount = count;
    for (int k = 0; hasOwnOutput && k < downlinks.getCount(); ++k)
        outPortData[k]->initConfig(outputRate, outputBlocks, outputBlockCount);
}

// Detaching leaves the keeper empty, and an empty keeper is skipped, so callers can retire a
// fading module without checking that there is one.
void CAudioProcessTerminalBase::retire(CPtrKeeper<CAudioModule*>& keeper)
{
    if (!keeper.isEmpty())
        spares.add(keeper.detach());
}

// A spare is handed out as it was left: its slot bindings still hold, but inputs, group, channel,
// rate, latency and outputs are from its last use. The caller must set these and then call init().
void CAudioProcessTerminalBase::constructModule(CPtrKeeper<CAudioModule*>& keeper)
{
    if (!spares.isEmpty()) {
        CAudioModule* spare = spares[spares.getCount() - 1];
        spares.erase(spares.getCount() - 1);
        keeper = spare;
        return;
    }
    CAudioModule* module = allocateModule();
    keeper = module;
    module->node = this;
    module->dspContext = dspContext;
    module->blockManager = blockManager;
    module->element = element;
    module->slotChangeFlags.clear();
    module->slotChangeFlags.setItemCount(highestSlot + 1);
    for (int s = 0; s <= highestSlot; ++s)
        module->slotChangeFlags[s] = &dummyChangeFlag;
    // Comes after the flag array is filled, so that slots the module binds replace the dummy and
    // are not overwritten by it.
    module->regParam0();
}

namespace {

// One output per input, with the channel and group of the block behind it.
void assignOutputs(CAudioModule* module, int outputLatency)
{
    // Outputs mirror inputs one to one. An input is a pointer to a port's block pointer, hence the
    // double step, and an input with no block behind it gives an output with id 0 and tag 0.
    module->outputCount = module->inputCount;
    for (int k = 0; k < module->outputCount; ++k) {
        const CAudioBlock* behind = *module->inputs[k];
        CAudioBlock& out = module->outputs[k];
        out = CAudioBlock();
        out.id = behind != nullptr ? behind->id : 0;
        out.tag = behind != nullptr ? behind->tag : 0;
        out.latency = outputLatency;
    }
}

} // namespace

void CAudioProcessTerminalBase::updateModules()
{
    CInputPort* port = mainInput;
    CAudioModule* fresh[MaxPortChannels];
    int freshCount = 0;

    if (def->isTerminalWhole) {
        if (modules.isEmpty()) {
            CModule* m = new CModule;
            modules.add(m);
            constructModule(m->module);
            // The single module belongs to no one channel, so it takes the node's group and
            // channel -1.
            m->module->group = group;
            m->module->channel = -1;
            m->crossfading = false;
            sequenceStale = true;
            fresh[freshCount++] = m->module;
        }
        CAudioModule* module = modules[0]->module;
        module->inputCount = std::min(port->channelCount, CAudioModule::MaxInputs);
        // Stores the address of the port's pointer, not the block itself, so the module sees
        // whatever block the port holds at the time it runs.
        for (int i = 0; i < module->inputCount; ++i)
            module->inputs[i] = &port->channelPtrs[i];
    } else {
        bool present[MaxPortChannels] = {};
        int channelGroup[MaxPortChannels] = {};
        int channelIndex[MaxPortChannels] = {};
        // Indexes the port's channels by id. If an id occurs twice, the later entry supplies the
        // group and position.
        for (int i = 0; i < port->channelCount; ++i) {
            const int k = port->channels[i].id;
            if (k < 0 || k >= MaxPortChannels)
                continue;
            present[k] = true;
            channelGroup[k] = port->channels[i].tag;
            channelIndex[k] = i;
        }
        bool taken[MaxPortChannels] = {};
        // Modules whose channel is still there are kept with their state. With modules on channels
        // 0 and 1 and an input now carrying 1 and 2, module 0 is retired, module 1 stays, and the
        // loop below adds one for channel 2.
        for (int i = 0; i < modules.getCount();) {
            CModule* m = modules[i];
            const int k = m->module->channel;
            if (k >= 0 && k < MaxPortChannels && present[k] && !taken[k]) {
                m->module->group = channelGroup[k];
                taken[k] = true;
                ++i;
                continue;
            }
            retire(m->module);
            retire(m->fading);
            delete m;
            modules.erase(i);
            sequenceStale = true;
        }
        for (int k = 0; k < MaxPortChannels; ++k) {
            if (!present[k] || taken[k])
                continue;
            // Ascending channel order at creation; a later channel joins at the end.
            CModule* m = new CModule;
            modules.add(m);
            constructModule(m->module);
            m->module->group = channelGroup[k];
            m->module->channel = k;
            m->crossfading = false;
            sequenceStale = true;
            fresh[freshCount++] = m->module;
        }
        // Kept modules are rewired too, as their channel may now sit at another position in the
        // port.
        for (int i = 0; i < modules.getCount(); ++i) {
            CAudioModule* module = modules[i]->module;
            module->inputCount = 1;
            module->inputs[0] = &port->channelPtrs[channelIndex[module->channel]];
        }
    }

    for (int i = 0; i < modules.getCount(); ++i) {
        CAudioModule* module = modules[i]->module;
        module->sampleRate = sampleRate;
        module->latency = latency;
        assignOutputs(module, latency);
    }
    // Only new modules are initialised, and only once inputs, rate, latency and outputs are set,
    // so init() can rely on them. Kept modules learn of the change through configChanged, raised
    // in update().
    for (int i = 0; i < freshCount; ++i)
        fresh[i]->init();
}

bool CAudioProcessTerminalBase::startCrossfade(CModule& m)
{
    // At least one sample, since crossfadeSamples is 0 until the first input configuration and a
    // short length can round to 0.
    const int n = std::max(crossfadeSamples, 1);
    // On a restart, the module that faded out last time becomes the newest spare here and
    // constructModule takes it straight back, so the two modules swap roles without an allocation.
    retire(m.fading);
    m.fading = m.module.detach();
    constructModule(m.module);
    outputListStale = true;
    sequenceStale = true;

    CAudioModule* old = m.fading;
    CAudioModule* module = m.module;
    module->inputCount = old->inputCount;
    for (int i = 0; i < old->inputCount; ++i)
        module->inputs[i] = old->inputs[i];
    module->group = old->group;
    module->channel = old->channel;
    module->sampleRate = old->sampleRate;
    module->latency = old->latency;
    assignOutputs(module, old->latency);
    module->init();

    // The module may be new or hold values from an earlier use, so every flag is raised to make
    // update() read all its slots. They are lowered afterwards, which also resets the shared dummy
    // flag.
    for (int s = 0; s < module->slotChangeFlags.getCount(); ++s)
        *module->slotChangeFlags[s] = true;
    module->configChanged = true;
    module->update();
    module->paramsChanged = false;
    module->configChanged = false;
    for (int s = 0; s < module->slotChangeFlags.getCount(); ++s)
        *module->slotChangeFlags[s] = false;

    // Checked after update(), which may have changed the outputs. Output k is mixed with output k,
    // so count, id and tag must agree pairwise; a differing latency still allows the crossfade but
    // has to be announced.
    bool compatible = module->outputCount == old->outputCount;
    for (int k = 0; compatible && k < module->outputCount; ++k) {
        const CAudioBlock& a = module->outputs[k];
        const CAudioBlock& b = old->outputs[k];
        if (a.id != b.id || a.tag != b.tag)
            compatible = false;
        else if (a.latency != b.latency)
            outputsChanged = true;
    }
    m.fadeCount = 0;
    if (!compatible) {
        // The old module is dropped without a fade, and the caller must not keep m in the
        // crossfades list.
        retire(m.fading);
        m.crossfading = false;
        outputsChanged = true;
        return false;
    }

    m.crossfading = true;
    m.crossfadeDone = false;
    m.restartPending = false;
    int maxLatency = 0;
    for (int k = 0; k < module->outputCount; ++k) {
        m.fades[m.fadeCount++].init(n);
        maxLatency = std::max(maxLatency, module->outputs[k].latency);
    }
    // An output that lags less than the node never makes the old one wait.
    const int wait = std::max(maxLatency - latency, 0);
    // Taken from the largest latency among the new module's outputs. With 64 there, a node latency
    // of 0 and n = 441, the old output plays alone for 64 samples, the mix takes 441, and the
    // event is set for 505 samples.
    m.waitSamples = wait;
    m.fadeSamplesLeft = n;
    addInternalEvent((n + wait) / sampleRate, &m.crossfadeDone);
    paramsChanged = true;
    return true;
}

// Runs after both modules have processed the block and leaves the current module holding the
// result, so publishing needs no knowledge of crossfades.
void CAudioProcessTerminalBase::processCrossfade(CModule& m)
{
    CAudioModule* module = m.module;
    CAudioModule* old = m.fading;
    if (old == nullptr)
        return;
    const int outputs = std::min(module->outputCount, old->outputCount);
    // An output without a block on either side (a source with nothing this sub-block) keeps
    // the other side's; its fade still moves on with the others.
    const double* newData[CAudioModule::MaxOutputs];
    const double* oldData[CAudioModule::MaxOutputs];
    double* mixed[CAudioModule::MaxOutputs];
    for (int k = 0; k < outputs; ++k) {
        newData[k] = module->outputs[k].data;
        oldData[k] = old->outputs[k].data;
        if (newData[k] == nullptr || oldData[k] == nullptr) {
            mixed[k] = nullptr;
            continue;
        }
        mixed[k] = blockManager->allocSamples(blockLength).data();
    }

    int position = 0;
    int n = blockLength;
    // Splits the block at the phase borders. With 64 samples, 20 to wait and 30 left to fade, the
    // passes copy 20 old samples, mix 30 and copy 14 new ones. The counters live in m, so the next
    // block continues where this one stopped.
    while (n > 0) {
        int c;
        if (m.waitSamples > 0) {
            c = std::min(n, m.waitSamples);
            m.waitSamples -= c;
            for (int k = 0; k < outputs; ++k)
                if (mixed[k] != nullptr)
                    std::copy_n(oldData[k] + position, c, mixed[k] + position);
        } else if (m.fadeSamplesLeft > 0) {
            c = std::min(n, m.fadeSamplesLeft);
            m.fadeSamplesLeft -= c;
            for (int k = 0; k < outputs; ++k) {
                if (mixed[k] != nullptr)
                    m.fades[k].mix(mixed[k] + position, newData[k] + position, oldData[k] + position, c);
                else
                    m.fades[k].skip(c);
            }
        } else {
            // Reached when the fade is over but the end event has not yet led to an update(); the
            // new output then passes through unchanged.
            c = n;
            for (int k = 0; k < outputs; ++k)
                if (mixed[k] != nullptr)
                    std::copy_n(newData[k] + position, c, mixed[k] + position);
        }
        n -= c;
        position += c;
    }

    for (int k = 0; k < module->outputCount; ++k) {
        if (k < outputs && mixed[k] == nullptr) {
            // Whichever side has a block passes it on unmixed.
            if (newData[k] == nullptr) {
                // The block changes owner: clearing the old pointer keeps the release loop below
                // from giving back a block that is about to be published.
                module->outputs[k].data = old->outputs[k].data;
                old->outputs[k].data = nullptr;
            }
            continue;
        }
        // Released only now because the mixing loop above still read from it; the mixed block
        // takes its place.
        dspblk(module->outputs[k].data).release();
        module->outputs[k].data = k < outputs ? mixed[k] : nullptr;
    }
    for (int k = 0; k < old->outputCount; ++k) {
        dspblk(old->outputs[k].data).release();
        old->outputs[k].data = nullptr;
    }
}

// Does not touch the crossfades list; the caller removes the entry. The output list stays valid,
// since the current module is unchanged.
void CAudioProcessTerminalBase::stopCrossfade(CModule& m)
{
    m.crossfading = false;
    m.fadeCount = 0;
    retire(m.fading);
    sequenceStale = true;
}

void CAudioProcessTerminalBase::stopCrossfades()
{
    for (int i = 0; i < crossfades.getCount(); ++i)
        stopCrossfade(*crossfades[i]);
    crossfades.clear();
}

// Raises flags only; the modules act on them later in update(). A mask of 4 has bit 2 set and so
// concerns modules of group 2, but for a groupless storage only bit 0 is tested, whatever the
// module's group.
void CAudioProcessTerminalBase::setModuleParamUpdate(int slot, int32_t mask)
{
    const CModParam* param = findParam(slot);
    if (param == nullptr)
        return;
    // Values of a storage without groups (or shared by all) are group 0's.
    const bool groupless =
        param->storage == nullptr || !param->storage->isDefined() || param->storage->getInfo().isSingleGroup;
    for (int i = 0; i < modules.getCount(); ++i) {
        CAudioModule* module = modules[i]->module;
        // -1 also stands for the groups from 32 on, which have no bit of their own.
        bool concerned = param->allGroups || mask == -1;
        if (!concerned) {
            const int bit = groupless ? 0 : module->group;
            concerned = bit >= 0 && bit < 32 && ((static_cast<uint32_t>(mask) >> bit) & 1u) != 0;
        }
        if (!concerned)
            continue;
        if (slot >= 0 && slot < module->slotChangeFlags.getCount())
            *module->slotChangeFlags[slot] = true;
        module->paramsChanged = true;
    }
}

void CAudioProcessTerminalBase::updateProcessSeq()
{
    // A module in a running crossfade counts twice, since old and new both have to run.
    int needed = 0;
    for (int i = 0; i < modules.getCount(); ++i)
        needed += modules[i]->crossfading && !modules[i]->fading.isEmpty() ? 2 : 1;
    if (needed + 1 > processSeqCapacity) {
        // Grows by half plus one, which also gets it off zero: for 4 modules plus the terminator
        // it goes 0, 1, 2, 4, 7. The old contents are not copied because the list is rewritten in
        // full below.
        int capacity = processSeqCapacity;
        while (capacity < needed + 1)
            capacity = capacity + capacity / 2 + 1;
        // From the pools, as the node is made and destroyed on the audio thread by relinks.
        auto** grown = static_cast<CAudioModule**>(
            CMemoryBlockPoolAllocator::allocmem(static_cast<unsigned long>(capacity) * sizeof(CAudioModule*)));
        if (processSeq != nullptr)
            CMemoryBlockPoolAllocator::freemem_inner(processSeq);
        processSeq = grown;
        processSeqCapacity = capacity;
    }
    processSeqCount = 0;
    for (int i = 0; i < modules.getCount(); ++i) {
        // The current module comes directly before the one it replaces, and both are listed so
        // that processCrossfade finds fresh output from each.
        processSeq[processSeqCount++] = modules[i]->module;
        if (modules[i]->crossfading && !modules[i]->fading.isEmpty())
            processSeq[processSeqCount++] = modules[i]->fading;
    }
    if (processSeqCount > 0)
        processSeq[processSeqCount] = nullptr;
}

void CAudioProcessTerminalBase::regModuleParam(int slot, const CAudioParamStorage*& storage)
{
    if (const CModParam* param = findParam(slot)) {
        storage = param->storage;
        return;
    }
    CConsole::log(name != nullptr ? *name : CString::EmptyString, "regModuleParam error %i", slot);
    // The module reads its fallback rather than an unset pointer.
    storage = &CAudioParamInfo::DefEmptyStorage;
}

void CAudioProcessTerminalBase::findBlockPtrs(const CAudioBlock* const** found,
                                              const CAudioBlock* const* const* reference, int count, int port)
{
    if (count < 1)
        return;
    // The first port with the wanted index is used. Without one, every entry of found becomes
    // null.
    const CInputPort* input = nullptr;
    for (int p = 0; p < inputPorts.getCount() && input == nullptr; ++p)
        if (inputPorts[p]->index == port)
            input = inputPorts[p];
    for (int j = 0; j < count; ++j) {
        found[j] = nullptr;
        const CAudioBlock* behind = input != nullptr && reference[j] != nullptr ? *reference[j] : nullptr;
        if (behind == nullptr)
            continue;
        // Remembers the last channel of the same group in case the exact one is missing. For a
        // reference with id 3 and tag 1 and channels 1 and 2 both tagged 1, a single reference
        // gets channel 2, while with two references this entry stays null.
        int sameGroup = -1;
        for (int c = 0; c < input->channelCount; ++c) {
            const CAudioBlock& channel = input->channels[c];
            if (channel.tag != behind->tag)
                continue;
            if (channel.id == behind->id) {
                found[j] = &input->channelPtrs[c];
                break;
            }
            sameGroup = c;
        }
        if (found[j] == nullptr && count == 1 && sameGroup >= 0)
            found[j] = &input->channelPtrs[sameGroup];
    }
}

// Each pointer is cleared once its block is handed over, so no block is published twice.
void CAudioProcessTerminalBase::publishOutputs()
{
    for (int i = 0; i < outputListCount; ++i) {
        CAudioBlock* out = outputList[i];
        publishOutputBlock(out->id, dspblk(out->data));
        out->data = nullptr;
    }
    // With fewer than MaxOutputs entries the list holds every output of the current modules, and
    // nothing can be left over.
    if (outputListCount < MaxOutputs)
        return;
    // The list is full, so modules may hold outputs beyond it: nobody takes their blocks.
    for (int i = 0; i < modules.getCount(); ++i) {
        CAudioModule* module = modules[i]->module;
        for (int k = 0; k < module->outputCount; ++k)
            if (module->outputs[k].data != nullptr) {
                // Listed outputs were cleared above, so a pointer still set here belongs to an
                // output beyond the list and its block is given back.
                dspblk(module->outputs[k].data).release();
                module->outputs[k].data = nullptr;
            }
    }
}

} // namespace lumo
