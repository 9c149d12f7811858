/*
 * Scales one channel's block by a factor worked out beforehand: update turns the three slots into
 * muted, factor and active, and process reads only those.
 */
#include "CModGainModule.h"

#include "CAudioEnv.h"
#include "CAudioProcessTerminalBase.h"
#include "DoubleEpsilon.h"

#include <cmath>

namespace lumo {

long CModGainModule::init()
{
    noiseState = static_cast<uint32_t>(CAudioEnv::takeSeed());
    return 0;
}

void CModGainModule::regParam0()
{
    bindModuleSlots(*this, slots, SlotCount);
}

void CModGainModule::update()
{
    muted = readModuleSlot(*this, slots[SlotMute], 0.0) >= 0.5;
    const double sign = readModuleSlot(*this, slots[SlotPhaseInvert], 0.0) >= 0.5 ? -1.0 : 1.0;
    // A gain of 0.5 with phase-invert on gives -0.5; mute gives 0, which keeps the module active
    // so that process reaches its noise branch.
    factor = muted ? 0.0 : readModuleSlot(*this, slots[SlotGain], 1.0) * sign;
    // Written as a negated test so that a NaN factor stays active.
    active = !(std::fabs(factor - 1.0) <= DoubleEpsilon);
}

void CModGainModule::process()
{
    const double* x = inputData(0);
    if (x == nullptr) {
        outputs[0].data = nullptr;
        return;
    }
    if (!active) {
        // The input block goes out shared, so the output needs a reference of its own.
        dspblk(const_cast<double*>(x)).addRef();
        outputs[0].data = const_cast<double*>(x);
        return;
    }
    double* out = blockManager->allocSamples(blockLength).data();
    if (muted)
        DSP_noiseFill(noiseState, out, blockLength);
    else {
        const double f = factor;
        for (int i = 0; i < blockLength; ++i)
            out[i] = x[i] * f;
    }
    outputs[0].data = out;
}

} // namespace lumo
