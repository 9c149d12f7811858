/*
 * Routes one channel to its input, its partner or noise. update reduces the slots to passInput and
 * silence, and process picks the source from these flags, which hold until the next update. Blocks
 * that pass are shared, not copied; only noise takes a new one.
 */
#include "CModBypassModule.h"

#include "CAudioEnv.h"
#include "CAudioProcessTerminalBase.h"
#include "DSPNoise.h"

namespace lumo {

long CModBypassModule::init()
{
    noiseState = static_cast<uint32_t>(CAudioEnv::takeSeed());
    return 0;
}

void CModBypassModule::regParam0()
{
    bindModuleSlots(*this, slots, SlotCount);
}

bool CModBypassModule::isGroupSoloed(const CAudioParamStorage* storage, int g)
{
    // The element count is checked first because an empty row has no element 0 to read.
    return storage != nullptr && storage->getElementCount(g) > 0 && storage->getGroupValues(g)[0] >= 0.5;
}

void CModBypassModule::update()
{
    // Must come before the enable test below, which depends on second.
    if (configChanged)
        node->findBlockPtrs(&second, inputs, 1, 1);
    const double enable = readModuleSlot(*this, slots[SlotEnable], 0.0);
    passInput = enable < 0.5;
    if (enable >= 0.5 && second == nullptr) {
        silence = true;
        return;
    }
    const CAudioParamStorage* solo = slots[SlotGroupSolo].storage;
    bool any = false;
    const int groups = solo != nullptr ? solo->getGroupCount() : 0;
    // With rows 0, 1, 0 the scan stops at group 1; that group stays audible and groups 0 and 2 go
    // silent.
    for (int g = 0; g < groups && !any; ++g)
        any = isGroupSoloed(solo, g);
    silence = any && !isGroupSoloed(solo, group);
    // process looks at passInput before silence, so a flag left set would let the input through.
    if (silence)
        passInput = false;
}

void CModBypassModule::process()
{
    const double* x = inputData(0);
    const double* dry = second != nullptr && *second != nullptr ? (*second)->data : nullptr;
    // With neither flag the dry block goes out; a dry side that is missing (an "enable" that
    // does not compare, or a partner without a block this sub-block) is silence too.
    const double* pass = passInput ? x : silence ? nullptr : dry;
    // A missing port-0 block goes out as null, not as noise.
    if (pass != nullptr || (passInput && x == nullptr)) {
        dspblk(const_cast<double*>(pass)).addRef();
        outputs[0].data = const_cast<double*>(pass);
        return;
    }
    double* out = blockManager->allocSamples(blockLength).data();
    DSP_noiseFill(noiseState, out, blockLength);
    outputs[0].data = out;
}

} // namespace lumo
