/*
 * Blends two channels along a raised cosine. update finds the partner, turns the slot into k and
 * settles which pass-through applies, so that process only picks a pointer or runs the loop.
 */
#include "CModMixModule.h"

#include "CAudioProcessTerminalBase.h"

#include <cmath>
#include <numbers>

namespace lumo {

void CModMixModule::regParam0()
{
    bindModuleSlots(*this, slots, SlotCount);
}

void CModMixModule::update()
{
    if (configChanged)
        node->findBlockPtrs(&second, inputs, 1, 1);
    // Mix 0.25 gives k = 0.5 - 0.5 x 0.7071 = 0.146, mix 0.5 gives 0.5 and mix 1 gives 1.
    if (slots[0].changed)
        k = 0.5 - 0.5 * std::cos(std::numbers::pi * readModuleSlot(*this, slots[0], 0.0));
    // passSecond keeps its old value while passFirst holds, so process must test passFirst first.
    if (second == nullptr || k <= 1e-10)
        passFirst = true;
    else {
        passFirst = false;
        passSecond = k >= 0.9999999999;
    }
}

void CModMixModule::process()
{
    const double* a = inputData(0);
    const double* b = second != nullptr && *second != nullptr ? (*second)->data : nullptr;
    // A partner without a block this sub-block counts as no partner.
    const double* pass = passFirst || b == nullptr ? a : passSecond ? b : nullptr;
    if (pass != nullptr || a == nullptr) {
        dspblk(const_cast<double*>(pass)).addRef();
        outputs[0].data = const_cast<double*>(pass);
        return;
    }
    double* out = blockManager->allocSamples(blockLength).data();
    const double f = k;
    for (int i = 0; i < blockLength; ++i)
        out[i] = (b[i] - a[i]) * f + a[i];
    outputs[0].data = out;
}

} // namespace lumo
