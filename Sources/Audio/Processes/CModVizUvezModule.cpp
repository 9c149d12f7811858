#include "CModVizUvezModule.h"

#include "CAudioProcessTerminalBase.h"
#include "CDSPBlockManager.h"

namespace lumo {

void CModVizUvezModule::regParam0()
{
    bindModuleSlots(*this, slots, SlotCount);
}

void CModVizUvezModule::update()
{
    if (configChanged)
        node->findBlockPtrs(&second, inputs, 1, 1);
    double v[SlotCount];
    for (int s = 0; s < SlotCount; ++s)
        v[s] = readModuleSlot(*this, slots[s], Fallbacks[s]);
    stage.applySlots(v, sampleRate);
}

void CModVizUvezModule::clear()
{
    stage.clear();
}

void CModVizUvezModule::process()
{
    const double* x = inputData(0);
    if (x == nullptr) {
        outputs[0].data = nullptr;
        return;
    }
    // A linked port without a block this sub-block multiplies by nothing.
    const double* factor = second != nullptr && *second != nullptr ? (*second)->data : nullptr;
    double* out = blockManager->allocSamples(blockLength).data();
    stage.process(x, factor, out, blockLength);
    outputs[0].data = out;
}

} // namespace lumo
